#pragma once

#include "imaging/Image.h"

namespace bv {

// The resolution the writer stores with the image, in dots per inch.
struct ResolutionParams {
  int dpiX = 0;
  int dpiY = 0;
};

// Sets the image's resolution; nothing changes unless both values are above zero.
void SetResolution(Image& img, const ResolutionParams& params);

// The colour depth of a conversion's last step. `colors` 167 stands for 16.7 million (24-bit).
struct ColorDepthParams {
  int colors = 167;
  OutputFormat format = OutputFormat::JPEG;  // the format the image will be written in
};

// Drops the alpha plane without blending (transparent pixels keep their stored colour), then:
// 167 keeps the 24-bit pixels; 2 makes them black and white by ordered dithering; 3..1024
// reduce them to at most that many colours without dithering (the image's own colours when it
// has no more); other values leave them as they are. Then, except for JPEG and JPEG 2000 output,
// sets the writer's layout: 8 bits x 3 samples for 167, a palette of log2(colors) bits for 2, 4,
// ..., 256 colours (8 bits for PNG). False, with the image unchanged, when memory runs out.
bool SetColorDepth(Image& img, const ColorDepthParams& params);

// Black and white by an 8 x 8 ordered dither of the luminance: every pixel becomes black or
// white, in a pattern whose share of white follows the luminance.
void DitherBlackWhite(Image& img);

}  // namespace bv
