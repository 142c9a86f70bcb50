#include "imaging/Metadata.h"

// The Exif library's 0.27 headers still name std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>

#include "imaging/AtomicWrite.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"
#include "imaging/JpegSegments.h"
#include "imaging/codecs/Codecs.h"

namespace bv {

namespace {

// The Exif library keeps global state (tag tables, XMP parser); all calls into it go through
// this lock.
std::mutex& ExivMutex() {
  static std::mutex m;
  return m;
}

void InitExiv() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // Camera raw files of the newer kind (CR3) are ISO media files, read only when asked for.
    Exiv2::enableBMFF(true);
  });
}

constexpr std::size_t kMaxTextLength = 1024;
// The largest Exif block that fits one APP1 segment with its "Exif\0\0" header.
constexpr std::size_t kMaxExifBlock = 65533 - 6;

void CollectTags(const Exiv2::ExifData& data, ExifTags& tags) {
  tags.clear();
  for (const Exiv2::Exifdatum& d : data) {
    const Exiv2::TypeId type = d.typeId();
    // Each element of the camera-settings array is a datum tagged with its position; one may span
    // several elements.
    if (d.groupName() == "CanonCs")
      tags.canonSettingsCount = std::max(tags.canonSettingsCount, int(d.tag()) + int(d.count()));
    // Opaque blobs (maker notes, thumbnails) are of no use as text.
    if ((type == Exiv2::undefined || type == Exiv2::unsignedByte) && d.size() > 256) continue;
    ExifValue v;
    const auto* ascii = dynamic_cast<const Exiv2::AsciiValue*>(&d.value());
    if (ascii) {
      // As stored: the library's text form stops at the first NUL; only trailing NULs go.
      v.text = ascii->value_;
      while (!v.text.empty() && v.text.back() == '\0') v.text.pop_back();
    } else {
      v.text = d.toString();
    }
    if (v.text.size() > kMaxTextLength) v.text.resize(kMaxTextLength);
    try {
      v.printed = d.print(&data);
    } catch (...) {
      v.printed = v.text;
    }
    if (v.printed.size() > kMaxTextLength) v.printed.resize(kMaxTextLength);
    const bool numeric = type != Exiv2::asciiString && type != Exiv2::string &&
                         type != Exiv2::comment && type != Exiv2::undefined;
    if (numeric) {
      const long n = std::min<long>(d.count(), 64);
      const bool rational = type == Exiv2::unsignedRational || type == Exiv2::signedRational;
      for (long i = 0; i < n; ++i) {
        if (rational) {
          const Exiv2::Rational r = d.toRational(i);
          v.numbers.push_back(r.second ? double(r.first) / double(r.second) : 0.0);
        } else {
          v.numbers.push_back(double(d.toFloat(i)));
        }
      }
    }
    tags.values[d.key()] = std::move(v);
  }
}

// The Exif data of a file; false when it cannot be read. Caller holds the lock. The library
// reads only the metadata segments, not the whole file.
bool ReadFileMetadata(const std::string& path, Exiv2::ExifData& exif, Exiv2::IptcData* iptc) {
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
  if (!image.get()) return false;
  image->readMetadata();
  exif = image->exifData();
  if (iptc) *iptc = image->iptcData();
  return true;
}

// The Exif data encoded as the readers keep it, the library dropping its largest tags when the
// block would not fit one JPEG segment. False when it still does not. Caller holds the lock.
bool EncodeFittingBlock(const Exiv2::ExifData& exif, Exiv2::ByteOrder order,
                        std::vector<std::uint8_t>& block) {
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, order, exif);
  if (blob.empty() || blob.size() > kMaxExifBlock) return false;
  block.assign(blob.begin(), blob.end());
  return true;
}

