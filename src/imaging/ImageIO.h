#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/AtomicWrite.h"
#include "imaging/Image.h"

namespace bv {

struct LoadOptions {
  // Turn JPEG and TIFF images upright by their orientation tag.
  bool autoOrient = true;
  // Keep the alpha plane whatever the format (the watermark); otherwise TGA and BMP alpha is
  // dropped and WMF alpha blended onto white, as for a source image.
  bool keepAlpha = false;
  // When both are > 0, a JPEG may be decoded at 1/2, 1/4 or 1/8 size as long as the result
  // stays at least (minWidth x minHeight), both measured on the picture as loaded (upright when
  // autoOrient turns it); params.fileWidth and fileHeight keep the file's full size.
  int minWidth = 0;
  int minHeight = 0;
};

// Takes a picture's rows as a decoder produces them (3 bytes a pixel, top to bottom), in place of
// a picture held whole.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The size the rows come at; false stops the decode.
  virtual bool Start(int width, int height) = 0;
  // Where the next `count` rows go.
  virtual void NextRows(int count, std::uint8_t** rows) = 0;
  // The rows last handed out are filled.
  virtual void RowsFilled(int count) = 0;
};

namespace codecs {
struct JpegEncodeState;
}

// Encodes a picture handed over a few rows at a time, to the same bytes the JPEG writer gives
// for the whole picture with these params and metadata.
class JpegRowWriter {
 public:
  JpegRowWriter();
  ~JpegRowWriter();
  JpegRowWriter(const JpegRowWriter&) = delete;
  JpegRowWriter& operator=(const JpegRowWriter&) = delete;

  bool Begin(int width, int height, const IOParams& params, const Metadata& meta,
             std::string& error);
  // The next `count` rows, RGB as the image stores them.
  bool WriteRows(const std::uint8_t* const* rows, int count, std::string& error);
  // False when rows are missing or the library failed; `out` holds the file otherwise.
  bool Finish(std::vector<std::uint8_t>& out, std::string& error);

 private:
  std::unique_ptr<codecs::JpegEncodeState> state_;
};

// Paths of this layer are native paths (NativePath.h): the file system's bytes on POSIX.

// Detects the format from the first bytes of the content (never from the extension).
FileType DetectFormat(const std::uint8_t* data, std::size_t size);
FileType DetectFileFormat(const std::string& path);

// Reads a whole file into memory; false, with the system's reason ("Permission denied"), when
// it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error);

// Loads an image: detects the format from content, decodes it, applies orientation for JPEG and
// TIFF and the alpha rules per input type (TGA and BMP: alpha dropped; WMF: blended onto white
// and dropped; others keep it). On failure the image is empty, params.fileType is Unknown and
// error says why.
// Loads a JPEG as LoadImageFromMemory does, but hands its rows to `sink` instead of keeping the
// picture: `img` receives the parameters and no pixels. Only a colour file that needs no turn to
// stand upright streams; for any other, false with `streams` false, and nothing decoded.
bool LoadJpegRows(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
                  RowSink& sink, bool& streams, std::string* error);

bool LoadImage(const std::string& path, Image& img, const LoadOptions& opt = {},
               std::string* error = nullptr);
bool LoadImageFromMemory(const std::uint8_t* data, std::size_t size, Image& img,
                         const LoadOptions& opt = {}, std::string* error = nullptr);
// A ".PSD" file goes through the general picture loader path: read as PSD, tagged PSD.
bool LoadPsdImage(const std::string& path, Image& img, std::string* error = nullptr);

// Encodes with the writer of the given format, using img.params for its settings.
bool EncodeImage(const Image& img, OutputFormat fmt, std::vector<std::uint8_t>& out,
                 std::string* error = nullptr);
// Encodes and writes through WriteFileAtomically; a failure leaves any existing target
// untouched.
bool SaveImage(const Image& img, OutputFormat fmt, const std::string& path,
               std::string* error = nullptr);

// Turns a stored image upright for orientation value o (1..8; other values: unchanged).
void ApplyOrientation(Image& img, int orientation);

}  // namespace bv
