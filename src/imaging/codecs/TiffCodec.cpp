/*
 * Reads and writes TIFF images held in memory through libtiff, whose client callbacks run over a
 * MemoryFile that is either a read-only view or a growing output vector. ReadTiff opens the view.
 * DecodeTiff checks the claimed size against the limits and against what the stored strips could
 * hold, decodes through the sample reader or the RGBA interface, then copies the directory's tags
 * into the image parameters. WriteTiff flattens alpha onto white, and EncodeTiff chooses a layout
 * from those parameters, writes the tags and packs rows into strips. The first library error of
 * each handle is kept in its MemoryFile and takes precedence in any failure reported.
 */
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/TiffSampleReader.h"

namespace bv::codecs {

namespace {

// --- memory streams -------------------------------------------------------------------------

// A file in memory: either a read-only view of the caller's bytes or a growing output buffer.
struct MemoryFile {
  // When out is set, the file is an output buffer, and reads, sizes and seeks use out instead of
  // data and size. pos is shared by every callback, and error holds the first library message.
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::vector<std::uint8_t>* out = nullptr;
  std::uint64_t pos = 0;
  std::string error;
};

// Copies at most n bytes from pos and returns 0 at or past the end, which the library takes as end
// of data.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  const std::uint8_t* d = f->out ? f->out->data() : f->data;
  const std::uint64_t size = f->out ? f->out->size() : f->size;
  if (n <= 0 || f->pos >= size) return 0;
  const std::uint64_t take = std::min<std::uint64_t>(std::uint64_t(n), size - f->pos);
  std::memcpy(buf, d + f->pos, std::size_t(take));
  f->pos += take;
  return tmsize_t(take);
}

// A write past the end grows the vector, so if a seek beyond the end is followed by a write, the
// gap is zero-filled; an allocation failure returns -1.
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->out || n < 0) return -1;
  try {
    const std::uint64_t end = f->pos + std::uint64_t(n);
    if (end > f->out->size()) f->out->resize(std::size_t(end));
    std::memcpy(f->out->data() + f->pos, buf, std::size_t(n));
    f->pos = end;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return n;
}

// Positions past the end are allowed, as writing needs them; only a target before the start fails,
// returning -1 without moving.
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  const std::uint64_t size = f->out ? f->out->size() : f->size;
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = std::int64_t(f->pos);
  else if (whence == SEEK_END) base = std::int64_t(size);
  const std::int64_t to = base + std::int64_t(off);
  if (to < 0) return toff_t(-1);
  f->pos = std::uint64_t(to);
  return f->pos;
}

// Closing does nothing, because the bytes belong to the caller or to out.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) {
  auto* f = static_cast<MemoryFile*>(h);
  return f->out ? f->out->size() : f->size;
}
// Mapping is declined, so the library reads everything through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

int OnTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<MemoryFile*>(user);
  // Only the first message is kept, cut to 511 characters; later ones are dropped.
  if (f && f->error.empty()) {
    char msg[512];
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    f->error = msg;
  }
  return 1;
}

// Warnings are dropped.
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages that bypass the per-handle handlers must not reach stderr either.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  // Runs once per process, so concurrent first calls do not both reset the global handlers.
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    // Closes the handle on every early return; WriteTiff closes it itself and clears tif first.
    if (tif) TIFFClose(tif);
  }
};