// Drops the tags of a camera raw file that describe its own image data (strip and tile layout,
// sub-images, the raw sensor's sample format), which would be wrong in any file written from it.
void DropImageStructure(Exiv2::ExifData& exif) {
  static const char* const kStructure[] = {"Exif.Image.NewSubfileType",
                                           "Exif.Image.ImageWidth",
                                           "Exif.Image.ImageLength",
                                           "Exif.Image.BitsPerSample",
                                           "Exif.Image.Compression",
                                           "Exif.Image.PhotometricInterpretation",
                                           "Exif.Image.StripOffsets",
                                           "Exif.Image.SamplesPerPixel",
                                           "Exif.Image.RowsPerStrip",
                                           "Exif.Image.StripByteCounts",
                                           "Exif.Image.PlanarConfiguration",
                                           "Exif.Image.SubIFDs",
                                           "Exif.Image.TileWidth",
                                           "Exif.Image.TileLength",
                                           "Exif.Image.TileOffsets",
                                           "Exif.Image.TileByteCounts",
                                           "Exif.Image.JPEGInterchangeFormat",
                                           "Exif.Image.JPEGInterchangeFormatLength"};
  for (const char* key : kStructure) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) exif.erase(it);
  }
  for (auto it = exif.begin(); it != exif.end();) {
    const std::string group = it->groupName();
    if (group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0 ||
        (group.size() == 6 && group.rfind("Image", 0) == 0 && group[5] >= '2' && group[5] <= '9'))
      it = exif.erase(it);
    else
      ++it;
  }
}

// The Exif of a camera raw file at a path, as a block to keep with a picture made from it.
// Caller holds the lock.
bool RawFileExifBlock(const std::string& path, std::vector<std::uint8_t>& block) {
  Exiv2::ExifData exif;
  if (!ReadFileMetadata(path, exif, nullptr) || exif.empty()) return false;
  DropImageStructure(exif);
  return EncodeFittingBlock(exif, Exiv2::littleEndian, block);
}

// FitExifBlock with the lock held.
bool FitExifBlockLocked(std::vector<std::uint8_t>& block) {
  if (block.size() <= kMaxExifBlock) return !block.empty();
  Exiv2::ExifData exif;
  Exiv2::ByteOrder order =
      Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
  if (order == Exiv2::invalidByteOrder) order = Exiv2::littleEndian;
  std::vector<std::uint8_t> fitted;
  if (exif.empty() || !EncodeFittingBlock(exif, order, fitted)) return false;
  block.swap(fitted);
  return true;
}

// The Exif block of a HEIF, AVIF, WebP or JPEG XL file as stored in its container (the Exif
// library is not needed to find it). False for other formats or when there is none.
bool ContainerExifBlock(const ByteSource& src, FileType type, std::vector<std::uint8_t>& block) {
  switch (type) {
    case FileType::HEIF:
    case FileType::AVIF: return codecs::ExtractHeifExif(src, block);
    case FileType::WEBP: return codecs::ExtractWebpExif(src, block);
    case FileType::JXL: return codecs::ExtractJxlExif(src, block);
    default: block.clear(); return false;
  }
}

bool IsContainerType(FileType t) {
  return t == FileType::HEIF || t == FileType::AVIF || t == FileType::WEBP || t == FileType::JXL;
}

void SetRational(Exiv2::ExifData& exif, const char* key, int value) {
  exif[key] = Exiv2::URational(std::uint32_t(std::max(value, 0)), 1);
}

// Sets X/YResolution (unit inch) and, where the block has them and they differ, the pixel
// dimensions.
void PatchResolutionAndSize(Exiv2::ExifData& exif, int xdpi, int ydpi, long width, long height) {
  SetRational(exif, "Exif.Image.XResolution", xdpi);
  SetRational(exif, "Exif.Image.YResolution", ydpi);
  exif["Exif.Image.ResolutionUnit"] = std::uint16_t(2);
  const std::pair<const char*, long> dims[] = {{"Exif.Photo.PixelXDimension", width},
                                               {"Exif.Photo.PixelYDimension", height}};
  for (const auto& [key, value] : dims) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || value <= 0 || it->toLong() == value) continue;
    if (it->typeId() == Exiv2::unsignedShort && value <= 0xFFFF)
      it->setValue(std::to_string(value));
    else
      *it = std::uint32_t(value);
  }
}

// Runs f, turning what the Exif library throws into `error` and false.
template <class F>
bool CatchingExifErrors(std::string& error, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    error = std::string("Exif error: ") + e.what();
  } catch (...) {
    error = "Exif error";
  }
  return false;
}

