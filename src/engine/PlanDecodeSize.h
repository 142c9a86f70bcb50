#pragma once

#include "options/OptionsInfo.h"

namespace bv {

// How far a JPEG may be decoded below its size (in the DCT domain, at 1/2, 1/4 or 1/8) for a
// conversion with these advanced options.
struct DecodePlan {
  // The smallest decoded size, upright, that keeps the result as good as a full decode; 0 x 0
  // means the full size is needed.
  int minWidth = 0;
  int minHeight = 0;
  // The image's size at full resolution when the resize step starts; the resize computes its
  // sizes from it after a reduced decode.
  int resizeBaseWidth = 0;
  int resizeBaseHeight = 0;

  bool reduces() const { return minWidth > 0 && minHeight > 0; }
};

// Plans the decode of an upright width x height image. A reduced decode is allowed only when the
// first step that changes the size is the resize and no step before it needs every pixel (a crop
// does; so does sharpening or blurring; a flip or turn does not, a quarter turn only exchanges the
// sides). The decoded image then stays larger than the size the resampler makes (a half-size
// decode by a quarter, the deeper ones twice), so that the resampler still does the final
// filtering; the pixel-replicating filters ("<None>", "Nearest") always get the full image.
DecodePlan PlanDecodeSize(const TOptionsInfo& options, int width, int height);

// True when width x height is what a reduced decode (1/2, 1/4, 1/8, sides rounded up) of a
// fullWidth x fullHeight image gives.
bool IsReducedDecodeOf(int width, int height, int fullWidth, int fullHeight);

}  // namespace bv