// file is passed both as the client handle and as the handler data, so it must outlive the
// returned TIFF. Each single allocation is capped at 2^31 bytes.
TIFF* OpenMemory(MemoryFile& file, const char* mode) {
  SilenceGlobalHandlers();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnTiffError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnTiffWarning, &file);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 31);
  TIFF* tif = TIFFClientOpenExt("memory", mode, &file, MemRead, MemWrite, MemSeek, MemClose,
                                MemSize, MemMap, MemUnmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

// --- reading --------------------------------------------------------------------------------

TiffCompression FromLibCompression(int c) {
  // Old-style JPEG reads as JPEG, the two deflate codes fold into one, and unknown codes become
  // Other.
  switch (c) {
    case COMPRESSION_NONE: return TiffCompression::None;
    case COMPRESSION_LZW: return TiffCompression::LZW;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return TiffCompression::JPEG;
    case COMPRESSION_PACKBITS: return TiffCompression::PackBits;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW: return TiffCompression::CcittRle;
    case COMPRESSION_CCITTFAX3: return TiffCompression::CcittFax3;
    case COMPRESSION_CCITTFAX4: return TiffCompression::CcittFax4;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return TiffCompression::Deflate;
    default: return TiffCompression::Other;
  }
}

TiffPhotometric FromLibPhotometric(int p) {
  switch (p) {
    case PHOTOMETRIC_MINISWHITE: return TiffPhotometric::MinIsWhite;
    case PHOTOMETRIC_MINISBLACK: return TiffPhotometric::MinIsBlack;
    case PHOTOMETRIC_PALETTE: return TiffPhotometric::Palette;
    case PHOTOMETRIC_SEPARATED: return TiffPhotometric::Separated;
    case PHOTOMETRIC_YCBCR: return TiffPhotometric::YCbCr;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return TiffPhotometric::CIELab;
    // Unknown photometric codes are reported as RGB.
    default: return TiffPhotometric::RGB;
  }
}

struct RgbaReader {
  TIFFRGBAImage rgba{};
  bool begun = false;
  ~RgbaReader() {
    // TIFFRGBAImageEnd runs only after a successful begin.
    if (begun) TIFFRGBAImageEnd(&rgba);
  }
};

// The most one stored byte can grow to under the compressions whose worst case is known;
// 0 for the others (JPEG, fax codes), which are not bounded this way.
std::uint64_t MaxExpansion(int compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;                  // two bytes make at most 128
    case COMPRESSION_LZW: return 4096 * 8 / 9 + 1;          // a code of 9 bits or more
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    default: return 0;
  }
}

// True when the stored strips or tiles could hold the samples the directory claims.
bool DataCanFill(TIFF* tif, std::uint64_t fileSize, std::uint32_t w, std::uint32_t h) {
  std::uint16_t compression = COMPRESSION_NONE, bps = 1, spp = 1, photometric = PHOTOMETRIC_RGB;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const std::uint64_t ratio = MaxExpansion(compression);
  // Compressions without a known bound, where the ratio is 0, pass unchecked.
  if (ratio == 0) return true;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // Subsampled colour stores less than a full sample per pixel; count the luma only.
  if (photometric == PHOTOMETRIC_YCBCR) spp = 1;
  // For example, 100 x 100 RGB at 8 bits needs 30000 bytes.
  const std::uint64_t need = std::uint64_t(w) * h * spp * bps / 8;
  const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t stored = 0;
  // Each strip's byte count is capped at the file size, and summing stops once the total already
  // suffices.
  for (std::uint32_t i = 0; i < count && stored * ratio < need; ++i)
    stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tif, i), fileSize);
  // The extra byte allowed for compressed data absorbs rounding: 468 PackBits bytes pass for 30000
  // needed, since 469 * 64 >= 30000.
  return stored * ratio >= need || (ratio > 1 && (stored + 1) * ratio >= need);
}

