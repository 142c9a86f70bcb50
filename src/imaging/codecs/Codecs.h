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
