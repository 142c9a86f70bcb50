#include "imaging/Resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/ResampleKernels.h"
#include "imaging/ResampleRows.h"

namespace bv {

namespace {

using resample::AxisPlan;
using resample::kWeightBits;
using resample::kWeightOne;

// sRGB decoding to linear light (0..1) and encoding back through a table fine enough that the
// round trip of every 8-bit value is exact.
constexpr int kLinearSteps = 16384;
struct LinearTables {
  std::array<float, 256> toLinear{};
  std::vector<std::uint8_t> fromLinear;
  LinearTables() {
    for (int c = 0; c < 256; ++c) {
      const double v = c / 255.0;
      toLinear[std::size_t(c)] =
          float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    fromLinear.resize(kLinearSteps + 1);
    for (int i = 0; i <= kLinearSteps; ++i) {
      const double lin = double(i) / kLinearSteps;
      const double v = lin <= 0.0031308 ? lin * 12.92 : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
      fromLinear[std::size_t(i)] = std::uint8_t(std::clamp(std::lround(v * 255), 0L, 255L));
    }
  }
  std::uint8_t encode(float lin) const {
    const long i = std::lround(std::clamp(lin, 0.0f, 1.0f) * kLinearSteps);
    return fromLinear[std::size_t(i)];
  }
};

const LinearTables& Linear() {
  static const LinearTables tables;
  return tables;
}

bool ValidSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide)
    return false;
  return std::int64_t(width) * std::int64_t(height) <= ImageLimits::kMaxPixels;
}

// "<None>" and Nearest: every output pixel is a copy of one source pixel.
void ResampleByIndex(const Image& src, Image& dst, const AxisPlan& h, const AxisPlan& v) {
  const int dw = dst.width(), dh = dst.height();
  const bool alpha = src.hasAlpha() && dst.hasAlpha();
  for (int y = 0; y < dh; ++y) {
    const int sy = v.start[std::size_t(y)];
    if (y > 0 && sy == v.start[std::size_t(y) - 1]) {
      std::memcpy(dst.row(y), dst.row(y - 1), dst.rowBytes());
      if (alpha) std::memcpy(dst.alphaRow(y), dst.alphaRow(y - 1), std::size_t(dw));
      continue;
    }
    const std::uint8_t* s = src.row(sy);
    std::uint8_t* d = dst.row(y);
    for (int x = 0; x < dw; ++x, d += 3) {
      const std::uint8_t* p = s + std::size_t(h.start[std::size_t(x)]) * 3;
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
    }
    if (alpha) {
      const std::uint8_t* sa = src.alphaRow(sy);
      std::uint8_t* da = dst.alphaRow(y);
      for (int x = 0; x < dw; ++x) da[x] = sa[h.start[std::size_t(x)]];
    }
  }
}

std::uint8_t ClampByte(std::int32_t v) {
  return std::uint8_t(std::clamp(v, 0, 255));
}

// The hot path: opaque colour in gamma-encoded values. Vertical pass first, straight from the
// source rows (no copy of the source, no intermediate image), then the horizontal pass on the one
// row that results.
void ResampleFixed(const Image& src, Image& dst, const AxisPlan& h, const AxisPlan& v) {
  const std::size_t lanes = src.rowBytes();
  // The horizontal windows may reach past the row when the row is shorter than the kernel.
  std::vector<std::int16_t> mid((std::size_t(src.width()) + std::size_t(h.taps4) + 3) * 3, 0);
  std::vector<std::uint8_t> zeroRow(lanes, 0);
  std::vector<const std::uint8_t*> rows(std::size_t(v.taps), nullptr);
  for (int y = 0; y < dst.height(); ++y) {
    const int start = v.start[std::size_t(y)];
    for (int k = 0; k < v.taps; ++k) {
      const int sy = start + k;
      rows[std::size_t(k)] = sy < src.height() ? src.row(sy) : zeroRow.data();
    }
    resample::VerticalRow(rows.data(), v.weights.data() + std::size_t(y) * std::size_t(v.taps),
                          v.taps, lanes, mid.data());
    resample::HorizontalRow3(mid.data(), h, dst.row(y));
  }
}

// Colour with premultiplied alpha, or in linear light (or both), in floating point: the cases
// where sixteen bits would lose the colour of faint pixels. The source rows are converted once
// each into a ring as deep as the vertical kernel.
class FloatResampler {
 public:
  FloatResampler(const Image& src, Image& dst, const AxisPlan& h, const AxisPlan& v, bool alpha,
                 bool linear)
      : src_(src),
        dst_(dst),
        h_(h),
        v_(v),
        alpha_(alpha),
        linear_(linear),
        channels_(alpha ? 4 : 3) {}

