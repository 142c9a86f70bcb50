#pragma once

#include <cstdint>

#include "imaging/Image.h"
#include "imaging/Resample.h"

namespace bv {

// The four ways the resize step finds the new size.
enum class ResizeMode {
  Pixels,      // fit a width x height box (or exactly that size without preserving the aspect)
  SmartCrop,   // cover width x height, then cut the overhang: exactly that size
  Percentage,  // a percentage of the image's size
  OneSide,     // one side to a length, the other in proportion
};

// Which side the one-side mode sets.
enum class ResizeSide { Width = 0, Height = 1, Long = 2, Short = 3 };

struct ResizeParams {
  ResizeMode mode = ResizeMode::Pixels;
  int width = 0;  // Pixels, SmartCrop
  int height = 0;
  bool preserveAspect = true;  // Pixels
  bool onlyShrink = false;     // Pixels: leave images smaller in both directions at their size
  bool switchWH = false;       // Pixels, SmartCrop: match the box's long side to the image's
  int percentage = 0;          // Percentage, in thousandths of a percent (50% is 50000)
  int side = 0;                // OneSide: a ResizeSide value; any other leaves the image alone
  int sideLength = 0;          // OneSide
  ResampleFilter filter = ResampleFilter::Lanczos3;
};

// What a resize does to an image of a given size: resample to width x height, then (smart
// cropping) cut to cutWidth x cutHeight around the centre. Sizes are 64-bit: a request beyond
// the image limits fails when applied instead of wrapping around.
struct ResizePlan {
  bool resample = false;  // false: the image is left as it is
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool cut = false;
  std::int64_t cutWidth = 0;
  std::int64_t cutHeight = 0;
};

ResizePlan PlanResize(int imageWidth, int imageHeight, const ResizeParams& params);

// Carries out a plan. False, with the image unchanged, when a size is invalid or the resampler
// fails.
bool ApplyResizePlan(Image& image, const ResizePlan& plan, ResampleFilter filter);

// The cut of a plan (smart cropping), on an image already resampled to the plan's size.
bool CutToPlan(Image& image, const ResizePlan& plan);

// PlanResize for the image's own size, then ApplyResizePlan.
bool Resize(Image& image, const ResizeParams& params);

}  // namespace bv