// Decodes through the library's RGBA interface, which covers most layouts and compressions.
bool DecodeRgba(TIFF* tif, std::uint32_t w, std::uint32_t h, Image& img, std::string& error) {
  // The RGBA interface premultiplies unassociated alpha of colour images, which loses colour
  // where alpha is low; declared associated, the samples pass through as stored. Grey with
  // alpha is never premultiplied by it. So the raster holds straight colour exactly when the
  // file's alpha is unassociated.
  bool straightAlpha = false;
  {
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Only a first extra sample of unassociated alpha is rewritten, and the tag has to change
    // before TIFFRGBAImageOK and Begin read it.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount >= 1 &&
        extraKinds && extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
      std::vector<std::uint16_t> kinds(extraKinds, extraKinds + extraCount);
      kinds[0] = EXTRASAMPLE_ASSOCALPHA;
      const bool grey =
          photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
      // Colour is straight when the rewrite took effect, or for grey, which the interface never
      // premultiplies.
      straightAlpha =
          TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, extraCount, kinds.data()) == 1 || grey;
    }
  }
  char emsg[1024] = {};
  if (!TIFFRGBAImageOK(tif, emsg)) {
    error = emsg[0] ? emsg : "unsupported TIFF layout";
    return false;
  }
  RgbaReader reader;
  if (!TIFFRGBAImageBegin(&reader.rgba, tif, 0, emsg)) {
    error = emsg[0] ? emsg : "unsupported TIFF layout";
    return false;
  }
  reader.begun = true;
  // Keep the stored row order: the orientation tag is applied by the loader afterwards.
  reader.rgba.req_orientation = reader.rgba.orientation;
  const bool alpha = reader.rgba.alpha != 0;
  if (!img.allocate(int(w), int(h), alpha)) {
    error = "out of memory";
    return false;
  }

  // Decode in bands that are whole strips (or tile rows), so no strip is decoded twice.
  std::uint32_t band = 0;
  // The band starts at the tile height or the rows per strip, and 0 or anything over h means the
  // whole image.
  if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  if (band == 0 || band > h) band = h;
  // Bands are raised to about 4M pixels in whole multiples of the strip height; for w = 1000 with
  // 8-row strips, minBand 4194 becomes 4200 rows, capped at h.
  const std::uint32_t minBand = std::max<std::uint32_t>(1, (1u << 22) / w);  // about 16 MB
  if (band < minBand) band = std::min(h, (minBand + band - 1) / band * band);
  std::vector<std::uint32_t> raster(std::size_t(w) * band);

  for (std::uint32_t y0 = 0; y0 < h; y0 += band) {
    const std::uint32_t rows = std::min(band, h - y0);
    reader.rgba.row_offset = int(y0);
    reader.rgba.col_offset = 0;
    // Clearing the raster leaves any pixel the library does not fill as transparent black.
    std::fill(raster.begin(), raster.end(), 0u);
    // row_offset selects the band, and the rows come back in the stored order set above.
    if (!TIFFRGBAImageGet(&reader.rgba, raster.data(), w, rows)) {
      error = "cannot decode TIFF data";
      return false;
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t* src = raster.data() + std::size_t(r) * w;
      std::uint8_t* dst = img.row(int(y0 + r));
      std::uint8_t* adst = alpha ? img.alphaRow(int(y0 + r)) : nullptr;
      for (std::uint32_t x = 0; x < w; ++x, dst += 3) {
        const std::uint32_t v = src[x];
        std::uint32_t c[3] = {TIFFGetR(v), TIFFGetG(v), TIFFGetB(v)};
        if (adst) {
          // Premultiplied colour from the raster is brought back to straight colour.
          const std::uint32_t a = TIFFGetA(v);
          adst[x] = std::uint8_t(a);
          // Rounded division undoes premultiplication: a = 128 with a stored 64 gives (16320 + 64)
          // / 128 = 128. Zero alpha gives black, and results are clamped at 255.
          if (!straightAlpha)
            for (auto& ch : c) ch = a ? std::min<std::uint32_t>(255, (ch * 255 + a / 2) / a) : 0;
        }
        dst[0] = std::uint8_t(c[0]);
        dst[1] = std::uint8_t(c[1]);
        dst[2] = std::uint8_t(c[2]);
      }
    }
  }

  return true;
}

bool DecodeTiff(TIFF* tif, std::uint64_t fileSize, Image& img, std::string& error) {
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) ||
      w == 0 || h == 0) {
    error = "missing image size";
    return false;
  }
  if (std::int64_t(w) > ImageLimits::kMaxSide || std::int64_t(h) > ImageLimits::kMaxSide ||
      std::int64_t(w) * std::int64_t(h) > ImageLimits::kMaxPixels) {
    error = "image dimensions out of range";
    return false;
  }
  // Checked before any pixel memory is allocated.
  if (!DataCanFill(tif, fileSize, w, h)) {
    error = "image data too short for the image size";
    return false;
  }
  // Layouts the sample reader claims go to ReadTiffSamples, and the rest go to the RGBA interface.
  if (NeedsTiffSampleReader(tif)) {
    if (!ReadTiffSamples(tif, w, h, img, error)) return false;
  } else if (!DecodeRgba(tif, w, h, img, error)) {
    return false;
  }

  IOParams& p = img.params;
  p.fileType = FileType::TIFF;
  std::uint16_t bps = 8, spp = 3, compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_RGB;
  std::uint16_t orientation = ORIENTATION_TOPLEFT, unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  p.bitsPerSample = bps;
  p.samplesPerPixel = spp;
  p.tiff.compression = FromLibCompression(compression);
  std::uint32_t group3 = 0;
  // Fax 3 data without the 2-D bit in its options is reported as the one-dimensional variant,
  // which ToLibCompression and EncodeTiff map back.
  if (compression == COMPRESSION_CCITTFAX3 && TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &group3) &&
      !(group3 & GROUP3OPT_2DENCODING))
    p.tiff.compression = TiffCompression::CcittFax3OneD;
  p.tiff.photometric = FromLibPhotometric(photometric);
  // Orientation values outside 1 to 8 become 1.
  p.meta.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  float xres = 0, yres = 0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) &&
      xres > 0 && yres > 0 && std::isfinite(xres) && std::isfinite(yres)) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Resolution without a unit is ignored, and centimetre values are converted to inches, so
    // 118.11 per cm gives about 300 dpi.
    if (unit != RESUNIT_NONE) {
      const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
      p.dpiX = xres * f;
      p.dpiY = yres * f;
    }
  }
  return true;
}

