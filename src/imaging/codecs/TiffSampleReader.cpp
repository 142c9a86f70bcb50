/*
 * Decodes 16-bit interleaved TIFF data that is either CMYK ink or grey with an extra sample into
 * an 8-bit RGB image, with an alpha plane for the grey case. Describe reads the current
 * directory's tags into a Layout, which both the entry test and the decoder rely on.
 * ReadTiffSamples reads each strip or tile into one reused buffer and passes each pixel to
 * PutPixel. PutPixel reads samples according to the Layout, so it and Describe must agree on which
 * cases are accepted.
 */
#include "imaging/codecs/TiffSampleReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace bv::codecs {

namespace {

// Describe returns as soon as cmyk or withAlpha is set, so the two are never both true.
struct Layout {
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  // Sets the stride between pixels, spp*2 bytes, even when there are more samples than PutPixel
  // reads.
  std::uint16_t spp = 1;
  bool cmyk = false;
  bool withAlpha = false;
  bool associated = false;  // grey samples stored premultiplied by alpha
};

// Accepts only 16 bits per sample in contiguous order. It returns true for CMYK ink with at least
// four samples, or for min-is-black or min-is-white grey with at least two samples and an
// extra-samples tag. Every other layout yields false.
bool Describe(TIFF* tif, Layout& l) {
  std::uint16_t bps = 0, planar = PLANARCONFIG_CONTIG, inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
  // Photometric has no default here, so a directory without it is refused rather than guessed.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) return false;
  if (bps != 16 || planar != PLANARCONFIG_CONTIG) return false;
  if (l.photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && l.spp >= 4) {
    l.cmyk = true;
    return true;
  }
  std::uint16_t extraCount = 0;
  std::uint16_t* extraKinds = nullptr;
  if ((l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE) &&
      l.spp >= 2 && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) &&
      extraCount >= 1 && extraKinds) {
    l.withAlpha = true;
    // Any first extra-sample kind other than unassociated alpha, unspecified included, is treated
    // as premultiplied.
    l.associated = extraKinds[0] != EXTRASAMPLE_UNASSALPHA;
    return true;
  }
  return false;
}

// Rounds to the nearest 8-bit value: 0 gives 0, 65535 gives 255, and 32768 gives
// (32768*255+32767)/65535 = 128.
std::uint8_t To8(std::uint32_t v) { return std::uint8_t((v * 255 + 32767) / 65535); }

// Converts one pixel of 16-bit samples into RGB and alpha.
void PutPixel(const Layout& l, const std::uint8_t* s, std::uint8_t* rgb, std::uint8_t* alpha) {
  // The copy is zero-filled and capped at five samples, and memcpy lets the source be unaligned.
  std::uint16_t v[5] = {};
  std::memcpy(v, s, sizeof(std::uint16_t) * std::min<std::size_t>(l.spp, 5));
  if (l.cmyk) {
    // Inks are inverted and scaled by the inverted black. For example, cyan 0 with black 32768
    // gives 65535*32767/65535 = 32767, which To8 rounds to 127. CMYK writes no alpha.
    const std::uint64_t k = 65535u - v[3];
    for (int c = 0; c < 3; ++c) rgb[c] = To8(std::uint32_t((65535u - v[c]) * k / 65535u));
    return;
  }
  // Min-is-white is inverted so that 0 always means black.
  std::uint32_t g = l.photometric == PHOTOMETRIC_MINISWHITE ? 65535u - v[0] : v[0];
  const std::uint32_t a = v[1];
  // Premultiplied grey is divided by alpha with rounding and clamped. For example, g 16384 at a
  // 32768 gives (16384*65535+16384)/32768 = 32768. Zero alpha gives black.
  if (l.associated) g = a ? std::min<std::uint32_t>(65535u, (g * 65535u + a / 2) / a) : 0;
  rgb[0] = rgb[1] = rgb[2] = To8(g);
  *alpha = To8(a);
}

}  // namespace

// Applies the same rules as ReadTiffSamples, so a true here rules out its layout error.
bool NeedsTiffSampleReader(TIFF* tif) {
  Layout l;
  return Describe(tif, l);
}

bool ReadTiffSamples(TIFF* tif, std::uint32_t width, std::uint32_t height, Image& img,
                     std::string& error) {
  Layout l;
  if (!Describe(tif, l)) {
    error = "unsupported TIFF layout";
    return false;
  }
  const bool tiled = TIFFIsTiled(tif);
  // One strip's or tile's decoded size fixes the buffer used for the whole image.
  const tmsize_t chunkBytes = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  std::uint32_t chunkW = width, chunkH = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &chunkW);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &chunkH);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &chunkH);
    // Clamped to the height so a missing or oversized value still gives a single strip.
    chunkH = std::min(chunkH, height);
  }
  const std::size_t pixelBytes = std::size_t(l.spp) * 2;
  // Ensures chunkW*chunkH pixels fit the buffer, so every row offset used below stays inside it.
  // The product is computed in 64 bits.
  if (chunkBytes <= 0 || chunkW == 0 || chunkH == 0 ||
      std::uint64_t(chunkW) * chunkH * pixelBytes > std::uint64_t(chunkBytes)) {
    error = "invalid TIFF strip or tile size";
    return false;
  }
  std::vector<std::uint8_t> chunk;
  try {
    chunk.resize(std::size_t(chunkBytes));
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  if (!img.allocate(int(width), int(height), l.withAlpha)) {
    error = "out of memory";
    return false;
  }
  // Scratch target when the image has no alpha, so PutPixel always has somewhere to write.
  std::uint8_t opaque = 255;
  for (std::uint32_t y0 = 0; y0 < height; y0 += chunkH) {
    for (std::uint32_t x0 = 0; x0 < width; x0 += chunkW) {
      // Strips are found by row alone; tiles by x0 and y0, sample 0.
      const tmsize_t got =
          tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, 0), chunk.data(),
                                      chunkBytes)
                : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, 0), chunk.data(),
                                       chunkBytes);
      // Only an error stops decoding, and partial pixels are cleared. A short read is not
      // rejected.
      if (got < 0) {
        img.clearPixels();
        error = "cannot decode TIFF data";
        return false;
      }
      // Edge chunks are clipped; for example, height 100 with 64-row strips gives 64 rows, then
      // 36.
      const std::uint32_t rows = std::min(chunkH, height - y0);
      const std::uint32_t cols = std::min(chunkW, width - x0);
      for (std::uint32_t r = 0; r < rows; ++r) {
        // Source rows are chunkW pixels apart: the tile width for tiles, the image width for
        // strips.
        const std::uint8_t* s = chunk.data() + std::size_t(r) * chunkW * pixelBytes;
        std::uint8_t* d = img.row(int(y0 + r)) + std::size_t(x0) * 3;
        std::uint8_t* a = l.withAlpha ? img.alphaRow(int(y0 + r)) + x0 : &opaque;
        for (std::uint32_t c = 0; c < cols; ++c, s += pixelBytes, d += 3)
          PutPixel(l, s, d, l.withAlpha ? a + c : &opaque);
      }
    }
  }
  return true;
}

}  // namespace bv::codecs
