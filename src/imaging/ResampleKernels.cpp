#include "imaging/ResampleKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace bv::resample {

namespace {

double Tent(double x) {
  x = std::abs(x);
  return x < 1 ? 1 - x : 0;
}

double Hermite(double x) {
  x = std::abs(x);
  return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

double Bell(double x) {
  x = std::abs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0;
}

double CubicBSpline(double x) {
  x = std::abs(x);
  if (x < 1) return (0.5 * x - 1) * x * x + 2.0 / 3.0;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}

// The two-parameter cubic family; B = C = 1/3 is Mitchell-Netravali.
double Cubic(double x, double b, double c) {
  x = std::abs(x);
  if (x < 1)
    return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2)
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
            (8 * b + 24 * c)) /
           6;
  return 0;
}

double Mitchell(double x) {
  return Cubic(x, 1.0 / 3.0, 1.0 / 3.0);
}

// Cubic convolution with a = -0.5 (B = 0, C = 0.5): interpolating and sharp.
double CatmullRom(double x) {
  return Cubic(x, 0, 0.5);
}

double Sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double Lanczos3(double x) {
  x = std::abs(x);
  return x < 3 ? Sinc(x) * Sinc(x / 3) : 0;
}

// One entry per filter, in the order of the enum. Each is a distinct kernel: they differ in
// shape, support, widening when shrinking, or the values they filter.
const std::array<KernelInfo, 12> kKernels = {{
    // None: plain pixel replication by index, source pixel floor(i * src / dst) (top-left
    // aligned); no pixel is ever mixed with another.
    {KernelKind::Index, 0, false, false, false, nullptr},
    // Bell: the quadratic B-spline, support 1.5, widened; soft, no ringing.
    {KernelKind::Weighted, 1.5, true, false, false, Bell},
    // Bicubic: cubic convolution with a = -0.5 (Catmull-Rom), support 2, widened; interpolating,
    // sharper than Mitchell with slight ringing.
    {KernelKind::Weighted, 2, true, false, false, CatmullRom},
    // Bilinear: the tent of support 1, not widened: classic linear interpolation between the
    // two nearest source pixels of each axis at any scale (aliases when shrinking by more than 2).
    {KernelKind::Weighted, 1, false, false, false, Tent},
    // BSpline: the cubic B-spline, support 2, widened; the smoothest, blurs even at unit scale.
    {KernelKind::Weighted, 2, true, false, false, CubicBSpline},
    // FastLinear: 2-tap linear interpolation on the corner-aligned grid (the first and last
    // pixels map onto each other), never widened: the cheapest smooth kernel, for previews.
    {KernelKind::Weighted, 1, false, true, false, Tent},
    // Hermite: the cubic Hermite step 2|x|^3 - 3x^2 + 1, support 1, widened; smoother than the
    // tent, no ringing.
    {KernelKind::Weighted, 1, true, false, false, Hermite},
    // Lanczos3: windowed sinc of three lobes, support 3, widened; the sharpest without aliasing.
    {KernelKind::Weighted, 3, true, false, false, Lanczos3},
    // Linear: the tent of support 1, widened, applied to linear-light values, so fine bright
    // detail keeps its brightness when shrinking.
    {KernelKind::Weighted, 1, true, false, true, Tent},
    // Mitchell: the Mitchell-Netravali cubic (B = C = 1/3), support 2, widened; the balance of
    // blur and ringing.
    {KernelKind::Weighted, 2, true, false, false, Mitchell},
    // Nearest: centre-aligned nearest neighbour, source pixel floor((i + 0.5) * src / dst), the
    // box of support 0.5 not widened; no pixel is ever mixed with another.
    {KernelKind::Index, 0.5, false, false, false, nullptr},
    // Triangle: the tent of support 1 widened by the scale, so shrinking averages every source
    // pixel under the output pixel's footprint.
    {KernelKind::Weighted, 1, true, false, false, Tent},
}};

void MakeIndexPlan(AxisPlan& plan, bool centred) {
  const std::int64_t n = plan.srcSize, m = plan.dstSize;
  plan.taps = 1;
  plan.start.resize(std::size_t(m));
  plan.weights.assign(std::size_t(m), std::int16_t(kWeightOne));
  for (std::int64_t i = 0; i < m; ++i) {
    const std::int64_t j = centred ? (2 * i + 1) * n / (2 * m) : i * n / m;
    plan.start[std::size_t(i)] = std::int32_t(std::min(j, n - 1));
  }
}

struct Span {
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::size_t offset = 0;  // into the scratch weights
};

}  // namespace

const KernelInfo& KernelFor(ResampleFilter filter) {
  const auto i = std::size_t(filter);
  // Any other value selects the fast linear kernel.
  return i < kKernels.size() ? kKernels[i] : kKernels[std::size_t(ResampleFilter::FastLinear)];
}

