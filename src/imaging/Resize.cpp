#include "imaging/Resize.h"

#include <algorithm>
#include <utility>

#include "imaging/Canvas.h"
#include "imaging/Rounding.h"

namespace bv {

namespace {

using i64 = std::int64_t;

// The smallest size the pixel, percentage and smart-cropping modes resample to.
constexpr i64 kMinSide = 5;
// The smallest canvas the smart-cropping cut makes (that of a canvas that does not expand).
constexpr i64 kMinCanvas = 3;

ResizePlan InPixels(i64 W, i64 H, i64 w, i64 h, bool preserve, bool onlyShrink, bool switchWH) {
  if (switchWH && ((W >= H && h > w) || (W < H && h <= w))) std::swap(w, h);
  W = std::max<i64>(W, 2);
  H = std::max<i64>(H, 2);
  i64 nw = w, nh = h;
  if (preserve) {
    if (w * H > h * W) {  // w / W > h / H: the height limits
      nw = DivRoundToEven(W * h, H);
      nh = h;
    } else {
      nw = w;
      nh = DivRoundToEven(H * w, W);
    }
  }
  if (onlyShrink && W < nw && H < nh) {
    // Smaller in both directions: kept at its size, still passed through the resampler.
    nw = W;
    nh = H;
  }
  return {true, std::max(nw, kMinSide), std::max(nh, kMinSide)};
}

ResizePlan SmartCrop(i64 W, i64 H, i64 w, i64 h, bool switchWH) {
  if (switchWH && ((W >= H && w < h) || (W < H && w >= h))) std::swap(w, h);
  W = std::max<i64>(W, 2);
  H = std::max<i64>(H, 2);
  i64 nw, nh;
  if (w * H >= h * W) {  // w / W >= h / H: cover the width, the height overhangs
    nw = w;
    nh = DivRoundToEven(H * w, W);
  } else {
    nw = DivRoundToEven(W * h, H);
    nh = h;
  }
  ResizePlan plan{true, std::max(nw, kMinSide), std::max(nh, kMinSide)};
  if (plan.width != w || plan.height != h) {
    plan.cut = true;
    plan.cutWidth = std::max(w, kMinCanvas);
    plan.cutHeight = std::max(h, kMinCanvas);
  }
  return plan;
}

ResizePlan OneSide(i64 W, i64 H, int side, i64 s) {
  const bool byWidth = side == int(ResizeSide::Width) ||
                       (side == int(ResizeSide::Long) && W >= H) ||
                       (side == int(ResizeSide::Short) && W <= H);
  const bool byHeight = side == int(ResizeSide::Height) ||
                        (side == int(ResizeSide::Long) && W < H) ||
                        (side == int(ResizeSide::Short) && W > H);
  if (byWidth) return {true, s, DivRoundToEven(H * s, W)};
  if (byHeight) return {true, DivRoundToEven(W * s, H), s};
  return {};
}

bool ValidSide(i64 v) {
  return v > 0 && v <= ImageLimits::kMaxSide;
}

}  // namespace

ResizePlan PlanResize(int imageWidth, int imageHeight, const ResizeParams& p) {
  if (imageWidth <= 0 || imageHeight <= 0) return {};
  const i64 W = imageWidth, H = imageHeight;
  switch (p.mode) {
    case ResizeMode::SmartCrop: return SmartCrop(W, H, p.width, p.height, p.switchWH);
    case ResizeMode::Pixels:
      return InPixels(W, H, p.width, p.height, p.preserveAspect, p.onlyShrink, p.switchWH);
    case ResizeMode::Percentage: {
      const i64 w = DivRoundToEven(W * p.percentage, 100000);
      const i64 h = DivRoundToEven(H * p.percentage, 100000);
      return InPixels(W, H, w, h, true, false, false);
    }
    case ResizeMode::OneSide: return OneSide(W, H, p.side, p.sideLength);
  }
  return {};
}

bool ApplyResizePlan(Image& image, const ResizePlan& plan, ResampleFilter filter) {
  if (!plan.resample) return true;
  if (image.isEmpty() || !ValidSide(plan.width) || !ValidSide(plan.height)) return false;
  // The cut never exceeds the resampled size, so it can be made in place and cannot fail once
  // the resampler has succeeded: the image is either fully resized or untouched.
  if (plan.cut && (plan.cutWidth > plan.width || plan.cutHeight > plan.height ||
                   plan.cutWidth <= 0 || plan.cutHeight <= 0))
    return false;
  if (!Resample(image, int(plan.width), int(plan.height), filter)) return false;
  return CutToPlan(image, plan);
}

bool CutToPlan(Image& image, const ResizePlan& plan) {
  if (!plan.cut) return true;
  return image.cropInPlace(int(-CentredOffset(plan.cutWidth, plan.width)),
                           int(-CentredOffset(plan.cutHeight, plan.height)), int(plan.cutWidth),
                           int(plan.cutHeight));
}

bool Resize(Image& image, const ResizeParams& params) {
  return ApplyResizePlan(image, PlanResize(image.width(), image.height(), params), params.filter);
}

}  // namespace bv
