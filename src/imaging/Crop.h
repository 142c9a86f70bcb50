#pragma once

#include "imaging/Image.h"

namespace bv {

// How the crop rectangle is found: a size in pixels, a paper size or an aspect ratio.
enum class CropMethod { Pixels = 0, PaperSize = 1, AspectRatio = 2 };

struct CropParams {
  CropMethod method = CropMethod::Pixels;
  // Pixels: the size, and the upper left corner when useXY is on (else the crop is centred).
  int width = 640;
  int height = 480;
  bool useXY = false;
  int x = 0;
  int y = 0;
  // Paper size or aspect ratio: the two sides (a text that is not a number is 0 here).
  double sideA = 4;
  double sideB = 3;
  bool centimetres = false;  // paper size given in cm rather than inches
  // Exchange the two values when they do not match the image's long side.
  bool switchWH = true;
};

struct CropRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // A paper-size crop sets the resolution to this many dots per inch; 0 leaves it alone.
  int dpi = 0;
};

// The crop rectangle on an imageWidth x imageHeight image. A width or height <= 0 means no crop.
// With an explicit corner the rectangle may reach past the image; Crop keeps what is inside.
CropRect ComputeCropRect(int imageWidth, int imageHeight, const CropParams& params);

// Crops to the computed rectangle (and sets the paper-size resolution). A rectangle of zero size
// is skipped; false, with the image unchanged, when the rectangle lies wholly outside the image.
bool Crop(Image& image, const CropParams& params);

// Keeps the part of the w x h rectangle at (x, y) that lies inside the image; false, with the
// image unchanged, when nothing of it does.
bool CropToRect(Image& image, int x, int y, int w, int h);

}  // namespace bv
