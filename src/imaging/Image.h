#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Color.h"

namespace bv {

// Memory for pixels from calloc: large blocks come zeroed from the system, so a new picture is
// black without a pass writing every byte first. Elements made without a value are left as the
// memory holds them, which is zero as long as a buffer only grows by reallocating (Image clears
// before it allocates).
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// File type codes as the reader reports them; the numbers are part of the domain.
enum class FileType : int {
  Unknown = 0,
  TIFF = 1,
  GIF = 2,
  JPEG = 3,
  PCX = 4,
  BMP = 5,
  ICO = 6,
  CUR = 7,
  PNG = 8,
  WMF = 9,
  EMF = 10,
  TGA = 11,
  PXM = 12,
  JP2 = 13,
  J2K = 14,
  // Loaded through the general picture loader (PSD): recognised, not JPEG.
  PSD = 100,
  // The files of today's phones and cameras, beyond the reader's own codes (from 200 on, so
  // they never meet a number the reader may add).
  HEIF = 200,
  AVIF = 201,
  WEBP = 202,
  JXL = 203,
  RAW = 204,  // a camera raw file: DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF and their kin
};

const char* FileTypeName(FileType t);

// Output formats in the order of the page's format list.
enum class OutputFormat : int { JPEG = 0, BMP = 1, GIF = 2, PNG = 3, JP2 = 4, TIFF = 5 };

enum class JpegDct { ISlow, IFast, Float };
enum class JpegColorSpace { RGB, Gray, YCbCr, CMYK, YCCK };
enum class PngFilter { None, Sub, Paeth };
// CcittFax3OneD is Group 3 with one-dimensional coding, CcittFax3 Group 3 with two-dimensional.
enum class TiffCompression {
  None, LZW, JPEG, PackBits, CcittRle, CcittFax3OneD, CcittFax3, CcittFax4, Deflate, Other
};
enum class TiffPhotometric { MinIsWhite, MinIsBlack, RGB, Palette, Separated, YCbCr, CIELab };
enum class Jp2ColorSpace { RGB, Gray };

// Per-format reader/writer parameters. The loader fills in what the source carries; the engine
// then sets the values of the chosen output format before writing.
struct JpegParams {
  int quality = 90;            // 1..100
  JpegDct dct = JpegDct::ISlow;
  int smoothing = 0;           // 0..100
  bool optimizeHuffman = false;
  bool progressive = false;
  JpegColorSpace colorSpace = JpegColorSpace::YCbCr;
};

struct BmpParams {
  bool rle = false;  // RLE8 for 8-bit, RLE4 for 4-bit; ignored for other depths
};

struct GifParams {
  bool transparent = false;
  Rgb transparentColor{255, 255, 255};
  bool interlaced = false;
};

struct PngParams {
  int compression = 6;  // deflate level 0..9
  PngFilter filter = PngFilter::None;
  bool interlaced = false;
  Rgb background{255, 255, 255};  // written as bKGD
};

struct Jp2Params {
  double rate = 0.8;  // 1.0 is lossless
  Jp2ColorSpace colorSpace = Jp2ColorSpace::RGB;
};

struct TiffParams {
  TiffCompression compression = TiffCompression::None;
  TiffPhotometric photometric = TiffPhotometric::RGB;
  int jpegQuality = 90;  // for JPEG-compressed TIFF
};

// Metadata the reader brought along and the writer may carry over.
struct JpegMarker {
  std::uint8_t marker = 0;  // 0xE0..0xEF (APPn) or 0xFE (COM)
  std::vector<std::uint8_t> data;
};

struct Metadata {
  // The Exif block as a TIFF structure (the APP1 payload without the "Exif\0\0" header).
  std::vector<std::uint8_t> exif;
  // IPTC-IIM records (from the Photoshop APP13 resource 0x0404 or the TIFF IPTC tag).
  std::vector<std::uint8_t> iptc;
  // APPn and COM markers of a JPEG source other than JFIF (APP0) and Exif (APP1), in file order.
  std::vector<JpegMarker> jpegMarkers;
  std::string comment;  // the JPEG comment marker (or a PNG/GIF text comment)
  int orientation = 1;  // the orientation tag as found in the file (1..8), before turning upright