// Patches a raw Exif block in place where the layout allows, else rebuilds it: resolution,
// pixel size and, when asked and present, Orientation 1. Caller holds the lock.
bool PatchExifBlock(std::vector<std::uint8_t>& block, int xdpi, int ydpi, long width, long height,
                    bool resetOrientation, std::string& error) {
  Exiv2::ExifData exif;
  Exiv2::ByteOrder order =
      Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
  if (order == Exiv2::invalidByteOrder) order = Exiv2::littleEndian;
  PatchResolutionAndSize(exif, xdpi, ydpi, width, height);
  if (resetOrientation) {
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it != exif.end()) *it = std::uint16_t(1);
  }
  std::vector<std::uint8_t> work = block;
  Exiv2::Blob blob;
  if (Exiv2::ExifParser::encode(blob, work.data(), std::uint32_t(work.size()), order, exif) ==
      Exiv2::wmIntrusive)
    work.assign(blob.begin(), blob.end());
  if (work.size() > kMaxExifBlock) {
    error = "the Exif block does not fit a JPEG segment";
    return false;
  }
  block.swap(work);
  return true;
}

// The raw Exif block and IPTC record of a file: taken from the segments of a JPEG as they are,
// or built by the library for other formats. False when the file cannot be read. Takes the
// library's lock only around the library's own calls, so reading a file holds up no other.
bool ReadRawMetadata(const std::string& path, std::vector<std::uint8_t>& exif,
                     std::vector<std::uint8_t>& iptc) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, nullptr)) return false;
  if (ExtractJpegMetadata(bytes.data(), bytes.size(), exif, iptc)) return true;
  const FileType type = DetectFormat(bytes.data(), bytes.size());
  if (IsContainerType(type) || type == FileType::RAW) {
    iptc.clear();
    // A container's block is found without the library; fitting it, and reading a raw file,
    // need it.
    bool found = false;
    if (type == FileType::RAW) {
      bytes = {};
      std::lock_guard<std::mutex> lock(ExivMutex());
      InitExiv();
      found = RawFileExifBlock(path, exif);
    } else if (ContainerExifBlock(MemorySource(bytes.data(), bytes.size()), type, exif)) {
      bytes = {};
      std::lock_guard<std::mutex> lock(ExivMutex());
      InitExiv();
      found = FitExifBlockLocked(exif);
    }
    if (!found) exif.clear();
    return true;
  }
  bytes = {};
  std::lock_guard<std::mutex> lock(ExivMutex());
  InitExiv();
  Exiv2::ExifData exifData;
  Exiv2::IptcData iptcData;
  if (!ReadFileMetadata(path, exifData, &iptcData)) return false;
  exif.clear();
  iptc.clear();
  if (!exifData.empty()) {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exifData);
    exif.assign(blob.begin(), blob.end());
  }
  if (!iptcData.empty()) {
    const Exiv2::DataBuf buf = Exiv2::IptcParser::encode(iptcData);
    iptc.assign(buf.pData_, buf.pData_ + buf.size_);
  }
  return true;
}

// The standard quantisation tables (natural order) that encoders scale by quality.
constexpr int kStdLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                   58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                   22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                   77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                   103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr int kStdChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of the k-th coefficient of a DQT table (stored in zigzag order).
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The quality 1..100 whose scaled standard table is closest to the given one.
int QualityOfTable(const int natural[64], bool luminance) {
  const int* ref = luminance ? kStdLuminance : kStdChrominance;
  int best = 0;
  double bestError = 0;
  for (int q = 1; q <= 100; ++q) {
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    double error = 0;
    for (int i = 0; i < 64; ++i) {
      const int v = std::clamp((ref[i] * scale + 50) / 100, 1, 255);
      error += std::abs(v - natural[i]);
    }
    if (best == 0 || error <= bestError) {  // ties go to the higher quality
      best = q;
      bestError = error;
    }
  }
  return best;
}

}  // namespace

std::unique_lock<std::mutex> LockExifLibrary() {
  std::unique_lock<std::mutex> lock(ExivMutex());
  InitExiv();
  return lock;
}

std::string ExifTags::text(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second.text;
}

bool ExifTags::number(const std::string& key, double& value) const {
  auto it = values.find(key);
  if (it == values.end() || it->second.numbers.empty() || !std::isfinite(it->second.numbers[0]))
    return false;
  value = it->second.numbers[0];
  return true;
}