// --- writing --------------------------------------------------------------------------------

enum class Layout { Bilevel, Gray, Rgb, Palette, Cmyk, YCbCr, Lab };

// Both fax 3 variants share one code and are told apart later by GROUP3OPTIONS; Deflate writes the
// Adobe code, and any other value writes uncompressed.
int ToLibCompression(TiffCompression c) {
  switch (c) {
    case TiffCompression::LZW: return COMPRESSION_LZW;
    case TiffCompression::JPEG: return COMPRESSION_JPEG;
    case TiffCompression::PackBits: return COMPRESSION_PACKBITS;
    case TiffCompression::CcittRle: return COMPRESSION_CCITTRLE;
    case TiffCompression::CcittFax3OneD:
    case TiffCompression::CcittFax3: return COMPRESSION_CCITTFAX3;
    case TiffCompression::CcittFax4: return COMPRESSION_CCITTFAX4;
    case TiffCompression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
    default: return COMPRESSION_NONE;
  }
}

// Rounded integer luma; white gives 255500 / 1000 = 255.
int Luma(const std::uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; }

// A palette of at most 256 colours: the image's own colours when there are few enough, else a
// uniform 6x7x6 cube (green gets the extra level, the eye sees it best).
struct Palette {
  // exact maps each colour key to its index in colors. uniform is set when a 257th colour appears,
  // and colors then becomes the 252-entry cube.
  std::vector<Rgb> colors;
  std::map<std::uint32_t, std::uint8_t> exact;
  bool uniform = false;
  int bits = 8;  // bits per index: 2 or 4 when the colours fit and fewer bits were asked for

