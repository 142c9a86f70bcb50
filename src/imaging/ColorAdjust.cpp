#include "imaging/ColorAdjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace bv {

namespace {

using Table = std::array<std::uint8_t, 256>;

std::uint8_t Clamp8(std::int64_t v) {
  return std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
}

Table Offset(int delta) {
  Table t;
  for (int i = 0; i < 256; ++i) t[std::size_t(i)] = Clamp8(i + delta);
  return t;
}

// Sends every channel through its own table: one pass over the pixels.
void MapChannels(Image& img, const Table& r, const Table& g, const Table& b) {
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = r[p[0]];
      p[1] = g[p[1]];
      p[2] = b[p[2]];
    }
  }
}

// The contrast factor in 16.16 fixed point: trunc((1 + c / 60) × 65536) above zero,
// trunc((1 − √(−c) / 30) × 65536) below. The positive case is done in integers, where it is exact.
std::int64_t ContrastFactor(int c) {
  if (c > 0) return 65536 + std::int64_t(c) * 65536 / 60;
  return std::int64_t(std::trunc((1.0 - std::sqrt(double(-c)) / 30.0) * 65536.0));
}

// The sepia colour of each brightness 0..99: hue 40°, saturation 40 of 99, value v, each
// channel scaled to 0..255 and raised by 8.
struct SepiaTable {
  std::array<std::array<std::uint8_t, 3>, 100> rgb;
  SepiaTable() {
    auto scale = [](int x) { return (x * 255 + 49) / 99; };  // round(x / 99 × 255), never a tie
    for (int v = 0; v < 100; ++v) {
      const int p = v - (40 * v) / 99;
      const int q = v - (40 * v * 20) / 5940;
      rgb[std::size_t(v)] = {Clamp8(scale(v) + 8), Clamp8(scale(q) + 8), Clamp8(scale(p) + 8)};
    }
  }
};

// Hue, saturation and lightness work on chunks of a row held as float planes, in branch-free
// loops of a fixed length that the compiler vectorises (a short last chunk computes a few
// unused values); the chunks live on the stack, so nothing is allocated.
constexpr int kChunk = 256;

// x rounded to the nearest integer, halves to the even neighbour (|x| < 2^22): adding and
// removing 1.5 × 2^23 leaves no fraction bits, and IEEE rounding breaks ties to even. (Only
// value-changing floating-point optimisations, which this project does not enable, would fold
// it away.)
inline float RoundHalfEven(float x) {
  constexpr float kMagic = 12582912.0f;
  return (x + kMagic) - kMagic;
}

// Saturation, exactly in integers held by floats: with U = 30 R + 59 G + 11 B (100 u) and
// T = s + 100 (100 t), u + t (c − u) = (U (100 − T) + 100 T c) / 10000. Every term stays below
// 2^24, so it is exact; the division is correctly rounded, so a true half stays a half and no
// other value becomes one.
void SaturateChunk(float* r, float* g, float* b, int t) {
  const float keep = float(100 - t), scale = float(100 * t);
  for (int i = 0; i < kChunk; ++i) {
    const float grey = (30.0f * r[i] + 59.0f * g[i] + 11.0f * b[i]) * keep;
    r[i] = std::clamp(RoundHalfEven((grey + scale * r[i]) / 10000.0f), 0.0f, 255.0f);
    g[i] = std::clamp(RoundHalfEven((grey + scale * g[i]) / 10000.0f), 0.0f, 255.0f);
    b[i] = std::clamp(RoundHalfEven((grey + scale * b[i]) / 10000.0f), 0.0f, 255.0f);
  }
}

