#include "engine/PlanDecodeSize.h"

#include <cstdint>
#include <utility>

#include "engine/GeometrySteps.h"

namespace bv {

namespace {

// How many times larger than the resampled size the decoded image stays.
constexpr std::int64_t kHeadroom = 2;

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
  const std::int64_t minW = plan.width * kHeadroom, minH = plan.height * kHeadroom;
  // Not worth it (or an enlargement): the decoder could not go below the full size anyway.
  if (minW * 2 > baseW || minH * 2 > baseH) return {};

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
