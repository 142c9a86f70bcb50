#pragma once

#include "imaging/Image.h"

namespace bv {

// Mirrors left to right.
void FlipHorizontal(Image& img);
// Mirrors top to bottom.
void FlipVertical(Image& img);
// Quarter turns; false when the turned buffer cannot be allocated (the image is unchanged).
bool Rotate90Clockwise(Image& img);
bool Rotate90CounterClockwise(Image& img);
void Rotate180(Image& img);
// Swaps rows and columns (mirror about the main diagonal).
bool Transpose(Image& img);
// Mirror about the anti-diagonal.
bool Transverse(Image& img);

// The flip/rotate step: mirror left to right, then top to bottom, then turn clockwise.
struct FlipRotateParams {
  bool flipHorizontal = false;
  bool flipVertical = false;
  int rotateDegrees = 0;  // 0, 90, 180 or 270 (-90 and other multiples of 90 are accepted too)
};

// False, with the image unchanged, for an angle that is not a multiple of 90 degrees or when
// the turned buffer cannot be allocated.
bool FlipRotate(Image& img, const FlipRotateParams& params);

}  // namespace bv
