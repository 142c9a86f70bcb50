/*
 * Recognises image formats from their leading bytes, hands the bytes to the matching codec, and
 * normalises what comes back. LoadImage first checks the format through DetectSourceFormat, so an
 * unrecognised file is never read whole. It then reads the bytes, and LoadImageFromMemory detects
 * the format again on them. After decoding, the loader fills in the file size when the reader left
 * it unset, turns JPEG, TIFF and WebP pixels upright, and applies the per-format alpha rules.
 * Exceptions from codecs become a false return with a message, and a failed load always leaves the
 * image reset. Saving encodes to memory first, then writes the file.
 */
#include "imaging/ImageIO.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/ExifBlock.h"
#include "imaging/Geometry.h"
#include "imaging/ImageProbe.h"
#include "imaging/codecs/Codecs.h"

namespace bv {

namespace {

// Little-endian readers. Callers check the buffer length before using them.
std::uint16_t Le16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

bool StartsWith(const std::uint8_t* d, std::size_t n, const char* magic, std::size_t m) {
  return n >= m && std::memcmp(d, magic, m) == 0;
}

bool LooksLikeBmp(const std::uint8_t* d, std::size_t n) {
  // Eighteen bytes are needed to read the 32-bit value at offset 14, and only the listed values
  // are accepted.
  if (n < 18 || d[0] != 'B' || d[1] != 'M') return false;
  const std::uint32_t dib = Le32(d + 14);
  return dib == 12 || dib == 16 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 ||
         dib == 124;
}

bool LooksLikePcx(const std::uint8_t* d, std::size_t n) {
  if (n < 128 || d[0] != 0x0A) return false;
  const int version = d[1], encoding = d[2], bpp = d[3];
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
  if (encoding != 0 && encoding != 1) return false;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return false;
  // The 16-bit values at offsets 8 and 10 must not be smaller than those at 4 and 6.
  return Le16(d + 8) >= Le16(d + 4) && Le16(d + 10) >= Le16(d + 6);
}

bool LooksLikeIco(const std::uint8_t* d, std::size_t n, int type) {
  // type is 1 for icons and 2 for cursors, as the callers pass it. There must be at least one
  // entry. Byte 10 is limited to 0 or 1 only for icons.
  if (n < 22 || Le16(d) != 0 || Le16(d + 2) != type) return false;
  const int count = Le16(d + 4);
  return count > 0 && d[6 + 3] == 0 && (d[6 + 4] <= 1 || type == 2);
}

bool LooksLikeWmf(const std::uint8_t* d, std::size_t n) {
  if (n >= 22 && Le32(d) == 0x9AC6CDD7u) return true;  // placeable header
  // Standard header: type 1 (memory) or 2 (disk), header size 9 words, version 0x100 or 0x300.
  return n >= 18 && (Le16(d) == 1 || Le16(d) == 2) && Le16(d + 2) == 9 &&
         (Le16(d + 4) == 0x100 || Le16(d + 4) == 0x300);
}

bool LooksLikeEmf(const std::uint8_t* d, std::size_t n) {
  return n >= 44 && Le32(d) == 1 && std::memcmp(d + 40, " EMF", 4) == 0;
}

bool LooksLikeTga(const std::uint8_t* d, std::size_t n) {
  if (n < 18) return false;
  // The footer text is searched for in the last 18 bytes. When it is missing, the header fields
  // below must all hold plausible values.
  if (n >= 26 && std::memcmp(d + n - 18, "TRUEVISION-XFILE.", 17) == 0) return true;
  const int cmapType = d[1], type = d[2], depth = d[16];
  if (cmapType > 1) return false;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  // The colour-mapped types 1 and 9 require a colour map.
  if ((type == 1 || type == 9) && cmapType != 1) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (cmapType == 1) {
    const int entry = d[7];
    if (entry != 15 && entry != 16 && entry != 24 && entry != 32) return false;
  }
  // Width and height must be nonzero, and the top two bits of byte 17 must be clear.
  return Le16(d + 12) > 0 && Le16(d + 14) > 0 && (d[17] & 0xC0) == 0;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// An ISO media file's type box: HEIF (HEVC-coded stills), AVIF, or a newer camera raw file.
FileType IsoMediaType(const std::uint8_t* d, std::size_t n) {
  if (n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0) return FileType::Unknown;
  // The box length comes from the first four bytes. It is raised to at least 16 and clipped to the
  // buffer; a length of 32 scans brands at offsets 8 through 28.
  const std::size_t boxEnd = std::min<std::size_t>(n, std::max<std::uint32_t>(Be32(d), 16));
  bool heif = false, avif = false;
  // The step skips the 4 bytes after offset 8, so the brands read are those at 8, then 16, 20 and
  // onward.
  for (std::size_t at = 8; at + 4 <= boxEnd; at += at == 8 ? 8 : 4) {
    const std::uint8_t* b = d + at;
    // "crx " counts as raw only as the major brand at offset 8.
    if (std::memcmp(b, "crx ", 4) == 0 && at == 8) return FileType::RAW;
    if (std::memcmp(b, "avif", 4) == 0 || std::memcmp(b, "avis", 4) == 0) avif = true;
    if (std::memcmp(b, "heic", 4) == 0 || std::memcmp(b, "heix", 4) == 0 ||
        std::memcmp(b, "heim", 4) == 0 || std::memcmp(b, "heis", 4) == 0 ||
        std::memcmp(b, "hevc", 4) == 0 || std::memcmp(b, "hevx", 4) == 0 ||
        std::memcmp(b, "mif1", 4) == 0 || std::memcmp(b, "msf1", 4) == 0)
      heif = true;
  }
  // The major brand decides between the two when both are listed.
  if (avif && heif) return std::memcmp(d + 8, "avi", 3) == 0 ? FileType::AVIF : FileType::HEIF;
  return avif ? FileType::AVIF : heif ? FileType::HEIF : FileType::Unknown;
}

// Camera raw files with signatures of their own (TIFF-structured ones are told apart from plain
// TIFF by their image directories).
bool LooksLikeCameraRaw(const std::uint8_t* d, std::size_t n) {
  return StartsWith(d, n, "FUJIFILMCCD-RAW ", 16) || StartsWith(d, n, "IIRO", 4) ||
         StartsWith(d, n, "IIRS", 4) || StartsWith(d, n, "MMOR", 4) || StartsWith(d, n, "IIU\0", 4);
}

void ApplyAlphaRules(Image& img) {
  if (!img.hasAlpha()) return;
  switch (img.params.fileType) {
    case FileType::TGA:
    case FileType::BMP: img.removeAlpha(); break;
    case FileType::WMF: img.blendAlphaOnto(clWhite); break;
    default: break;
  }
}

}  // namespace

FileType DetectFormat(const std::uint8_t* d, std::size_t n) {
  // Null or shorter than 4 bytes gives Unknown. Order matters because the first test that matches
  // wins: fixed signatures come first, then the looser structural checks.
  if (!d || n < 4) return FileType::Unknown;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return FileType::JPEG;
  if (StartsWith(d, n, "\x89PNG\r\n\x1a\n", 8)) return FileType::PNG;
  if (StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6)) return FileType::GIF;
  // Files with a TIFF header go through codecs::IsCameraRawTiff to separate camera raw from plain
  // TIFF.
  if (StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4))
    return codecs::IsCameraRawTiff(MemorySource(d, n)) ? FileType::RAW : FileType::TIFF;
  // BigTIFF: the same structure with 64-bit offsets.
  if (StartsWith(d, n, "II+\0\x08\0\0\0", 8) || StartsWith(d, n, "MM\0+\0\x08\0\0", 8))
    return FileType::TIFF;
  if (StartsWith(d, n, "\0\0\0\x0CjP  \r\n\x87\n", 12)) return FileType::JP2;
  if (StartsWith(d, n, "\xFF\x4F\xFF\x51", 4)) return FileType::J2K;
  if (StartsWith(d, n, "8BPS", 4)) return FileType::PSD;
  if (StartsWith(d, n, "\0\0\0\x0CJXL \r\n\x87\n", 12) || StartsWith(d, n, "\xFF\x0A", 2))
    return FileType::JXL;
  if (n >= 16 && StartsWith(d, n, "RIFF", 4) && std::memcmp(d + 8, "WEBP", 4) == 0)
    return FileType::WEBP;
  if (const FileType iso = IsoMediaType(d, n); iso != FileType::Unknown) return iso;
  if (LooksLikeCameraRaw(d, n)) return FileType::RAW;
  if (LooksLikeBmp(d, n)) return FileType::BMP;
  if (LooksLikeIco(d, n, 1)) return FileType::ICO;
  if (LooksLikeIco(d, n, 2)) return FileType::CUR;
  if (LooksLikeEmf(d, n)) return FileType::EMF;
  if (LooksLikeWmf(d, n)) return FileType::WMF;
  if (LooksLikePcx(d, n)) return FileType::PCX;
  if (LooksLikeTga(d, n)) return FileType::TGA;
  return FileType::Unknown;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
  out.clear();
  FileSource f(path);
  if (!f.isOpen()) {
    // The error text uses the errno that the source recorded.
    if (error) *error = std::string("cannot open file: ") + std::strerror(f.errorNumber());
    return false;
  }
  const std::int64_t size = f.size();
  if (size < 0) {
    if (error) *error = "not a regular file";
    return false;
  }
  // Files above 4 GiB are refused before any allocation.
  if (size > std::int64_t(4) * 1024 * 1024 * 1024) {
    if (error) *error = "file too large";
    return false;
  }
  try {
    out.resize(std::size_t(size));
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
    return false;
  }
  std::size_t got = 0;
  if (!f.readAll(out.data(), out.size(), got)) {
    if (error) *error = std::string("cannot read file: ") + std::strerror(f.errorNumber());
    out.clear();
    return false;
  }
  // Only the bytes actually read are kept.
  out.resize(got);
  return true;
}