std::shared_ptr<const AxisPlan> MakeAxisPlan(int srcSize, int dstSize, ResampleFilter filter) {
  auto plan = std::make_shared<AxisPlan>();
  plan->srcSize = srcSize;
  plan->dstSize = dstSize;
  plan->filter = filter;
  const KernelInfo& kernel = KernelFor(filter);
  if (kernel.kind == KernelKind::Index) {
    MakeIndexPlan(*plan, kernel.support > 0);
    plan->identity = srcSize == dstSize;
  } else {
    const int n = srcSize, m = dstSize;
    const double scale = double(n) / double(m);
    const double stretch = kernel.widen && scale > 1 ? scale : 1;
    const double support = kernel.support * stretch;

    // Quantised weights of every output, trimmed of zeros at both ends.
    std::vector<Span> spans(static_cast<std::size_t>(m));
    std::vector<std::int16_t> scratch;
    scratch.reserve(std::size_t(m) * std::size_t(std::ceil(2 * support) + 2));
    std::vector<double> w;
    int taps = 1;
    for (int i = 0; i < m; ++i) {
      // The output position in source pixel coordinates (pixel j is centred on j).
      double centre;
      if (kernel.cornerAligned)
        centre = m > 1 ? double(i) * double(n - 1) / double(m - 1) : double(n - 1) / 2;
      else
        centre = (i + 0.5) * scale - 0.5;
      const int lo = std::max(0, int(std::ceil(centre - support)));
      const int hi = std::min(n - 1, int(std::floor(centre + support)));
      w.clear();
      double sum = 0;
      for (int j = lo; j <= hi; ++j) {
        const double v = kernel.weight((j - centre) / stretch);
        w.push_back(v);
        sum += v;
      }
      Span& s = spans[std::size_t(i)];
      s.offset = scratch.size();
      if (w.empty() || !(sum > 1e-9)) {
        // Nothing of the kernel falls inside the source: take the nearest pixel.
        s.first = std::clamp(int(std::lround(centre)), 0, n - 1);
        s.count = 1;
        scratch.push_back(std::int16_t(kWeightOne));
        continue;
      }
      // Quantise the running sum, so the weights add up to exactly one and rounding errors do
      // not pile up (this matters when thousands of tiny weights share one output).
      double running = 0;
      long previous = 0;
      int first = -1, last = -1;
      const std::size_t base = scratch.size();
      for (std::size_t k = 0; k < w.size(); ++k) {
        running += w[k] / sum;
        const long now = k + 1 == w.size() ? kWeightOne : std::lround(running * kWeightOne);
        const long q = now - previous;
        previous = now;
        scratch.push_back(std::int16_t(q));
        if (q != 0) {
          if (first < 0) first = int(k);
          last = int(k);
        }
      }
      s.first = lo + first;
      s.count = last - first + 1;
      // Move the trimmed weights to the front of this output's block.
      std::copy(scratch.begin() + std::ptrdiff_t(base + std::size_t(first)),
                scratch.begin() + std::ptrdiff_t(base + std::size_t(last) + 1),
                scratch.begin() + std::ptrdiff_t(base));
      scratch.resize(base + std::size_t(s.count));
      taps = std::max(taps, s.count);
    }

    plan->taps = taps;
    plan->start.resize(std::size_t(m));
    plan->weights.assign(std::size_t(m) * std::size_t(taps), 0);
    bool identity = n == m && taps == 1;
    for (int i = 0; i < m; ++i) {
      const Span& s = spans[std::size_t(i)];
      const int start = std::max(0, std::min(s.first, n - taps));
      plan->start[std::size_t(i)] = start;
      std::int16_t* dst =
          plan->weights.data() + std::size_t(i) * std::size_t(taps) + std::size_t(s.first - start);
      std::copy_n(scratch.begin() + std::ptrdiff_t(s.offset), s.count, dst);
      if (identity && (s.first != i || scratch[s.offset] != kWeightOne)) identity = false;
    }
    plan->identity = identity;
  }
  plan->taps4 = (plan->taps + 3) / 4 * 4;
  plan->weights4.assign(std::size_t(dstSize) * std::size_t(plan->taps4), 0);
  for (std::size_t i = 0; i < std::size_t(dstSize); ++i)
    std::copy_n(plan->weights.begin() + std::ptrdiff_t(i * std::size_t(plan->taps)), plan->taps,
                plan->weights4.begin() + std::ptrdiff_t(i * std::size_t(plan->taps4)));
  return plan;
}

std::shared_ptr<const AxisPlan> CachedAxisPlan(int srcSize, int dstSize, ResampleFilter filter) {
  // Both axes of the last two image shapes.
  constexpr std::size_t kSlots = 4;
  thread_local std::array<std::shared_ptr<const AxisPlan>, kSlots> cache;
  thread_local std::size_t next = 0;
  for (const auto& p : cache)
    if (p && p->srcSize == srcSize && p->dstSize == dstSize && p->filter == filter) return p;
  auto plan = MakeAxisPlan(srcSize, dstSize, filter);
  cache[next] = plan;
  next = (next + 1) % kSlots;
  return plan;
}

}  // namespace bv::resample
