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

}  // namespace bv
