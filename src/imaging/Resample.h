#pragma once

#include "imaging/Image.h"

namespace bv {

// The resampling kernels of the resize step, in the order of the options dialog's filter list.
enum class ResampleFilter {
  None = 0,  // plain pixel replication
  Bell,
  Bicubic,
  Bilinear,
  BSpline,
  FastLinear,
  Hermite,
  Lanczos3,
  Linear,
  Mitchell,
  Nearest,
  Triangle,
};

// Replaces the image by a resampled copy of exactly width x height pixels (alpha resampled
// premultiplied). False, with the image unchanged, when the size is invalid or memory runs out.
bool Resample(Image& image, int width, int height, ResampleFilter filter);

// Writes a resampled copy of `source` into `target` (its pixels and alpha; its parameters stay
// as they are), leaving the source alone: for previews that keep the original. False, with
// `target` unchanged, when the size is invalid or memory runs out.
bool ResampleTo(const Image& source, Image& target, int width, int height, ResampleFilter filter);

}  // namespace bv