  void run() {
    const std::size_t lanes = std::size_t(src_.width()) * std::size_t(channels_);
    mid_.assign((std::size_t(src_.width()) + std::size_t(h_.taps) + 2) * std::size_t(channels_),
                0.0f);
    acc_.assign(std::size_t(h_.dstSize) * std::size_t(channels_), 0.0f);
    ring_.assign(std::size_t(v_.taps) * lanes, 0.0f);
    ringHolds_.assign(std::size_t(v_.taps), -1);
    zeroRow_.assign(lanes, 0.0f);
    hw_.resize(h_.weights.size());
    for (std::size_t i = 0; i < hw_.size(); ++i) hw_[i] = float(h_.weights[i]) / kWeightOne;
    std::vector<const float*> rows(std::size_t(v_.taps), nullptr);
    std::vector<float> vw(std::size_t(v_.taps));

    for (int y = 0; y < dst_.height(); ++y) {
      const int start = v_.start[std::size_t(y)];
      for (int k = 0; k < v_.taps; ++k) {
        const int sy = start + k;
        rows[std::size_t(k)] = sy < src_.height() ? ringRow(sy) : zeroRow_.data();
        vw[std::size_t(k)] =
            float(v_.weights[std::size_t(y) * std::size_t(v_.taps) + std::size_t(k)]) / kWeightOne;
      }
      // In chunks that stay in the first-level cache while every tap is added.
      constexpr std::size_t kChunk = 512;
      for (std::size_t x0 = 0; x0 < lanes; x0 += kChunk) {
        const std::size_t n = std::min(kChunk, lanes - x0);
        float* m = mid_.data() + x0;
        for (std::size_t i = 0; i < n; ++i) m[i] = 0;
        for (int k = 0; k < v_.taps; ++k) {
          const float wk = vw[std::size_t(k)];
          if (wk == 0) continue;
          const float* r = rows[std::size_t(k)] + x0;
          for (std::size_t i = 0; i < n; ++i) m[i] += wk * r[i];
        }
      }
      if (alpha_)
        horizontal<4>();
      else
        horizontal<3>();
      finishRow(y);
    }
  }

 private:
  // Source row sy in the filtered form; the windows move down, so each row is converted once.
  const float* ringRow(int sy) {
    const std::size_t lanes = std::size_t(src_.width()) * std::size_t(channels_);
    const std::size_t slot = std::size_t(sy % v_.taps);
    float* row = ring_.data() + slot * lanes;
    if (ringHolds_[slot] != sy) {
      prepareRow(sy, row);
      ringHolds_[slot] = sy;
    }
    return row;
  }

  // Colour as 0..1 (decoded to linear light for the linear kernel), premultiplied by alpha.
  void prepareRow(int sy, float* d) const {
    const std::uint8_t* s = src_.row(sy);
    const int sw = src_.width();
    const auto& toLinear = Linear().toLinear;
    auto value = [&](std::uint8_t c) { return linear_ ? toLinear[c] : float(c) * (1 / 255.0f); };
    if (!alpha_) {
      for (std::size_t i = 0, n = std::size_t(sw) * 3; i < n; ++i) d[i] = value(s[i]);
      return;
    }
    const std::uint8_t* a = src_.alphaRow(sy);
    for (int x = 0; x < sw; ++x, s += 3, d += 4) {
      const float al = float(a[x]) * (1 / 255.0f);
      for (int c = 0; c < 3; ++c) d[c] = value(s[c]) * al;
      d[3] = al;
    }
  }