double ExifTags::numberOr(const std::string& key, double fallback) const {
  double v = 0;
  return number(key, v) ? v : fallback;
}

int ExifTags::isoSpeed() const {
  const double iso = numberOr("Exif.Photo.ISOSpeedRatings", 0);
  if (iso > 0) return int(iso);
  const double canon = numberOr("Exif.CanonCs.ISOSpeed", 0);
  return canon > 0 ? int(canon) : 0;
}

bool ReadExifTags(const std::string& path, ExifTags& tags) {
  tags.clear();
  {
    const FileSource file(path);
    const FileType type = file.isOpen() ? DetectSourceFormat(file) : FileType::Unknown;
    std::vector<std::uint8_t> block;
    if (IsContainerType(type))
      return ContainerExifBlock(file, type, block) && ReadExifTags(block, tags);
  }
  std::lock_guard<std::mutex> lock(ExivMutex());
  try {
    InitExiv();
    Exiv2::ExifData exif;
    if (!ReadFileMetadata(path, exif, nullptr) || exif.empty()) return false;
    CollectTags(exif, tags);
    return !tags.empty();
  } catch (...) {
    tags.clear();
    return false;
  }
}

// The text of each of `keys` that the Exif data holds.
static void CollectTexts(const Exiv2::ExifData& exif, const std::vector<std::string>& keys,
                         std::map<std::string, std::string>& texts) {
  for (const std::string& key : keys) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) texts[key] = it->toString();
  }
}

bool ReadExifTexts(const std::string& path, const std::vector<std::string>& keys,
                   std::map<std::string, std::string>& texts) {
  texts.clear();
  {
    const FileSource file(path);
    const FileType type = file.isOpen() ? DetectSourceFormat(file) : FileType::Unknown;
    std::vector<std::uint8_t> block;
    if (IsContainerType(type))
      return ContainerExifBlock(file, type, block) && ReadExifTexts(block, keys, texts);
  }
  std::lock_guard<std::mutex> lock(ExivMutex());
  try {
    InitExiv();
    Exiv2::ExifData exif;
    if (!ReadFileMetadata(path, exif, nullptr) || exif.empty()) return false;
    CollectTexts(exif, keys, texts);
    return true;
  } catch (...) {
    texts.clear();
    return false;
  }
}

bool ReadExifTags(const std::vector<std::uint8_t>& block, ExifTags& tags) {
  tags.clear();
  if (block.size() < 8) return false;
  std::lock_guard<std::mutex> lock(ExivMutex());
  try {
    InitExiv();
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
    CollectTags(exif, tags);
    return !tags.empty();
  } catch (...) {
    tags.clear();
    return false;
  }
}

bool ReadExifTexts(const std::vector<std::uint8_t>& block, const std::vector<std::string>& keys,
                   std::map<std::string, std::string>& texts) {
  texts.clear();
  if (block.size() < 8) return false;
  std::lock_guard<std::mutex> lock(ExivMutex());
  try {
    InitExiv();
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
    if (exif.empty()) return false;
    CollectTexts(exif, keys, texts);
    return true;
  } catch (...) {
    texts.clear();
    return false;
  }
}

bool ReadLibraryExifBlock(const std::uint8_t* data, std::size_t size,
                          std::vector<std::uint8_t>& block) {
  block.clear();
  if (!data || size < 8 || size > std::size_t(std::numeric_limits<long>::max())) return false;
  std::lock_guard<std::mutex> lock(ExivMutex());
  try {
    InitExiv();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, long(size));
    if (!image.get()) return false;
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    DropImageStructure(exif);
    return !exif.empty() && EncodeFittingBlock(exif, Exiv2::littleEndian, block);
  } catch (...) {
    block.clear();
    return false;
  }
}

bool FitExifBlock(std::vector<std::uint8_t>& block) {
  if (block.size() <= kMaxExifBlock) return !block.empty();
  std::lock_guard<std::mutex> lock(ExivMutex());
  try {
    InitExiv();
    return FitExifBlockLocked(block);
  } catch (...) {
    return false;
  }
}