// Converts to hue, saturation and lightness, turns the hue by dh6 sixths of a turn (wrapping
// around), adds dl to the lightness (0..1, clamped) and converts back with the same saturation.
void ShiftHueLightnessChunk(float* r, float* g, float* b, float dh6, float dl) {
  for (int i = 0; i < kChunk; ++i) {
    const float R = r[i], G = g[i], B = b[i];
    const float mx = std::max(R, std::max(G, B)), mn = std::min(R, std::min(G, B));
    const float d = mx - mn;
    const float l = (mx + mn) * (1.0f / 510.0f);
    const float nl = std::clamp(l + dl, 0.0f, 1.0f);
    const float inv = 1.0f / std::max(d, 1.0f);  // grey has no hue and keeps no chroma
    const float hr = (G - B) * inv, hg = (B - R) * inv + 2.0f, hb = (R - G) * inv + 4.0f;
    float h6 = (mx == R ? hr : mx == G ? hg : hb) + dh6;
    h6 = h6 < 0.0f ? h6 + 6.0f : h6 >= 6.0f ? h6 - 6.0f : h6;
    // The chroma at the new lightness for the same saturation; span > 0 wherever d > 0.
    const float span = std::max(1.0f - std::fabs(2.0f * l - 1.0f), 1e-6f);
    const float half = 0.5f * d * (1.0f / 255.0f) * (1.0f - std::fabs(2.0f * nl - 1.0f)) / span;
    // Channel n (0 red, 8 green, 4 blue) = L − a · max(−1, min(k − 3, 9 − k, 1)), k = n + 2 h6.
    float k[3] = {2.0f * h6, 8.0f + 2.0f * h6, 4.0f + 2.0f * h6};
    float* out[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
      const float kc = k[c] >= 12.0f ? k[c] - 12.0f : k[c];
      const float f = std::clamp(std::min(kc - 3.0f, 9.0f - kc), -1.0f, 1.0f);
      out[c][i] = std::clamp((nl - half * f) * 255.0f, 0.0f, 255.0f);
    }
  }
}

// --- sharpen and blur ---------------------------------------------------------------------------

constexpr int kMinSharpenSide = 5;
constexpr int kKernelShift = 14;  // the narrow Gaussian's weights sum to 1 << 14

// Sharpen or blur with its working memory taken up front, so that running it cannot fail once
// pixels have started to change.
class SharpenBlur {
 public:
  // Throws std::bad_alloc when the working memory cannot be had.
  SharpenBlur(const Image& img, int sharpen) : strength_(std::clamp(sharpen, -20, 20)) {
    if (img.width() < kMinSharpenSide || img.height() < kMinSharpenSide) strength_ = 0;
    if (strength_ > 0) {
      rows_.resize(img.rowBytes() * 2);
    } else if (strength_ < 0) {
      planBlur(-strength_);
      const std::size_t line = (std::size_t(img.width()) + 2 * std::size_t(pad_)) * 3;
      a_.resize(line);
      if (kernel_.empty()) b_.resize(line);
      acc_.resize(img.rowBytes());
      rows_.resize(img.rowBytes() * std::size_t(ringRows_));
    }
  }

  void run(Image& img) {
    if (strength_ > 0) sharpen(img);
    if (strength_ < 0) blur(img);
  }

 private:
  // out = v + s / 20 × (4v − north − south − west − east), rounded, edges replicated; the
  // factor is 16.16 fixed point so that the row loop is plain integer arithmetic.
  void sharpen(Image& img) {
    const int scale = (strength_ * 65536 + 10) / 20;
    const int h = img.height();
    const std::size_t n = img.rowBytes();
    std::uint8_t* above = rows_.data();  // the row above, as it was before sharpening
    std::uint8_t* here = rows_.data() + n;
    for (int y = 0; y < h; ++y) {
      std::uint8_t* p = img.row(y);
      std::copy(p, p + n, here);
      const std::uint8_t* north = y > 0 ? above : here;
      const std::uint8_t* south = y + 1 < h ? img.row(y + 1) : here;
      auto one = [&](std::size_t i, std::size_t west, std::size_t east) {
        const int v = here[i];
        const int lap = 4 * v - north[i] - south[i] - here[west] - here[east];
        p[i] = std::uint8_t(std::clamp(v + ((lap * scale + 32768) >> 16), 0, 255));
      };
      for (std::size_t i = 0; i < 3; ++i) one(i, i, i + 3);
      for (std::size_t i = 3; i + 3 < n; ++i) one(i, i - 3, i + 3);
      for (std::size_t i = n - 3; i < n; ++i) one(i, i - 3, i);
      std::swap(above, here);
    }
  }