  template <int C>
  void horizontal() {
    const int taps = h_.taps;
    for (int x = 0; x < h_.dstSize; ++x) {
      const float* w = hw_.data() + std::size_t(x) * std::size_t(taps);
      const float* p = mid_.data() + std::size_t(h_.start[std::size_t(x)]) * C;
      float sum[C] = {};
      for (int k = 0; k < taps; ++k, p += C)
        for (int c = 0; c < C; ++c) sum[c] += w[k] * p[c];
      for (int c = 0; c < C; ++c) acc_[std::size_t(x) * C + c] = sum[c];
    }
  }

  std::uint8_t encode(float v) const {
    return linear_ ? Linear().encode(v) : ClampByte(std::int32_t(std::lround(v * 255.0f)));
  }

  void finishRow(int y) {
    std::uint8_t* d = dst_.row(y);
    const int dw = dst_.width();
    const float* a = acc_.data();
    if (!alpha_) {
      for (std::size_t i = 0, n = std::size_t(dw) * 3; i < n; ++i) d[i] = encode(a[i]);
      return;
    }
    std::uint8_t* da = dst_.alphaRow(y);
    for (int x = 0; x < dw; ++x, a += 4, d += 3) {
      const float al = a[3];
      // Below a thousandth of a level nothing is visible and the colour would be noise.
      if (!(al > 1e-6f)) {
        d[0] = d[1] = d[2] = 0;
        da[x] = 0;
        continue;
      }
      da[x] = ClampByte(std::int32_t(std::lround(al * 255.0f)));
      // Un-premultiply: the colour is the premultiplied sum over the alpha sum.
      for (int c = 0; c < 3; ++c) d[c] = encode(std::max(a[c], 0.0f) / al);
    }
  }

  const Image& src_;
  Image& dst_;
  const AxisPlan& h_;
  const AxisPlan& v_;
  const bool alpha_;
  const bool linear_;
  const int channels_;
  std::vector<float> mid_;
  std::vector<float> acc_;
  std::vector<float> ring_;
  std::vector<int> ringHolds_;
  std::vector<float> zeroRow_;
  std::vector<float> hw_;
};

}  // namespace

namespace {

// Resamples into a fresh buffer `out`; the identity of both axes is left to the caller.
void ResampleInto(const Image& image, Image& out, const AxisPlan& h, const AxisPlan& v,
                  ResampleFilter filter) {
  const resample::KernelInfo& kernel = resample::KernelFor(filter);
  if (kernel.kind == resample::KernelKind::Index) {
    ResampleByIndex(image, out, h, v);
    return;
  }
  // An alpha plane that is opaque throughout needs no premultiplying; the output's stays opaque
  // as allocated.
  const bool alpha = image.hasAlpha() && image.alphaUsed();
  if (alpha || kernel.linearLight)
    FloatResampler(image, out, h, v, alpha, kernel.linearLight).run();
  else
    ResampleFixed(image, out, h, v);
}

}  // namespace

