#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Image.h"

namespace bv {

// Layer compositing shared by the watermark and the text stamp (and their design previews). A
// layer is an Image with an alpha plane; layers are drawn onto the working image with an opacity.

struct BoxPosition {
  int x = 0;
  int y = 0;
};

// The top-left corner of a boxWidth x boxHeight box on an imageWidth x imageHeight image at one
// of the seven positions (0 Top-Left, 1 Top-Center, 2 Top-Right, 3 Center, 4 Bottom-Left,
// 5 Bottom-Center, 6 Bottom-Right), halves truncated toward zero, then moved by the offsets (a
// positive offset always moves right and down). Any other position is placed as Top-Left.
BoxPosition PlaceBox(int position, int imageWidth, int imageHeight, int boxWidth, int boxHeight,
                     int offsetX, int offsetY);

// Makes every pixel equal to `key` fully transparent (an opaque alpha plane is added first when
// the layer has none).
void KeyColorToTransparent(Image& layer, Rgb key);

// Makes everything outside the rectangle (0, 0)-(width, height) fully transparent; with `round`,
// also the outside of corners rounded by a 5 x 5-pixel corner ellipse.
void ClipLayer(Image& layer, int width, int height, bool round);

// Adds a soft shadow under the layer's visible pixels, within the layer's size: the silhouette
// (alpha) blurred by `radius`, moved by (offsetX, offsetY), in `color` at full strength. The blur
// is Gaussian-like and reaches floor(2.5 x radius) pixels out; shadow outside the layer is lost.
void AddLayerShadow(Image& layer, Rgb color, int offsetX, int offsetY, int radius);

// x * y / 255 for two 0..255 values, rounded: one coverage or alpha scaled by another.
inline int ScaleAlpha(int x, int y) {
  const int t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// The shadow coverage (0..255) along one line of `count` pixels of an opaque run [from, to),
// blurred as AddLayerShadow blurs: a rectangle's shadow is the product (ScaleAlpha) of its column
// and row profiles.
std::vector<std::uint8_t> ShadowProfile(int count, int from, int to, int radius);

// Blends a layer onto the image with its top-left corner at (x, y) and an overall opacity of
// 0..255; parts outside the image are cut off and the image keeps its size. When the image has
// an alpha plane of its own, the layer is merged into it.
void BlendLayer(Image& image, const Image& layer, int x, int y, int opacity);

}  // namespace bv