  // A Gaussian of standard deviation radius / 2: direct integer weights while it is narrow,
  // three box filters of the same variance once it is wide (constant cost per pixel).
  void planBlur(int radius) {
    const double sigma = radius / 2.0;
    if (sigma < 2.0) {
      const int taps = int(std::ceil(3 * sigma));
      std::vector<double> g(std::size_t(2 * taps + 1));
      double sum = 0;
      for (int j = -taps; j <= taps; ++j)
        sum += g[std::size_t(j + taps)] = std::exp(-double(j * j) / (2 * sigma * sigma));
      kernel_.resize(g.size());
      int total = 0;
      for (std::size_t j = 0; j < g.size(); ++j)
        total += kernel_[j] = int(std::lround(g[j] / sum * (1 << kKernelShift)));
      kernel_[std::size_t(taps)] += (1 << kKernelShift) - total;  // weights sum exactly to one
      pad_ = taps;
      ringRows_ = taps + 1;
      return;
    }
    // Box widths whose three-fold convolution has the Gaussian's variance.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const double m =
        (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
    const int lowerCount = int(std::lround(m));
    pad_ = 0;
    for (int i = 0; i < 3; ++i) {
      radii_[i] = (i < lowerCount ? lower : lower + 2) / 2;
      pad_ += radii_[i];
    }
    ringRows_ = std::max({radii_[0], radii_[1], radii_[2]}) + 1;
  }

  void blur(Image& img) {
    for (int y = 0; y < img.height(); ++y) blurRow(img.row(y), img.width());
    if (!kernel_.empty()) {
      blurColumnsByKernel(img);
    } else {
      for (int k : radii_) blurColumnsByBox(img, k);
    }
  }

  // One row, in place: its pixels padded by replicated edge pixels, then filtered in integers.
  void blurRow(std::uint8_t* row, int w) {
    const int len = w + 2 * pad_;
    for (int i = 0; i < len; ++i) {
      const std::uint8_t* s = row + std::size_t(std::clamp(i - pad_, 0, w - 1)) * 3;
      int* d = a_.data() + std::size_t(i) * 3;
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
    const std::size_t n = std::size_t(w) * 3;
    if (!kernel_.empty()) {
      // The weights are symmetric: each pair of taps shares one multiplication.
      int* acc = acc_.data();
      const int* centre = a_.data() + std::size_t(pad_) * 3;
      const int w0 = kernel_[std::size_t(pad_)];
      for (std::size_t i = 0; i < n; ++i) acc[i] = (1 << (kKernelShift - 1)) + w0 * centre[i];
      for (int j = 1; j <= pad_; ++j) {
        const int wgt = kernel_[std::size_t(pad_ + j)];
        const int* left = centre - 3 * j;
        const int* right = centre + 3 * j;
        for (std::size_t i = 0; i < n; ++i) acc[i] += wgt * (left[i] + right[i]);
      }
      for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(acc[i] >> kKernelShift);
      return;
    }
    // Three running-sum boxes; each leaves its radius of padding behind, the last exactly w pixels.
    int* in = a_.data();
    int* out = b_.data();
    int lo = 0, hi = len;  // the valid pixels of `in`
    for (int k : radii_) {
      int s0 = 0, s1 = 0, s2 = 0;
      for (int x = lo; x <= lo + 2 * k; ++x) {
        s0 += in[x * 3], s1 += in[x * 3 + 1], s2 += in[x * 3 + 2];
      }
      for (int x = lo + k;;) {
        out[x * 3] = s0, out[x * 3 + 1] = s1, out[x * 3 + 2] = s2;
        if (++x >= hi - k) break;
        const int add = (x + k) * 3, sub = (x - k - 1) * 3;
        s0 += in[add] - in[sub], s1 += in[add + 1] - in[sub + 1], s2 += in[add + 2] - in[sub + 2];
      }
      lo += k;
      hi -= k;
      std::swap(in, out);
    }
    const std::uint64_t divisor =
        std::uint64_t(2 * radii_[0] + 1) * std::uint64_t(2 * radii_[1] + 1) * (2 * radii_[2] + 1);
    const std::uint64_t reciprocal = ((std::uint64_t(1) << 32) + divisor / 2) / divisor;
    const int* s = in + std::size_t(pad_) * 3;
    for (std::size_t i = 0; i < n; ++i)
      row[i] = std::uint8_t((std::uint64_t(s[i]) * reciprocal + (std::uint64_t(1) << 31)) >> 32);
  }

  // Columns by the narrow kernel, a whole row at a time; rows above the current one are read
  // from a ring of their unfiltered copies.
  void blurColumnsByKernel(Image& img) {
    const int h = img.height(), taps = pad_;
    const std::size_t n = img.rowBytes();
    auto ring = [&](int y) { return rows_.data() + std::size_t(y % ringRows_) * n; };
    int* acc = acc_.data();
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* centre = ring(y);
      std::copy(img.row(y), img.row(y) + n, ring(y));
      const int w0 = kernel_[std::size_t(taps)];
      for (std::size_t i = 0; i < n; ++i) acc[i] = (1 << (kKernelShift - 1)) + w0 * centre[i];
      for (int j = 1; j <= taps; ++j) {
        const std::uint8_t* above = ring(std::max(y - j, 0));
        const int below = std::min(y + j, h - 1);
        const std::uint8_t* under = below == y ? centre : img.row(below);
        const int wgt = kernel_[std::size_t(taps + j)];
        for (std::size_t i = 0; i < n; ++i) acc[i] += wgt * (above[i] + under[i]);
      }
      std::uint8_t* d = img.row(y);
      for (std::size_t i = 0; i < n; ++i) d[i] = std::uint8_t(acc[i] >> kKernelShift);
    }
  }

  // Columns by one running-sum box of radius k, a whole row at a time, rounded back to 8 bits.
  void blurColumnsByBox(Image& img, int k) {
    const int h = img.height();
    const std::size_t n = img.rowBytes();
    auto ring = [&](int y) { return rows_.data() + std::size_t(y % (k + 1)) * n; };
    // round(sum / (2k + 1)) as a 16-bit fixed-point product; exact for flat areas.
    const int reciprocal = (65536 + k) / (2 * k + 1);
    int* sum = acc_.data();
    std::fill(sum, sum + n, 0);
    for (int j = -k; j <= k; ++j) {
      const std::uint8_t* s = img.row(std::clamp(j, 0, h - 1));
      for (std::size_t i = 0; i < n; ++i) sum[i] += s[i];
    }
    for (int y = 0; y < h; ++y) {
      std::uint8_t* d = img.row(y);
      std::copy(d, d + n, ring(y));
      for (std::size_t i = 0; i < n; ++i) d[i] = std::uint8_t((sum[i] * reciprocal + 32768) >> 16);
      if (y + 1 == h) break;
      const std::uint8_t* add = img.row(std::min(y + k + 1, h - 1));
      const std::uint8_t* sub = ring(std::max(y - k, 0));
      for (std::size_t i = 0; i < n; ++i) sum[i] += add[i] - sub[i];
    }
  }

  int strength_;
  std::vector<int> kernel_;   // narrow blur: weights of taps −pad_..pad_
  int radii_[3] = {0, 0, 0};  // wide blur: the three boxes' radii
  int pad_ = 0;               // replicated pixels each side of a row
  int ringRows_ = 0;
  std::vector<std::uint8_t> rows_;  // sharpen: two rows; blur: the ring of unfiltered rows
  std::vector<int> a_, b_, acc_;
};

}  // namespace