  // Packs R, G and B into one 24-bit key.
  static std::uint32_t Key(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
  void build(const Image& img) {
    for (int y = 0; y < img.height() && !uniform; ++y) {
      const std::uint8_t* s = img.row(y);
      for (int x = 0; x < img.width(); ++x, s += 3) {
        const std::uint32_t k = Key(s);
        if (exact.count(k)) continue;
        // The 257th distinct colour switches to the cube, and the outer loop also stops on
        // uniform.
        if (exact.size() == 256) {
          uniform = true;
          break;
        }
        // The index is taken before insertion, so it equals the position the colour gets in
        // colors.
        exact.emplace(k, std::uint8_t(exact.size()));
        colors.push_back(Rgb{s[0], s[1], s[2]});
      }
    }
    if (!uniform) return;
    exact.clear();
    colors.clear();
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          colors.push_back(Rgb{std::uint8_t(r * 255 / 5), std::uint8_t(g * 255 / 6),
                               std::uint8_t(b * 255 / 5)});
  }
  std::uint8_t index(const std::uint8_t* p) const {
    // exact holds every colour of the image it was built from, so at() finds any pixel of that
    // same image.
    if (!uniform) return exact.at(Key(p));
    // Each channel is rounded to its nearest cube level, and the index follows the build order of
    // red, green, blue; for example, (255, 0, 0) gives levels 5, 0, 0 and index 210.
    const int r = (p[0] * 5 + 127) / 255, g = (p[1] * 6 + 127) / 255, b = (p[2] * 5 + 127) / 255;
    return std::uint8_t((r * 7 + g) * 6 + b);
  }
};

double SrgbToLinear(int v) {
  const double c = v / 255.0;
  // Standard sRGB decoding to linear light.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB to CIE L*a*b* relative to the D65 white, as 8-bit TIFF samples (L scaled to 0..255,
// a and b signed).
void RgbToLab(const std::uint8_t* s, std::uint8_t* d) {
  const double r = SrgbToLinear(s[0]), g = SrgbToLinear(s[1]), b = SrgbToLinear(s[2]);
  // X and Z are divided by the D65 white, so white maps to about 1 on each axis.
  const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  const double fx = f(X), fy = f(Y), fz = f(Z);
  const double L = 116 * fy - 16, A = 500 * (fx - fy), B = 200 * (fy - fz);
  // L, which runs 0..100, is scaled to 0..255, so white gives 255; a and b are clamped to
  // -128..127 and stored as signed bytes.
  d[0] = std::uint8_t(std::clamp(std::lround(L * 255.0 / 100.0), 0L, 255L));
  d[1] = std::uint8_t(std::int8_t(std::clamp(std::lround(A), -128L, 127L)));
  d[2] = std::uint8_t(std::int8_t(std::clamp(std::lround(B), -128L, 127L)));
}

std::uint8_t Clamp8(double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

void PackRow(const Image& img, int y, Layout layout, bool jpegYCbCr, const Palette& pal,
             bool minIsWhite, std::uint8_t* dst) {
  const std::uint8_t* s = img.row(y);
  const int w = img.width();
  switch (layout) {
    case Layout::Bilevel:
      // Bilevel rows are cleared first because bits are only ever set, most significant first.
      std::memset(dst, 0, std::size_t(w + 7) / 8);
      for (int x = 0; x < w; ++x, s += 3) {
        const bool white = Luma(s) >= 128;
        // A bit is set where the pixel's brightness differs from what 0 means, so with
        // min-is-white, dark pixels get 1.
        if (white != minIsWhite) dst[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
      }
      break;
    case Layout::Gray:
      for (int x = 0; x < w; ++x, s += 3) dst[x] = std::uint8_t(Luma(s));
      break;
    case Layout::Palette:
      if (pal.bits == 8) {
        for (int x = 0; x < w; ++x, s += 3) dst[x] = pal.index(s);
        break;
      }
      std::memset(dst, 0, (std::size_t(w) * pal.bits + 7) / 8);
      for (int x = 0; x < w; ++x, s += 3) {
        const int bit = x * pal.bits;
        // Indexes pack high bits first: with 4 bits, x = 0 fills the upper nibble and x = 1 the
        // lower one.
        dst[bit >> 3] |= std::uint8_t(pal.index(s) << (8 - pal.bits - (bit & 7)));
      }
      break;
    case Layout::Cmyk:
      for (int x = 0; x < w; ++x, s += 3, dst += 4) {
        // Black is what the brightest channel lacks, and each ink is scaled to the rest. For
        // example, (200, 100, 50) gives k = 55 and inks 0, 128, 191, and a pure black pixel gives
        // inks 0.
        const int k = 255 - std::max({s[0], s[1], s[2]});
        for (int c = 0; c < 3; ++c)
          dst[c] = k == 255 ? 0 : std::uint8_t(((255 - s[c] - k) * 255 + (255 - k) / 2) / (255 - k));
        dst[3] = std::uint8_t(k);
      }
      break;
    case Layout::YCbCr:
      if (jpegYCbCr) {  // the JPEG codec converts from RGB itself
        std::memcpy(dst, s, std::size_t(w) * 3);
        break;
      }
      for (int x = 0; x < w; ++x, s += 3, dst += 3) {
        const double r = s[0], g = s[1], b = s[2];
        // A full-range conversion with chroma centred on 128, matching the reference black and
        // white that EncodeTiff writes.
        dst[0] = Clamp8(0.299 * r + 0.587 * g + 0.114 * b);
        dst[1] = Clamp8(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
        dst[2] = Clamp8(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
      }
      break;
    case Layout::Lab:
      for (int x = 0; x < w; ++x, s += 3, dst += 3) RgbToLab(s, dst);
      break;
    case Layout::Rgb:
      std::memcpy(dst, s, std::size_t(w) * 3);
      break;
  }
}

Layout ChooseLayout(const IOParams& p, int compression) {
  // The fax and run-length codes hold only 1-bit data, so they force bilevel whatever the
  // photometric.
  if (compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
      compression == COMPRESSION_CCITTFAX4)
    return Layout::Bilevel;
  const bool oneBit = p.samplesPerPixel == 1 && p.bitsPerSample == 1;
  switch (p.tiff.photometric) {
    case TiffPhotometric::MinIsWhite:
    case TiffPhotometric::MinIsBlack: return oneBit ? Layout::Bilevel : Layout::Gray;
    case TiffPhotometric::Palette: return oneBit ? Layout::Bilevel : Layout::Palette;
    case TiffPhotometric::Separated: return Layout::Cmyk;
    case TiffPhotometric::YCbCr: return Layout::YCbCr;
    case TiffPhotometric::CIELab: return Layout::Lab;
    case TiffPhotometric::RGB: break;
  }
  if (oneBit) return Layout::Bilevel;
  if (p.samplesPerPixel == 1) return Layout::Palette;  // 8x1 without a grey photometric
  return Layout::Rgb;
}

bool EncodeTiff(TIFF* tif, const Image& img, std::string& error) {
  const IOParams& p = img.params;
  int compression = ToLibCompression(p.tiff.compression);
  Layout layout = ChooseLayout(p, compression);
  // JPEG needs 8-bit samples and cannot hold colour indexes.
  if (compression == COMPRESSION_JPEG && layout == Layout::Bilevel) layout = Layout::Gray;
  // JPEG with a palette layout falls back to LZW.
  if (compression == COMPRESSION_JPEG && layout == Layout::Palette) compression = COMPRESSION_LZW;
  // Bilevel output is min-is-white unless min-is-black is asked for explicitly.
  const bool minIsWhite = p.tiff.photometric != TiffPhotometric::MinIsBlack;
  const bool jpegYCbCr = compression == COMPRESSION_JPEG && layout == Layout::YCbCr;

  const std::uint32_t w = std::uint32_t(img.width()), h = std::uint32_t(img.height());
  int spp = 3, bps = 8, photometric = PHOTOMETRIC_RGB;
  switch (layout) {
    case Layout::Bilevel:
      spp = 1;
      bps = 1;
      photometric = minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
      break;
    case Layout::Gray: spp = 1; photometric = PHOTOMETRIC_MINISBLACK; break;
    case Layout::Palette: spp = 1; photometric = PHOTOMETRIC_PALETTE; break;
    case Layout::Cmyk: spp = 4; photometric = PHOTOMETRIC_SEPARATED; break;
    case Layout::YCbCr: photometric = PHOTOMETRIC_YCBCR; break;
    case Layout::Lab: photometric = PHOTOMETRIC_CIELAB; break;
    case Layout::Rgb: break;
  }

  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  // TIFFSetField fails for a compression the library does not offer, which ends the write.
  if (!TIFFSetField(tif, TIFFTAG_COMPRESSION, compression)) {
    error = "compression not available";
    return false;
  }
  if (compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(p.tiff.jpegQuality, 1, 100));
    // With the RGB colour mode, the library takes RGB rows and converts them itself.
    if (jpegYCbCr) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (compression == COMPRESSION_CCITTFAX3)
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS,
                 p.tiff.compression == TiffCompression::CcittFax3OneD ? 0 : GROUP3OPT_2DENCODING);
  if (layout == Layout::Cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (layout == Layout::YCbCr && !jpegYCbCr) {
    // PackRow writes full-resolution chroma for every pixel, so subsampling is declared as 1 by 1.
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    float refBW[6] = {0, 255, 128, 255, 128, 255};
    TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, refBW);
  }
  if (layout == Layout::Lab) {
    float white[2] = {0.3127f, 0.3290f};  // D65, the white the conversion is relative to
    TIFFSetField(tif, TIFFTAG_WHITEPOINT, white);
  }
  // A missing resolution is written as 96 per inch.
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(p.dpiX > 0 ? p.dpiX : 96));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(p.dpiY > 0 ? p.dpiY : 96));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

  Palette pal;
  if (layout == Layout::Palette) {
    pal.build(img);
    // Palettes of at most 4 or 16 exact colours drop to 2 or 4 bits when the requested depth is
    // that small, and 2 is tried first.
    for (int fewer : {2, 4})
      if (pal.bits == 8 && p.bitsPerSample <= fewer && !pal.uniform &&
          pal.colors.size() <= (std::size_t(1) << fewer))
        pal.bits = fewer;
    bps = pal.bits;
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    const std::size_t entries = std::size_t(1) << bps;
    std::vector<std::uint16_t> r(entries, 0), g(entries, 0), b(entries, 0);
    for (std::size_t i = 0; i < pal.colors.size(); ++i) {
      // Multiplying by 257 spreads 8 bits over the 16-bit colour map, so 255 becomes 65535; unused
      // entries stay 0.
      r[i] = std::uint16_t(pal.colors[i].r * 257);
      g[i] = std::uint16_t(pal.colors[i].g * 257);
      b[i] = std::uint16_t(pal.colors[i].b * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }

  const std::size_t rowBytes = (std::size_t(w) * std::size_t(spp) * std::size_t(bps) + 7) / 8;
  // Strips hold about 64 KiB: a 1000-pixel RGB row of 3000 bytes gives 21 rows, which JPEG rounds
  // up here to 32.
  std::uint32_t rps = std::max<std::uint32_t>(1, std::uint32_t((std::size_t(1) << 16) / rowBytes));
  if (compression == COMPRESSION_JPEG) rps = std::max<std::uint32_t>(16, (rps + 15) / 16 * 16);
  // Fax 4 data goes into one strip holding the whole image.
  if (compression == COMPRESSION_CCITTFAX4 || rps > h) rps = h;
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);

  // One strip buffer is reused, and the last strip may hold fewer rows; it is written with only
  // those bytes.
  std::vector<std::uint8_t> strip(rowBytes * rps);
  for (std::uint32_t y0 = 0, s = 0; y0 < h; y0 += rps, ++s) {
    const std::uint32_t rows = std::min(rps, h - y0);
    for (std::uint32_t r = 0; r < rows; ++r)
      PackRow(img, int(y0 + r), layout, jpegYCbCr, pal, minIsWhite, strip.data() + r * rowBytes);
    if (TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(rows * rowBytes)) < 0) {
      error = "cannot write TIFF strip";
      return false;
    }
  }
  // The directory is written only after every strip.
  if (!TIFFWriteDirectory(tif)) {
    error = "cannot write TIFF directory";
    return false;
  }
  return true;
}

}  // namespace

bool ReadTiff(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  MemoryFile file;
  file.data = data;
  file.size = size;
  TiffHandle handle;
  // Mode "rm" opens for reading without memory mapping.
  handle.tif = OpenMemory(file, "rm");
  if (!handle.tif) {
    error = file.error.empty() ? "not a readable TIFF file" : file.error;
    return false;
  }
  if (!DecodeTiff(handle.tif, size, img, error)) {
    // The library's own message, when there is one, replaces the generic one.
    if (!file.error.empty()) error = file.error;
    img.clearPixels();
    return false;
  }
  return true;
}

bool WriteTiff(const Image& source, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (source.isEmpty()) {
    error = "no image to write";
    return false;
  }
  // TIFF output carries no alpha: transparent areas become white.
  Image blended;
  const Image* img = &source;
  if (source.hasAlpha()) {
    blended = source;
    // Alpha is flattened onto white in a copy, so the caller's image stays unchanged.
    blended.blendAlphaOnto(clWhite);
    img = &blended;
  }
  MemoryFile file;
  file.out = &out;
  TiffHandle handle;
  handle.tif = OpenMemory(file, "wm");
  if (!handle.tif) {
    error = file.error.empty() ? "cannot create TIFF" : file.error;
    return false;
  }
  const bool ok = EncodeTiff(handle.tif, *img, error);
  // Closing flushes the file into out, and errors raised while closing reach file.error, so it is
  // checked afterwards; tif is cleared so the handle does not close twice.
  TIFFClose(handle.tif);
  handle.tif = nullptr;
  if (!ok || !file.error.empty()) {
    if (!file.error.empty()) error = file.error;
    // A failed write leaves out empty.
    out.clear();
    return false;
  }
  return true;
}

}  // namespace bv::codecs