bool ReadFileExifBlock(const std::string& path, std::vector<std::uint8_t>& block) {
  block.clear();
  const FileSource file(path);
  if (!file.isOpen()) return false;
  const FileType type = DetectSourceFormat(file);
  if (IsContainerType(type)) return ContainerExifBlock(file, type, block) && FitExifBlock(block);
  switch (type) {
    case FileType::JPEG: {
      std::vector<std::uint8_t> bytes, iptc;
      return ReadFileBytes(path, bytes, nullptr) &&
             ExtractJpegMetadata(bytes.data(), bytes.size(), block, iptc) && !block.empty();
    }
    case FileType::RAW:
    case FileType::TIFF: {
      // The library reads only the metadata of these files.
      std::lock_guard<std::mutex> lock(ExivMutex());
      try {
        InitExiv();
        if (type == FileType::RAW) return RawFileExifBlock(path, block);
        Exiv2::ExifData exif;
        return ReadFileMetadata(path, exif, nullptr) && !exif.empty() &&
               EncodeFittingBlock(exif, Exiv2::littleEndian, block);
      } catch (...) {
        block.clear();
        return false;
      }
    }
    default: return false;
  }
}

int EstimateJpegQuality(const std::uint8_t* d, std::size_t n) {
  if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return 0;
  long sum = 0;
  int count = 0;
  std::size_t at = 2;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) return 0;
    const std::uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // tables come before the first scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::size_t len = std::size_t((d[at + 2] << 8) | d[at + 3]);
    if (len < 2 || at + 2 + len > n) break;
    if (marker == 0xDB) {
      std::size_t p = at + 4;
      const std::size_t end = at + 2 + len;
      while (p < end) {
        const int precision = d[p] >> 4, id = d[p] & 0x0F;
        const std::size_t bytes = precision ? 128 : 64;
        if (p + 1 + bytes > end) break;
        int natural[64];
        for (int k = 0; k < 64; ++k)
          natural[kZigzag[k]] =
              precision ? (d[p + 1 + 2 * k] << 8) | d[p + 2 + 2 * k] : d[p + 1 + k];
        sum += QualityOfTable(natural, id == 0);
        ++count;
        p += 1 + bytes;
      }
    }
    at += 2 + len;
  }
  return count ? int(sum / count) : 0;
}

bool SaveJpegWithoutExif(const Image& img, std::vector<std::uint8_t>& out, std::string& error) {
  // Only the metadata differs from the image's, so no copy of the pixels is made.
  return codecs::WriteJpeg(img, Metadata{}, out, error);
}

bool SaveJpegWithMetadata(const Image& img, const Metadata& meta, std::vector<std::uint8_t>& out,
                          std::string& error) {
  return codecs::WriteJpeg(img, meta, out, error);
}

bool SaveJpegKeepingExif(const Image& img, const std::string& inputPath,
                         std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (img.params.meta.exif.empty()) return codecs::WriteJpeg(img, out, error);
  std::vector<std::uint8_t> exif, iptc;
  Metadata meta;
  const bool read = CatchingExifErrors(error, [&] {
    if (ReadRawMetadata(inputPath, exif, iptc)) return true;
    error = "cannot read the Exif data of " + inputPath;
    return false;
  });
  return read &&
         JpegOutputMetadata(img.params, img.width(), img.height(), std::move(exif),
                            std::move(iptc), meta, error) &&
         codecs::WriteJpeg(img, meta, out, error);
}

bool JpegOutputMetadata(const IOParams& params, int width, int height,
                        std::vector<std::uint8_t> exif, std::vector<std::uint8_t> iptc,
                        Metadata& meta, std::string& error) {
  meta = params.meta;
  if (params.meta.exif.empty()) return true;
  meta.orientation = 1;
  return CatchingExifErrors(error, [&] {
    if (!exif.empty()) {
      std::lock_guard<std::mutex> lock(ExivMutex());
      InitExiv();
      if (!PatchExifBlock(exif, int(std::lround(params.dpiX)), int(std::lround(params.dpiY)),
                          width, height, true, error))
        return false;
    }
    meta.exif.swap(exif);
    if (!iptc.empty()) meta.iptc.swap(iptc);
    return true;
  });
}

