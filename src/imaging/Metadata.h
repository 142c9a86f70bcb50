#pragma once

// Exif and IPTC services on top of the codecs: reading Exif tags, estimating a JPEG's quality,
// writing a JPEG that keeps its source's Exif block, and patching the resolution of a JPEG file
// that is already written. All functions are safe to call from several threads.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/Image.h"

namespace bv {

// One Exif tag: its value as stored (rationals as "n/d"; texts without their trailing NULs but
// with any NUL inside them), its readable form, and its numeric components (rationals divided
// out; empty for text).
struct ExifValue {
  std::string text;
  std::string printed;
  std::vector<double> numbers;
};

// The tags of an Exif block, keyed by their full names ("Exif.Image.Make",
// "Exif.Photo.DateTimeOriginal", "Exif.CanonCs.ISOSpeed", ...), maker-note tags included.
struct ExifTags {
  std::map<std::string, ExifValue> values;
  // The number of 16-bit elements of tag 0x0001 (camera settings) of a Canon maker note, whose
  // elements the library names Exif.CanonCs.* by their position; 0 when there is none.
  int canonSettingsCount = 0;

  bool empty() const { return values.empty(); }
  void clear() { *this = ExifTags{}; }
  bool has(const std::string& key) const { return values.count(key) != 0; }
  // The stored text, or "" when absent.
  std::string text(const std::string& key) const;
  // The first numeric component; false when absent or not numeric.
  bool number(const std::string& key, double& value) const;
  double numberOr(const std::string& key, double fallback) const;

