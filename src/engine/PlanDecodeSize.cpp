#include "engine/PlanDecodeSize.h"

#include <cstdint>
#include <utility>

#include "engine/GeometrySteps.h"

namespace bv {

namespace {

// How many times larger than the resampled size the decoded image stays, in hundredths. A
// reduced decode averages blocks much like a box filter, so it needs room for the resampler to
// do the filtering: on camera photos fitted to 1600 x 1200, a half-size decode kept 1.75 times
// the target has a worst SSIM of 0.997 against a full decode resized with Lanczos 3 (1.25 times
// fell to 0.986 on grainy pictures); the quarter and eighth sizes keep only 2 x 2 and 1 x 1
// coefficients per block and need twice the size.
constexpr std::int64_t kHalfHeadroom = 175;
constexpr std::int64_t kDeepHeadroom = 200;

std::int64_t Scaled(std::int64_t v, std::int64_t hundredths) {
  return (v * hundredths + 99) / 100;
}

bool QuarterTurn(const TOptionsInfo& o) {
  if (!o.UseRotate || !o.Rotate || o.RotateIndex % 90 != 0) return false;
  return ((o.RotateIndex / 90) % 2) != 0;
}

}  // namespace

DecodePlan PlanDecodeSize(const TOptionsInfo& o, int width, int height) {
  if (!o.UseResize || width <= 0 || height <= 0) return {};
  if (o.UseCrop) return {};
  if (o.UseEffects && o.Sharpen != 0) return {};
  const ResizeParams params = ResizeParamsFrom(o);
  if (params.filter == ResampleFilter::None || params.filter == ResampleFilter::Nearest) return {};

  const bool turned = QuarterTurn(o);
  const int baseW = turned ? height : width, baseH = turned ? width : height;
  const ResizePlan plan = PlanResize(baseW, baseH, params);
  if (!plan.resample || plan.width <= 0 || plan.height <= 0) return {};
  std::int64_t minW = Scaled(plan.width, kDeepHeadroom), minH = Scaled(plan.height, kDeepHeadroom);
  const std::int64_t halfW = (baseW + 1) / 2, halfH = (baseH + 1) / 2;
  if ((baseW + 3) / 4 < minW || (baseH + 3) / 4 < minH) {
    // No deeper reduction: the half size, when it keeps its headroom.
    if (halfW < Scaled(plan.width, kHalfHeadroom) || halfH < Scaled(plan.height, kHalfHeadroom))
      return {};
    minW = halfW;
    minH = halfH;
  }

  DecodePlan d;
  d.minWidth = int(turned ? minH : minW);
  d.minHeight = int(turned ? minW : minH);
  d.resizeBaseWidth = baseW;
  d.resizeBaseHeight = baseH;
  return d;
}

bool IsReducedDecodeOf(int width, int height, int fullWidth, int fullHeight) {
  for (int denom : {2, 4, 8}) {
    if (width == (fullWidth + denom - 1) / denom && height == (fullHeight + denom - 1) / denom)
      return true;
  }
  return false;
}

}  // namespace bv
