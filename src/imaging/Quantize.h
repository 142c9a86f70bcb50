#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Image.h"

namespace bv {

struct Palette {
  std::vector<Rgb> colors;
};

// Builds a palette of at most maxColors entries (1..4096). An image with no more distinct
// colours than that gets exactly its own colours; otherwise a median cut of the colour
// histogram picks representative colours. Alpha is ignored.
Palette BuildPalette(const Image& img, int maxColors);

// The two-entry palette {black, white}.
Palette BlackWhitePalette();

// Maps every pixel to the index of its nearest palette colour (squared RGB distance), in row
// order. With dither, Floyd-Steinberg error diffusion is applied. The palette must hold
// 1..256 colours.
void MapToPalette(const Image& img, const Palette& palette, std::vector<std::uint8_t>& indices,
                  bool dither = false);

// Black and white by a luminance threshold: index 1 (white) when the luminance is >= 128.
void MapToBlackWhite(const Image& img, std::vector<std::uint8_t>& indices);

// Reduces the image in place to at most maxColors colours (1..4096); alpha is left alone. Its
// memory is taken before the first pixel changes, so std::bad_alloc leaves the image as it was.
void QuantizeImage(Image& img, int maxColors, bool dither = false);

// Index of the palette colour nearest to c (squared RGB distance; the first of equals).
int NearestPaletteIndex(const Palette& palette, Rgb c);

}  // namespace bv