void AdjustBrightnessContrastGamma(Image& img, int brightness, int contrast, double gamma) {
  brightness = std::clamp(brightness, -255, 255);
  contrast = std::clamp(contrast, -100, 100);
  if (!(gamma > 0)) gamma = 1.0;  // not a number, or not positive: no gamma
  gamma = std::clamp(gamma, 0.1, 10.0);
  if (img.isEmpty() || (brightness == 0 && contrast == 0 && gamma == 1.0)) return;

  const Table bright = Offset(brightness);
  std::array<Table, 3> table = {bright, bright, bright};
  if (contrast != 0) {
    // The channel means of the brightened image, from one histogram pass.
    std::array<std::array<std::uint64_t, 256>, 3> hist{};
    const int w = img.width();
    for (int y = 0; y < img.height(); ++y) {
      const std::uint8_t* p = img.row(y);
      for (int x = 0; x < w; ++x, p += 3) {
        ++hist[0][p[0]];
        ++hist[1][p[1]];
        ++hist[2][p[2]];
      }
    }
    const std::uint64_t count = std::uint64_t(img.width()) * std::uint64_t(img.height());
    const std::int64_t f = ContrastFactor(contrast);
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint64_t sum = 0;
      for (std::size_t v = 0; v < 256; ++v) sum += hist[c][v] * bright[v];
      const std::int64_t mean = std::int64_t(sum / count);
      for (std::size_t v = 0; v < 256; ++v)  // C++ division truncates toward zero
        table[c][v] = Clamp8(mean + f * (std::int64_t(bright[v]) - mean) / 65536);
    }
  }
  if (gamma != 1.0) {
    Table g;
    for (int i = 0; i < 256; ++i)
      g[std::size_t(i)] = Clamp8(std::llrint(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
    for (Table& t : table)
      for (std::uint8_t& v : t) v = g[v];
  }
  MapChannels(img, table[0], table[1], table[2]);
}

void AdjustHueSaturationLightness(Image& img, int hue, int saturation, int lightness) {
  hue = std::clamp(hue, -100, 100);
  saturation = std::clamp(saturation, -100, 100);
  lightness = std::clamp(lightness, -100, 100);
  if (img.isEmpty() || (hue == 0 && saturation == 0 && lightness == 0)) return;
  const float dh6 = float(hue) / 60.0f, dl = float(lightness) / 100.0f;
  float r[kChunk] = {}, g[kChunk] = {}, b[kChunk] = {};
  for (int y = 0; y < img.height(); ++y) {
    for (int x0 = 0; x0 < img.width(); x0 += kChunk) {
      const int n = std::min(kChunk, img.width() - x0);
      std::uint8_t* p = img.row(y) + std::size_t(x0) * 3;
      for (int i = 0; i < n; ++i) r[i] = p[3 * i], g[i] = p[3 * i + 1], b[i] = p[3 * i + 2];
      if (saturation != 0) SaturateChunk(r, g, b, saturation + 100);
      if (hue != 0 || lightness != 0) ShiftHueLightnessChunk(r, g, b, dh6, dl);
      for (int i = 0; i < n; ++i) {  // every value is in 0..255 by now
        p[3 * i] = std::uint8_t(r[i] + 0.5f);
        p[3 * i + 1] = std::uint8_t(g[i] + 0.5f);
        p[3 * i + 2] = std::uint8_t(b[i] + 0.5f);
      }
    }
  }
}

void AdjustRGB(Image& img, int red, int green, int blue) {
  red = std::clamp(red, -255, 255);
  green = std::clamp(green, -255, 255);
  blue = std::clamp(blue, -255, 255);
  if (img.isEmpty() || (red == 0 && green == 0 && blue == 0)) return;
  MapChannels(img, Offset(red), Offset(green), Offset(blue));
}

bool SharpenOrBlur(Image& img, int sharpen) {
  try {
    SharpenBlur op(img, sharpen);
    op.run(img);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ToGrayscale(Image& img) {
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3)
      p[0] = p[1] = p[2] = std::uint8_t((21 * p[0] + 71 * p[1] + 8 * p[2]) / 100);
  }
}

void ToNegative(Image& img) {
  std::uint8_t* p = img.data();
  const std::size_t n = img.rowBytes() * std::size_t(std::max(img.height(), 0));
  for (std::size_t i = 0; i < n; ++i) p[i] = std::uint8_t(255 - p[i]);
}

void ToSepia(Image& img) {
  static const SepiaTable kSepia;
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const auto& c = kSepia.rgb[std::size_t((21 * p[0] + 71 * p[1] + 8 * p[2]) >> 8)];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
    }
  }
}

bool AdjustColors(Image& img, const ColorAdjustParams& params) {
  if (img.isEmpty()) return true;
  std::unique_ptr<SharpenBlur> sharpen;
  try {
    sharpen = std::make_unique<SharpenBlur>(img, params.sharpen);
  } catch (const std::bad_alloc&) {
    return false;
  }
  AdjustBrightnessContrastGamma(img, params.brightness, params.contrast, params.gamma);
  AdjustHueSaturationLightness(img, params.hue, params.saturation, params.lightness);
  AdjustRGB(img, params.red, params.green, params.blue);
  sharpen->run(img);
  if (params.grayscale) ToGrayscale(img);
  if (params.negative) ToNegative(img);
  if (params.sepia) ToSepia(img);
  return true;
}

}  // namespace bv