bool PatchJfifDensity(const std::string& file, int xdpi, int ydpi) {
  // Patched in memory and published whole, like every other write, so that a failure midway
  // never leaves a half-patched file.
  // A file the user may not write stays as it is, as an in-place edit would leave it.
  if (!QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).isWritable()) return false;
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(file, bytes, nullptr)) return false;
  const std::size_t n = std::min<std::size_t>(bytes.size(), 50);
  static const std::uint8_t kJfif[5] = {'J', 'F', 'I', 'F', 0};
  const auto at = std::search(bytes.begin(), bytes.begin() + std::ptrdiff_t(n), kJfif, kJfif + 5);
  if (at == bytes.begin() + std::ptrdiff_t(n)) return true;
  const std::size_t k = std::size_t(at - bytes.begin());
  if (k + 12 > bytes.size()) return true;
  const auto x = std::uint16_t(std::clamp(xdpi, 0, 65535));
  const auto y = std::uint16_t(std::clamp(ydpi, 0, 65535));
  const std::uint8_t patch[5] = {1, std::uint8_t(x >> 8), std::uint8_t(x & 0xFF),
                                 std::uint8_t(y >> 8), std::uint8_t(y & 0xFF)};
  std::copy(patch, patch + 5, bytes.begin() + std::ptrdiff_t(k + 7));
  return WriteFileAtomically(file, bytes.data(), bytes.size(), nullptr);
}

bool PatchExifResolution(const std::string& source, const std::string& target, int xdpi, int ydpi) {
  std::vector<std::uint8_t> bytes, exif, iptc;
  int width = 0, height = 0;
  if (!ReadFileBytes(target, bytes, nullptr) ||
      !JpegFrameSize(bytes.data(), bytes.size(), width, height))
    return false;
  try {
    if (!ReadRawMetadata(source, exif, iptc)) return false;
    if (exif.empty()) return true;
    std::lock_guard<std::mutex> lock(ExivMutex());
    InitExiv();
    std::string error;
    if (!PatchExifBlock(exif, xdpi, ydpi, width, height, false, error)) return false;
  } catch (...) {
    return false;
  }
  if (!ReplaceJpegExif(bytes, exif)) return false;
  return WriteFileAtomically(target, bytes.data(), bytes.size(), nullptr);
}

bool PatchJpegResolution(std::vector<std::uint8_t>& jpeg, int xdpi, int ydpi, std::string& error) {
  std::vector<std::uint8_t> exif, iptc;
  int width = 0, height = 0;
  if (!ExtractJpegMetadata(jpeg.data(), jpeg.size(), exif, iptc) ||
      !JpegFrameSize(jpeg.data(), jpeg.size(), width, height)) {
    error = "not a JPEG image";
    return false;
  }
  std::vector<std::uint8_t> patched = jpeg;
  if (!exif.empty()) {
    const bool patchedExif = CatchingExifErrors(error, [&] {
      std::lock_guard<std::mutex> lock(ExivMutex());
      InitExiv();
      return PatchExifBlock(exif, xdpi, ydpi, width, height, false, error);
    });
    if (!patchedExif) return false;
    if (!ReplaceJpegExif(patched, exif)) {
      error = "the Exif block does not fit a JPEG segment";
      return false;
    }
  }
  const std::size_t head = std::min<std::size_t>(patched.size(), 50);
  static constexpr std::uint8_t kJfif[] = {'J', 'F', 'I', 'F', 0};
  const auto at = std::search(patched.begin(), patched.begin() + long(head), std::begin(kJfif),
                              std::end(kJfif));
  const std::size_t k = std::size_t(at - patched.begin());
  if (at != patched.begin() + long(head) && k + 12 <= patched.size()) {
    const auto x = std::uint16_t(std::clamp(xdpi, 0, 65535));
    const auto y = std::uint16_t(std::clamp(ydpi, 0, 65535));
    const std::uint8_t bytes[5] = {1, std::uint8_t(x >> 8), std::uint8_t(x & 0xFF),
                                   std::uint8_t(y >> 8), std::uint8_t(y & 0xFF)};
    std::copy(bytes, bytes + 5, patched.begin() + long(k + 7));
  }
  jpeg.swap(patched);
  return true;
}

}  // namespace bv
