#pragma once

#include <string>

#include "imaging/Image.h"
#include "imaging/Overlay.h"

namespace bv {

// How the watermark is stamped: position (0..6, see PlaceBox) and offsets, a 1-pixel soft
// shadow, whether its background is kept, rounded corners (with the background only) and an
// opacity of 0..255.
struct WatermarkParams {
  int position = 6;
  int offsetX = 0;
  int offsetY = 0;
  bool shadow = false;
  bool background = true;
  bool round = false;
  int opacity = 255;
};

// The key colour that marks the transparent part of a watermark layer kept with its background.
constexpr Rgb kWatermarkKey{1, 11, 111};

// Reads the watermark file as a source image is read (JPEG and TIFF turned upright, a ".psd"
// name through the PSD loader) but keeping the alpha plane of any format. The watermark is never
// scaled. False, with `watermark` empty, when the file cannot be read.
bool LoadWatermark(const std::string& path, Image& watermark, std::string* error = nullptr);

// The top-left corner of the watermark's box, which is 3 pixels wider and higher with a shadow.
BoxPosition PlaceWatermark(int imageWidth, int imageHeight, int watermarkWidth, int watermarkHeight,
                           const WatermarkParams& params);

// The layer drawn for a watermark: the watermark with its own alpha when it has one; otherwise
// its pixels with those of the key colour made transparent (the bottom-right pixel's colour, or
// kWatermarkKey when the background is kept), rounded 5 x 5 corners when the background is kept
// and round is asked; then the shadow margin and shadow. False when memory runs out.
bool BuildWatermarkLayer(const Image& watermark, const WatermarkParams& params, Image& layer);

// Stamps the watermark onto the image at its place with its opacity; the image keeps its size
// and, when it has an alpha plane, takes the watermark into it. False when memory runs out (the
// image is then unchanged).
bool StampWatermark(Image& image, const Image& watermark, const WatermarkParams& params);

}  // namespace bv
