#pragma once

// One reader (and for output formats one writer) per file format. Readers take the whole file
// in memory, check every header field against ImageLimits before allocating, and fail with a
// message instead of crashing on truncated or hostile input. Readers fill img.params (file type,
// bits per sample, samples per pixel, DPI, format parameters, metadata) and leave the image in
// stored orientation: LoadImage turns it upright and applies the alpha rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"

namespace bv::codecs {

bool ReadJpeg(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
              std::string& error);
// The same, handing the rows to `sink` (LoadJpegRows); `streams` false when the file is not one
// that streams.
bool ReadJpegRows(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
                  RowSink& sink, bool& streams, std::string& error);
bool ReadBmp(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadGif(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadPng(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadTiff(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadJp2(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadPcx(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadTga(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadPsd(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadIco(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadWmf(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);

// The files of phones and cameras, through their formats' own libraries. HEIF and AVIF (one
// reader) and JPEG XL come out upright, the container's own turn and mirror applied (with
// opt.autoOrient off JPEG XL keeps its stored orientation); a camera raw file is demosaiced with
// the camera's white balance into sRGB and turned by its orientation unless opt.autoOrient is off
// (opt.minWidth/minHeight let it be read at half size, like a reduced JPEG). WebP has no turn of
// its own: its Exif orientation is in meta.orientation for the loader to apply. Each keeps the
// Exif block of its container in meta.exif.
bool ReadHeif(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
              std::string& error);
bool ReadWebp(const std::uint8_t* data, std::size_t size, Image& img, std::string& error);
bool ReadJxl(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
             std::string& error);
bool ReadRaw(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
             std::string& error);

// The embedded previews behind fast thumbnails: the largest thumbnail item of a HEIF or AVIF
// file, the camera's preview inside a raw file; upright, at least minWidth x minHeight (or
// false), with params.fileWidth and fileHeight the full picture's upright size.
bool ReadHeifPreview(const std::uint8_t* data, std::size_t size, int minWidth, int minHeight,
                     Image& img, std::string& error);
bool ReadRawPreview(const std::uint8_t* data, std::size_t size, int minWidth, int minHeight,
                    Image& img, std::string& error);

// The Exif block of a container as it is stored (see ContainerExif.h), reading no more of the
// file than needed; false when there is none.
bool ExtractHeifExif(const ByteSource& src, std::vector<std::uint8_t>& block);
bool ExtractWebpExif(const ByteSource& src, std::vector<std::uint8_t>& block);
bool ExtractJxlExif(const ByteSource& src, std::vector<std::uint8_t>& block);

// True when a TIFF-structured file is a camera raw file (a DNG, a CR2, or a file whose image
// directories hold colour filter array data), which the TIFF reader must leave to the raw reader.
bool IsCameraRawTiff(const ByteSource& src);

// Header probes: the extent the reader above would decode, from a few small reads of the
// header (HeaderProbes.cpp; GIF's beside its reader, which shares its canvas rule).
bool ProbeJpeg(const ByteSource& src, ImageExtent& e);
bool ProbePng(const ByteSource& src, ImageExtent& e);
bool ProbeGif(const ByteSource& src, ImageExtent& e);
bool ProbeBmp(const ByteSource& src, ImageExtent& e);
bool ProbeTiff(const ByteSource& src, ImageExtent& e);
bool ProbeJp2(const ByteSource& src, ImageExtent& e);
bool ProbePcx(const ByteSource& src, ImageExtent& e);
bool ProbeTga(const ByteSource& src, ImageExtent& e);
bool ProbePsd(const ByteSource& src, ImageExtent& e);
bool ProbeIco(const ByteSource& src, ImageExtent& e);
bool ProbeWmf(const ByteSource& src, ImageExtent& e);
bool ProbeHeif(const ByteSource& src, ImageExtent& e);
bool ProbeWebp(const ByteSource& src, ImageExtent& e);
bool ProbeJxl(const ByteSource& src, ImageExtent& e);
bool ProbeRaw(const ByteSource& src, ImageExtent& e);

bool WriteJpeg(const Image& img, std::vector<std::uint8_t>& out, std::string& error);
// The same with other metadata than the image's own, so that no copy of the pixels is needed.
bool WriteJpeg(const Image& img, const Metadata& meta, std::vector<std::uint8_t>& out,
               std::string& error);

bool WriteBmp(const Image& img, std::vector<std::uint8_t>& out, std::string& error);
bool WriteGif(const Image& img, std::vector<std::uint8_t>& out, std::string& error);
bool WritePng(const Image& img, std::vector<std::uint8_t>& out, std::string& error);
bool WriteJp2(const Image& img, std::vector<std::uint8_t>& out, std::string& error);
bool WriteTiff(const Image& img, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace bv::codecs