bool Resample(Image& image, int width, int height, ResampleFilter filter) {
  if (image.isEmpty() || !ValidSize(width, height)) return false;
  try {
    const auto h = resample::CachedAxisPlan(image.width(), width, filter);
    const auto v = resample::CachedAxisPlan(image.height(), height, filter);
    if (h->identity && v->identity) return true;
    Image out;
    if (!out.allocate(width, height, image.hasAlpha())) return false;
    ResampleInto(image, out, *h, *v, filter);
    image.swapPixels(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ResampleTo(const Image& source, Image& target, int width, int height, ResampleFilter filter) {
  if (source.isEmpty() || !ValidSize(width, height)) return false;
  try {
    const auto h = resample::CachedAxisPlan(source.width(), width, filter);
    const auto v = resample::CachedAxisPlan(source.height(), height, filter);
    Image out;
    if (!out.allocate(width, height, source.hasAlpha())) return false;
    if (h->identity && v->identity) {
      for (int y = 0; y < height; ++y) {
        std::memcpy(out.row(y), source.row(y), source.rowBytes());
        if (source.hasAlpha()) std::memcpy(out.alphaRow(y), source.alphaRow(y), std::size_t(width));
      }
    } else {
      ResampleInto(source, out, *h, *v, filter);
    }
    target.swapPixels(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

struct StreamResampler::State {
  std::shared_ptr<const AxisPlan> h, v;
  Image* out = nullptr;
  int sourceHeight = 0;
  std::size_t rowBytes = 0;
  int ringRows = 0;
  std::vector<std::uint8_t> ring;  // source row r lives in slot r % ringRows
  std::vector<std::uint8_t> zeroRow;
  std::vector<std::int16_t> mid;
  std::vector<const std::uint8_t*> window;
  int received = 0;  // source rows filled so far
  int handedOut = 0;  // rows handed out by the last NextRows
  int nextOut = 0;   // the next output row to make

  const std::uint8_t* SourceRow(int r) const {
    // Rows below the picture, and rows that never came, are black.
    return r < received ? ring.data() + std::size_t(r % ringRows) * rowBytes : zeroRow.data();
  }
  void Emit(int y) {
    const int start = v->start[std::size_t(y)];
    for (int k = 0; k < v->taps; ++k) window[std::size_t(k)] = SourceRow(start + k);
    resample::VerticalRow(window.data(), v->weights.data() + std::size_t(y) * std::size_t(v->taps),
                          v->taps, rowBytes, mid.data());
    resample::HorizontalRow3(mid.data(), *h, out->row(y));
  }
  // Makes every output row whose source rows are all in.
  void EmitReady(bool all) {
    while (nextOut < out->height()) {
      const int end = std::min(v->start[std::size_t(nextOut)] + v->taps, sourceHeight);
      if (!all && end > received) break;
      Emit(nextOut++);
    }
  }
};

StreamResampler::StreamResampler() = default;
StreamResampler::~StreamResampler() = default;

bool StreamResampler::Streams(ResampleFilter filter) {
  const resample::KernelInfo& kernel = resample::KernelFor(filter);
  return kernel.kind != resample::KernelKind::Index && !kernel.linearLight;
}

bool StreamResampler::Begin(int sourceWidth, int sourceHeight, int width, int height,
                            ResampleFilter filter, Image& out) {
  if (!Streams(filter) || !ValidSize(width, height) || !ValidSize(sourceWidth, sourceHeight))
    return false;
  try {
    auto s = std::make_unique<State>();
    s->h = resample::CachedAxisPlan(sourceWidth, width, filter);
    s->v = resample::CachedAxisPlan(sourceHeight, height, filter);
    // Output rows take their source rows in order; the ring relies on it.
    for (std::size_t y = 1; y < s->v->start.size(); ++y)
      if (s->v->start[y] < s->v->start[y - 1]) return false;
    if (!out.allocate(width, height)) return false;
    s->out = &out;
    s->sourceHeight = sourceHeight;
    s->rowBytes = std::size_t(sourceWidth) * 3;
    s->ringRows = s->v->taps + kMaxBatch;
    s->ring.resize(std::size_t(s->ringRows) * s->rowBytes);
    s->zeroRow.assign(s->rowBytes, 0);
    s->mid.assign((std::size_t(sourceWidth) + std::size_t(s->h->taps4) + 3) * 3, 0);
    s->window.assign(std::size_t(s->v->taps), nullptr);
    s_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void StreamResampler::NextRows(int count, std::uint8_t** rows) {
  // Every output row that the rows already in complete has been made, so the slots reused here
  // hold rows no output row still needs.
  s_->handedOut = std::clamp(count, 0, kMaxBatch);
  for (int i = 0; i < s_->handedOut; ++i)
    rows[i] = s_->ring.data() + std::size_t((s_->received + i) % s_->ringRows) * s_->rowBytes;
}

void StreamResampler::RowsFilled(int count) {
  s_->received += std::clamp(count, 0, s_->handedOut);
  s_->handedOut = 0;
  s_->EmitReady(false);
}

void StreamResampler::Finish() { s_->EmitReady(true); }

}  // namespace bv