  bool empty() const { return exif.empty() && iptc.empty() && jpegMarkers.empty() && comment.empty(); }
  void clear() { *this = Metadata{}; }
};

struct IOParams {
  FileType fileType = FileType::Unknown;
  int bitsPerSample = 8;
  int samplesPerPixel = 3;
  double dpiX = 96;
  double dpiY = 96;
  // The picture's full size in the file, turned like the pixels: larger than the pixels when a
  // JPEG was decoded at reduced size.
  int fileWidth = 0;
  int fileHeight = 0;
  JpegParams jpeg;
  BmpParams bmp;
  GifParams gif;
  PngParams png;
  Jp2Params jp2;
  TiffParams tiff;
  Metadata meta;
};

// Limits every decoder checks before allocating; a header beyond them is rejected.
struct ImageLimits {
  static constexpr std::int64_t kMaxSide = 1 << 17;            // 131072 pixels
  static constexpr std::int64_t kMaxPixels = 400'000'000;      // about 1.2 GB of RGB
};

// The working image: 8-bit RGB, interleaved, rows without padding, with an optional 8-bit
// alpha plane (255 = opaque), resolution and the reader/writer parameters of the current file.
class Image {
 public:
  Image() = default;

  int width() const { return width_; }
  int height() const { return height_; }
  bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
  bool hasAlpha() const { return !alpha_.empty(); }

  // Allocates a width x height image (contents zero, alpha 255 when requested). Returns false
  // when the size is outside ImageLimits or memory is not available; the image is then empty.
  bool allocate(int width, int height, bool withAlpha = false);
  // Drops pixels and alpha; parameters are kept.
  void clearPixels();
  // Drops everything, parameters included (they return to the writer's defaults).
  void reset();

  std::uint8_t* row(int y) { return pixels_.data() + std::size_t(y) * rowBytes(); }
  const std::uint8_t* row(int y) const { return pixels_.data() + std::size_t(y) * rowBytes(); }
  std::uint8_t* alphaRow(int y) { return alpha_.data() + std::size_t(y) * std::size_t(width_); }
  const std::uint8_t* alphaRow(int y) const {
    return alpha_.data() + std::size_t(y) * std::size_t(width_);
  }
  std::size_t rowBytes() const { return std::size_t(width_) * 3; }
  std::uint8_t* data() { return pixels_.data(); }
  const std::uint8_t* data() const { return pixels_.data(); }
  std::uint8_t* alphaData() { return alpha_.data(); }
  const std::uint8_t* alphaData() const { return alpha_.data(); }

  Rgb pixel(int x, int y) const {
    const std::uint8_t* p = row(y) + std::size_t(x) * 3;
    return {p[0], p[1], p[2]};
  }
  void setPixel(int x, int y, Rgb c) {
    std::uint8_t* p = row(y) + std::size_t(x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  std::uint8_t alphaAt(int x, int y) const { return hasAlpha() ? alphaRow(y)[x] : 255; }

  // Adds an opaque alpha plane when there is none.
  bool addAlpha();
  // Drops the alpha plane; colour values stay as stored.
  void removeAlpha();
  // Blends onto a background colour with the integer formula
  // c := b + (((c - b) * (a * 1024)) >> 18) (opaque pixels kept), then drops the alpha plane.
  void blendAlphaOnto(Color background);
  // True when some pixel is not fully opaque.
  bool alphaUsed() const;

  // Swaps pixel storage with another image (used when an operation builds a new buffer).
  void swapPixels(Image& other);
  // Sets row y's colour and alpha from `rgba`, 4 bytes a pixel; the image has an alpha plane.
  void setRowFromRgba(int y, const std::uint8_t* rgba);
  // Keeps only the w x h rectangle at (x, y), moving rows within the existing buffers, so it
  // needs no memory and cannot fail. False, with the image unchanged, when the rectangle is
  // empty or not inside the image.
  bool cropInPlace(int x, int y, int w, int h);

  IOParams params;
  Color background = clWhite;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>> pixels_;
  std::vector<std::uint8_t> alpha_;
};

// The integer blend of one channel value c with alpha a onto background b. The formula scales
// the difference by a/256, so a fully opaque pixel is kept as it is rather than moved one level
// toward the background.
constexpr std::uint8_t BlendChannel(int c, int b, int a) {
  return a >= 255 ? std::uint8_t(c) : std::uint8_t(b + (((c - b) * (a * 1024)) >> 18));
}

}  // namespace bv
