#include "imaging/ColorDepth.h"

#include <cstdint>
#include <new>

#include "imaging/Quantize.h"

namespace bv {

namespace {

constexpr int kTrueColor = 167;
constexpr int kMaxQuantizedColors = 1024;

// The 8 x 8 ordered-dither index matrix: each 2 x 2 step spreads its thresholds as far apart as
// possible, so every level of grey becomes an even pattern.
constexpr std::uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// log2(n) for the palette sizes 2, 4, ..., 256; 0 for anything else.
int PaletteBits(int n) {
  for (int bits = 1; bits <= 8; ++bits)
    if (n == 1 << bits) return bits;
  return 0;
}

void SetWriterLayout(IOParams& w, int colors, OutputFormat format) {
  if (format == OutputFormat::JPEG || format == OutputFormat::JP2) return;
  const bool tiff = format == OutputFormat::TIFF;
  if (colors == kTrueColor) {
    w.bitsPerSample = 8;
    w.samplesPerPixel = 3;
    // A TIFF source's grey, palette or CMYK interpretation cannot carry 8 x 3 RGB samples.
    const TiffPhotometric ph = w.tiff.photometric;
    if (tiff && (ph == TiffPhotometric::Palette || ph == TiffPhotometric::MinIsBlack ||
                 ph == TiffPhotometric::MinIsWhite || ph == TiffPhotometric::Separated))
      w.tiff.photometric = TiffPhotometric::RGB;
    return;
  }
  const int bits = PaletteBits(colors);
  if (bits == 0) return;
  w.samplesPerPixel = 1;
  w.bitsPerSample = format == OutputFormat::PNG ? 8 : bits;
  // The TIFF writer reads one sample as grey under a grey interpretation; a palette is asked.
  if (tiff) w.tiff.photometric = TiffPhotometric::Palette;
}

}  // namespace

void SetResolution(Image& img, const ResolutionParams& params) {
  if (params.dpiX <= 0 || params.dpiY <= 0) return;
  img.params.dpiX = params.dpiX;
  img.params.dpiY = params.dpiY;
}

bool SetColorDepth(Image& img, const ColorDepthParams& params) {
  const int n = params.colors;
  if (!img.isEmpty() && n != kTrueColor) {
    if (n == 2) {
      DitherBlackWhite(img);
    } else if (n >= 3 && n <= kMaxQuantizedColors) {
      // The quantiser ignores alpha and takes all its memory before it changes a pixel, so
      // dropping the alpha plane after it is the same as before it, and a failure changes
      // nothing.
      try {
        QuantizeImage(img, n);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
  }
  img.removeAlpha();
  SetWriterLayout(img.params, n, params.format);
  return true;
}

void DitherBlackWhite(Image& img) {
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    const std::uint8_t* levels = kBayer8[y & 7];
    for (int x = 0; x < w; ++x, p += 3) {
      // Rec. 601 luminance in fixed point (weights sum to 1024), the writers' black-and-white
      // measure; the thresholds 2, 6, ..., 254 split 0..255 into 64 even steps.
      const int luma = (p[0] * 306 + p[1] * 601 + p[2] * 117) >> 10;
      const std::uint8_t v = luma >= 4 * levels[x & 7] + 2 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
    }
  }
}

}  // namespace bv