FileType DetectFileFormat(const std::string& path) {
  const FileSource f(path);
  return f.isOpen() ? DetectSourceFormat(f) : FileType::Unknown;
}

// Values 2 to 8 are mapped to one geometric step each. Value 1 and any other value leave the
// pixels as they are.
void ApplyOrientation(Image& img, int o) {
  switch (o) {
    case 2: FlipHorizontal(img); break;
    case 3: Rotate180(img); break;
    case 4: FlipVertical(img); break;
    case 5: Transpose(img); break;
    case 6: Rotate90Clockwise(img); break;
    case 7: Transverse(img); break;
    case 8: Rotate90CounterClockwise(img); break;
    default: break;
  }
}

bool LoadImageFromMemory(const std::uint8_t* data, std::size_t size, Image& img,
                         const LoadOptions& opt, std::string* error) {
  // Reset first, so parameters start from their defaults before a reader fills them in.
  img.reset();
  std::string err;
  const FileType type = DetectFormat(data, size);
  bool ok = false;
  try {
    switch (type) {
      case FileType::JPEG: ok = codecs::ReadJpeg(data, size, img, opt, err); break;
      case FileType::PNG: ok = codecs::ReadPng(data, size, img, err); break;
      case FileType::GIF: ok = codecs::ReadGif(data, size, img, err); break;
      case FileType::BMP: ok = codecs::ReadBmp(data, size, img, err); break;
      case FileType::TIFF: ok = codecs::ReadTiff(data, size, img, err); break;
      case FileType::JP2:
      case FileType::J2K: ok = codecs::ReadJp2(data, size, img, err); break;
      case FileType::PCX: ok = codecs::ReadPcx(data, size, img, err); break;
      case FileType::TGA: ok = codecs::ReadTga(data, size, img, err); break;
      case FileType::PSD: ok = codecs::ReadPsd(data, size, img, err); break;
      case FileType::ICO:
      case FileType::CUR: ok = codecs::ReadIco(data, size, img, err); break;
      case FileType::WMF: ok = codecs::ReadWmf(data, size, img, err); break;
      case FileType::HEIF:
      case FileType::AVIF: ok = codecs::ReadHeif(data, size, img, opt, err); break;
      case FileType::WEBP: ok = codecs::ReadWebp(data, size, img, err); break;
      case FileType::JXL: ok = codecs::ReadJxl(data, size, img, opt, err); break;
      case FileType::RAW: ok = codecs::ReadRaw(data, size, img, opt, err); break;
      default: err = "unrecognised image format"; break;
    }
  } catch (const std::exception& e) {
    ok = false;
    err = e.what();
  } catch (...) {
    ok = false;
    err = "decoder error";
  }
  // A reader that reports success but leaves no pixels still counts as a failure.
  if (!ok || img.isEmpty()) {
    img.reset();
    if (error) *error = err.empty() ? "cannot decode image" : err;
    return false;
  }
  img.params.fileType = type;
  // When a reader does not give the file's full size, the decoded size is used.
  if (img.params.fileWidth <= 0 || img.params.fileHeight <= 0) {
    img.params.fileWidth = img.width();
    img.params.fileHeight = img.height();
  }
  // HEIF, AVIF, JPEG XL and camera raw files come out of their readers upright already.
  if (opt.autoOrient &&
      (type == FileType::JPEG || type == FileType::TIFF || type == FileType::WEBP)) {
    ApplyOrientation(img, img.params.meta.orientation);
    // Orientations 5 to 8 exchange the sides, so the file size is swapped to match the turned
    // pixels.
    if (img.params.meta.orientation >= 5 && img.params.meta.orientation <= 8)
      std::swap(img.params.fileWidth, img.params.fileHeight);
    // The carried Exif block now describes upright pixels; meta.orientation keeps the file's value.
    SetExifOrientation(img.params.meta.exif, 1);
  }
  // Unless keepAlpha is set, TGA and BMP lose their alpha plane and WMF is blended onto white.
  if (!opt.keepAlpha) ApplyAlphaRules(img);
  return true;
}