  std::string make() const { return text("Exif.Image.Make"); }
  std::string model() const { return text("Exif.Image.Model"); }
  std::string software() const { return text("Exif.Image.Software"); }
  std::string dateTime() const { return text("Exif.Image.DateTime"); }
  std::string dateTimeOriginal() const { return text("Exif.Photo.DateTimeOriginal"); }
  std::string dateTimeDigitized() const { return text("Exif.Photo.DateTimeDigitized"); }
  double exposureTime() const { return numberOr("Exif.Photo.ExposureTime", 0); }
  double fNumber() const { return numberOr("Exif.Photo.FNumber", 0); }
  double focalLength() const { return numberOr("Exif.Photo.FocalLength", 0); }
  int orientation() const { return int(numberOr("Exif.Image.Orientation", 0)); }
  int pixelWidth() const { return int(numberOr("Exif.Photo.PixelXDimension", 0)); }
  int pixelHeight() const { return int(numberOr("Exif.Photo.PixelYDimension", 0)); }
  double xResolution() const { return numberOr("Exif.Image.XResolution", 0); }
  double yResolution() const { return numberOr("Exif.Image.YResolution", 0); }
  // Exif.Photo.ISOSpeedRatings (first value) when > 0, else the camera's ISO setting from a
  // Canon maker note (the raw code of Exif.CanonCs.ISOSpeed); 0 when neither is there.
  int isoSpeed() const;
};

// Code elsewhere that calls the Exif library directly holds this lock for the whole call: the
// library keeps global state and is not safe to use from several threads at once. The first
// call also initialises the library.
std::unique_lock<std::mutex> LockExifLibrary();

// Reads the Exif block of an image file (any format the Exif library knows). False when the file
// cannot be read or has no Exif data.
bool ReadExifTags(const std::string& path, ExifTags& tags);
// The stored texts of the given tags of a file's Exif block, absent tags left out, without the
// readable forms of every other tag (cheap enough for sorting thousands of files by date).
// False when the file cannot be read or has no Exif data.
bool ReadExifTexts(const std::string& path, const std::vector<std::string>& keys,
                   std::map<std::string, std::string>& texts);
// Reads an Exif block as the readers store it (a TIFF structure without the "Exif\0\0" header).
bool ReadExifTags(const std::vector<std::uint8_t>& exifBlock, ExifTags& tags);
// The stored texts of the given tags of an Exif block, as ReadExifTexts reads them from a file.
bool ReadExifTexts(const std::vector<std::uint8_t>& exifBlock, const std::vector<std::string>& keys,
                   std::map<std::string, std::string>& texts);

// The Exif block of an image file whatever holds it: the segments of a JPEG, the Exif item of a
// HEIF or AVIF file, the EXIF chunk of a WebP file, the Exif box of a JPEG XL file, the Exif of a
// camera raw file or of a TIFF. Only the metadata is read where the container allows. False when
// the file cannot be read or has no Exif block.
bool ReadFileExifBlock(const std::string& path, std::vector<std::uint8_t>& block);
// The Exif data of a camera raw (or other TIFF-like) file held in memory as the Exif library
// reads it, encoded as the readers keep it and fitted to one JPEG segment. False when there is
// none.
bool ReadLibraryExifBlock(const std::uint8_t* data, std::size_t size,
                          std::vector<std::uint8_t>& block);
// Makes an Exif block fit one JPEG segment, dropping its largest tags (maker notes, previews) when
// it is too large; a block that fits is left as it is. False when it cannot be made to fit.
bool FitExifBlock(std::vector<std::uint8_t>& block);

// The mean (integer) over the file's quantisation tables of the quality each table implies;
// 0 when the data is not a JPEG or has no quantisation table.
int EstimateJpegQuality(const std::uint8_t* data, std::size_t size);

// Encodes img as JPEG. When img.params.meta.exif is empty this is the plain writer. Otherwise the
// pixels are encoded without that block, and the Exif (and IPTC) data of the file at inputPath
// is inserted with X/YResolution set to the image's dpi (unit inch), PixelX/YDimension set to
// the image's size (when the block has them) and Orientation 1. False (with error) when the
// encoding fails or the input's Exif cannot be read or inserted.
bool SaveJpegKeepingExif(const Image& img, const std::string& inputPath,
                         std::vector<std::uint8_t>& out, std::string& error);
// The metadata SaveJpegKeepingExif writes for a width x height picture with these params,
// given the input's raw Exif block and IPTC record (as the segments of a JPEG hold them): the
// params' own when they hold no Exif block, else theirs with the input's block, patched, the
// input's IPTC record and orientation 1.
bool JpegOutputMetadata(const IOParams& params, int width, int height,
                        std::vector<std::uint8_t> exif, std::vector<std::uint8_t> iptc,
                        Metadata& meta, std::string& error);
// Encodes img as JPEG with its geometry and encoding settings only: no metadata reaches the
// output.
bool SaveJpegWithoutExif(const Image& img, std::vector<std::uint8_t>& out, std::string& error);
// Encodes img as JPEG with `meta` in place of its own metadata.
bool SaveJpegWithMetadata(const Image& img, const Metadata& meta, std::vector<std::uint8_t>& out,
                          std::string& error);

// What the user is told when either resolution patch below returns false.
inline constexpr const char* kPatchFailedMessage =
    "Failed to update the file, it may be read-only or used by other program.";

// Writes the density of the JFIF header in place (unit dots per inch); a file without "JFIF\0"
// in its first 50 bytes is left unchanged. False only when the file cannot be opened or written.
bool PatchJfifDensity(const std::string& file, int xdpi, int ydpi);
// Takes the Exif block of source, sets its resolution (unit inch) and, when present, its pixel
// dimensions to the size of target, and writes it into the JPEG target in place of the target's
// own. True also when source has no Exif (nothing to do); false on any failure.
bool PatchExifResolution(const std::string& source, const std::string& target, int xdpi, int ydpi);

// The resolution patches for a JPEG held in memory, before it is written: the density of its JFIF
// header when it has one in its first 50 bytes, and the resolution (unit inch) and, when present,
// the pixel dimensions of its own Exif block when it has one. Both are set so that the two never
// disagree. False (with error) when the Exif block cannot be rewritten; the data is then unchanged.
bool PatchJpegResolution(std::vector<std::uint8_t>& jpeg, int xdpi, int ydpi, std::string& error);

}  // namespace bv
