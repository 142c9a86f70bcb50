// The border effects and the watermark on a 24-megapixel picture (6000 x 4000), the size of a
// current camera's files: each run works on a fresh copy, whose making is timed apart.

#include <benchmark/benchmark.h>

#include "imaging/Border.h"
#include "imaging/Watermark.h"

namespace {

bv::Image Picture(int w, int h, bool alpha) {
  bv::Image img;
  img.allocate(w, h, alpha);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t(x ^ y);
    }
    // A picture with holes, so that its shadow takes the general path.
    if (alpha)
      for (int x = 0; x < w; x += 97) img.alphaRow(y)[x] = 0;
  }
  return img;
}

const bv::Image& Source(bool alpha) {
  static const bv::Image opaque = Picture(6000, 4000, false);
  static const bv::Image holes = Picture(6000, 4000, true);
  return alpha ? holes : opaque;
}

void Run(benchmark::State& state, const bv::BorderParams& p, bool alpha) {
  for (auto _ : state) {
    state.PauseTiming();
    bv::Image img = Source(alpha);
    state.ResumeTiming();
    bv::ApplyBorderEffects(img, p);
    benchmark::DoNotOptimize(img.data());
  }
}

void BM_CopyOnly(benchmark::State& state) {
  for (auto _ : state) {
    bv::Image img = Source(false);
    benchmark::DoNotOptimize(img.data());
  }
}
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);

// Frame 1 of 10 pixels and the shadow of radius 3, depth 3.
void BM_BorderDefaults(benchmark::State& state) {
  Run(state, bv::BorderParams{}, false);
}
BENCHMARK(BM_BorderDefaults)->Unit(benchmark::kMillisecond);

void BM_BorderEverything(benchmark::State& state) {
  bv::BorderParams p;
  p.innerFrame = true;
  p.frame2.on = p.frame3.on = true;
  Run(state, p, false);
}
BENCHMARK(BM_BorderEverything)->Unit(benchmark::kMillisecond);

// The widest shadow on a picture with transparent holes: the full blur of the alpha plane.
void BM_ShadowRadius50OnAlpha(benchmark::State& state) {
  bv::BorderParams p;
  p.frame1.on = false;
  p.shadowRadius = 50;
  Run(state, p, true);
}
BENCHMARK(BM_ShadowRadius50OnAlpha)->Unit(benchmark::kMillisecond);

// A 400 x 160 logo keyed, rounded and shadowed onto the picture.
void BM_Watermark(benchmark::State& state) {
  bv::Image logo = Picture(400, 160, false);
  bv::Image img = Source(false);
  bv::WatermarkParams p;
  p.shadow = true;
  p.round = true;
  p.opacity = 200;
  for (auto _ : state) {
    bv::StampWatermark(img, logo, p);
    benchmark::DoNotOptimize(img.data());
  }
}
BENCHMARK(BM_Watermark)->Unit(benchmark::kMillisecond);

}  // namespace