bool LoadJpegRows(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
                  RowSink& sink, bool& streams, std::string* error) {
  img.reset();
  std::string err;
  bool ok = false;
  // streams starts true; the decoder may clear it.
  streams = true;
  try {
    ok = codecs::ReadJpegRows(data, size, img, opt, sink, streams, err);
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (!ok) {
    img.reset();
    if (error) *error = err.empty() ? "cannot decode image" : err;
    return false;
  }
  // What LoadImageFromMemory does after the decoder, for a file that needs no turn.
  img.params.fileType = FileType::JPEG;
  // Rows go straight to the sink, so no turn is applied; only the Exif tag is reset.
  if (opt.autoOrient) SetExifOrientation(img.params.meta.exif, 1);
  return true;
}

bool LoadImage(const std::string& path, Image& img, const LoadOptions& opt, std::string* error) {
  // Recognise the content from the file's ends first, so that a large file of another kind is
  // never read into memory whole.
  {
    const FileSource f(path);
    if (!f.isOpen()) {
      img.reset();
      if (error) *error = std::string("cannot open file: ") + std::strerror(f.errorNumber());
      return false;
    }
    if (DetectSourceFormat(f) == FileType::Unknown) {
      img.reset();
      if (error) *error = "unrecognised image format";
      return false;
    }
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) {
    img.reset();
    return false;
  }
  // The format is detected once more on the bytes that were read.
  return LoadImageFromMemory(bytes.data(), bytes.size(), img, opt, error);
}

bool LoadPsdImage(const std::string& path, Image& img, std::string* error) {
  img.reset();
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  std::string err;
  bool ok = false;
  try {
    // ReadPsd runs only when the bytes are recognised as PSD.
    ok = DetectFormat(bytes.data(), bytes.size()) == FileType::PSD &&
         codecs::ReadPsd(bytes.data(), bytes.size(), img, err);
  } catch (...) {
    ok = false;
  }
  if (!ok || img.isEmpty()) {
    img.reset();
    // Any exception is caught, and when the decoder left no message the generic one is used.
    if (error) *error = err.empty() ? "not a readable PSD file" : err;
    return false;
  }
  // The general loader hands over an opaque bitmap: no alpha, no orientation.
  img.removeAlpha();
  img.params.fileType = FileType::PSD;
  return true;
}

bool EncodeImage(const Image& img, OutputFormat fmt, std::vector<std::uint8_t>& out,
                 std::string* error) {
  out.clear();
  if (img.isEmpty()) {
    if (error) *error = "no image to write";
    return false;
  }
  std::string err;
  bool ok = false;
  try {
    // A format value outside the list leaves ok false, which reports "cannot encode image".
    switch (fmt) {
      case OutputFormat::JPEG: ok = codecs::WriteJpeg(img, out, err); break;
      case OutputFormat::BMP: ok = codecs::WriteBmp(img, out, err); break;
      case OutputFormat::GIF: ok = codecs::WriteGif(img, out, err); break;
      case OutputFormat::PNG: ok = codecs::WritePng(img, out, err); break;
      case OutputFormat::JP2: ok = codecs::WriteJp2(img, out, err); break;
      case OutputFormat::TIFF: ok = codecs::WriteTiff(img, out, err); break;
    }
  } catch (const std::exception& e) {
    ok = false;
    err = e.what();
  } catch (...) {
    ok = false;
    err = "encoder error";
  }
  if (!ok && error) *error = err.empty() ? "cannot encode image" : err;
  return ok;
}

bool SaveImage(const Image& img, OutputFormat fmt, const std::string& path, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeImage(img, fmt, bytes, error)) return false;
  // Encoding finishes in memory before the file write is attempted, so an encoding failure never
  // reaches the file.
  return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

}  // namespace bv
