// The colour steps on a 24-megapixel photo-like image (6000 x 4000) and on the adjustments
// preview's 200 x 150 thumbnail. Run from a Release build:
//   build-release/bench/ColorBench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>

#include "imaging/ColorAdjust.h"
#include "imaging/ColorDepth.h"

using namespace bv;

namespace {

// Smooth colour fields with grain, so that histograms, palettes and caches see photo-like data.
Image PhotoLike(int w, int h) {
  Image img;
  img.allocate(w, h);
  // The fixed seed gives every run the same pixels, so timings compare across runs.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      // Red ramps from 40 to 219 across the width, green from 30 to 229 down the height, and blue
      // steps in fives of 20 over diagonal bands 37 columns and 53 rows wide; with grain of ±6
      // every channel stays well inside 0..255.
      const int r = 40 + 180 * x / w, g = 30 + 200 * y / h, b = 120 + ((x / 37 + y / 53) % 5) * 20;
      p[0] = std::uint8_t(std::clamp(r + grain(rng), 0, 255));
      p[1] = std::uint8_t(std::clamp(g + grain(rng), 0, 255));
      p[2] = std::uint8_t(std::clamp(b + grain(rng), 0, 255));
    }
  }
  return img;
}

// Picks by width alone: 200 returns the thumbnail, any other width the 24 MP image, and h is
// ignored. Both images are built on the first call and shared by all benchmarks.
const Image& Source(int w, int h) {
  static const Image big = PhotoLike(6000, 4000);
  static const Image thumb = PhotoLike(200, 150);
  return w == 200 ? thumb : big;
}

void Run(benchmark::State& state, int w, int h, const std::function<void(Image&)>& op) {
  const Image& src = Source(w, h);
  Image img;
  for (auto _ : state) {
    // The copy is kept out of the timing, yet it must happen each iteration because op changes the
    // image in place and every iteration has to start from the untouched source.
    state.PauseTiming();
    img = src;
    state.ResumeTiming();
    op(img);
    benchmark::DoNotOptimize(img.data());
  }
  // Counting w x h items makes the reported rate pixels per second, for example 24 million per
  // iteration on the big image.
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}

// Turns on every adjustment at once, including grayscale, negative and sepia, so that AdjustColors
// runs all of its steps; only sharpen varies, and the benchmark names treat 8 as sharpening and
// -20 as a blur.
ColorAdjustParams AllAdjustments(int sharpen) {
  ColorAdjustParams p;
  p.brightness = 12;
  p.contrast = 30;
  p.gamma = 1.3;
  p.hue = 15;
  p.saturation = 25;
  p.lightness = 5;
  p.red = 6;
  p.green = -4;
  p.blue = 3;
  p.sharpen = sharpen;
  p.grayscale = p.negative = p.sepia = true;
  return p;
}

void BM_AllAdjustments24MP_Sharpen(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) { AdjustColors(i, AllAdjustments(8)); });
}
void BM_AllAdjustments24MP_Blur20(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) { AdjustColors(i, AllAdjustments(-20)); });
}
void BM_AllAdjustmentsThumbnail(benchmark::State& s) {
  Run(s, 200, 150, [](Image& i) { AdjustColors(i, AllAdjustments(8)); });
}

void BM_BrightnessContrastGamma(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) { AdjustBrightnessContrastGamma(i, 12, 30, 1.3); });
}
void BM_Saturation(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) { AdjustHueSaturationLightness(i, 0, 25, 0); });
}
void BM_HueSaturationLightness(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) { AdjustHueSaturationLightness(i, 15, 25, 5); });
}
void BM_RGB(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) { AdjustRGB(i, 6, -4, 3); });
}
void BM_Sharpen(benchmark::State& s) {
  // s is captured by reference so that range(0) reads the strength from the Arg list of this
  // benchmark's registration.
  Run(s, 6000, 4000, [&](Image& i) { SharpenOrBlur(i, int(s.range(0))); });
}
void BM_GrayNegativeSepia(benchmark::State& s) {
  Run(s, 6000, 4000, [](Image& i) {
    ToGrayscale(i);
    ToNegative(i);
    ToSepia(i);
  });
}
void BM_ColorDepth(benchmark::State& s) {
  // range(0) gives the colour count, 2, 16 or 256, with PNG as the target format.
  Run(s, 6000, 4000, [&](Image& i) { SetColorDepth(i, {int(s.range(0)), OutputFormat::PNG}); });
}

}  // namespace

// UseRealTime reports wall-clock time instead of the main thread's CPU time.
BENCHMARK(BM_AllAdjustments24MP_Sharpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllAdjustments24MP_Blur20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllAdjustmentsThumbnail)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BrightnessContrastGamma)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Saturation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HueSaturationLightness)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen)
    ->Arg(8)
    ->Arg(-1)
    ->Arg(-3)
    ->Arg(-4)
    ->Arg(-20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GrayNegativeSepia)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorDepth)->Arg(2)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
