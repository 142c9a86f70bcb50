#pragma once

// The resampling kernels and the per-axis weight tables built from them. Private to the
// resampler; the tests reach the tables only through Resample's results.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Resample.h"

namespace bv::resample {

// Weights are fixed-point numbers with this many fraction bits; every output's weights add up to
// exactly 1 << kWeightBits, so a flat image stays flat to the last bit.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// How a filter maps output positions onto the source.
enum class KernelKind {
  Index,    // picks one source pixel per output pixel, no arithmetic on the pixels
  Weighted  // a weighted sum of source pixels through the fixed-point tables
};

struct KernelInfo {
  KernelKind kind = KernelKind::Weighted;
  // Half-width of the kernel in source pixels at unit scale.
  double support = 1;
  // Widened by the scale factor when shrinking, so every source pixel contributes (no aliasing).
  bool widen = true;
  // Samples the first and last source pixel at the first and last output pixel instead of
  // aligning pixel centres.
  bool cornerAligned = false;
  // Filters linear-light values (sRGB decoded before and encoded after).
  bool linearLight = false;
  double (*weight)(double x) = nullptr;
};

const KernelInfo& KernelFor(ResampleFilter filter);

// The weights of one axis, from `srcSize` source pixels to `dstSize` output pixels: output i is
// the sum over k < taps of weights[i * taps + k] times source pixel start[i] + k. Every window
// lies within the source except when the source is shorter than `taps`; positions past the end
// carry weight 0. For index kernels `taps` is 1 and every weight is one.
struct AxisPlan {
  int srcSize = 0;
  int dstSize = 0;
  ResampleFilter filter = ResampleFilter::Lanczos3;
  int taps = 0;
  std::vector<std::int32_t> start;
  std::vector<std::int16_t> weights;
  // The same weights with the taps padded with zeros to a multiple of four, for loops that take
  // four taps at a time.
  int taps4 = 0;
  std::vector<std::int16_t> weights4;
  // Output i is exactly source pixel i.
  bool identity = false;
};

// Builds the plan of one axis; throws std::bad_alloc when memory runs out. Sizes are at most
// ImageLimits::kMaxSide.
std::shared_ptr<const AxisPlan> MakeAxisPlan(int srcSize, int dstSize, ResampleFilter filter);

// The same plan from a small per-thread cache: a batch of same-sized photos builds its tables once.
std::shared_ptr<const AxisPlan> CachedAxisPlan(int srcSize, int dstSize, ResampleFilter filter);

}  // namespace bv::resample
