// The resampler alone, on a 24-megapixel photo-sized image: each filter shrinking to 2 MP (the
// headline job's shape), the usual source of that job after a half-size JPEG decode, an
// enlargement, and alpha.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/Image.h"
#include "imaging/Resample.h"

using namespace bv;

namespace {

// Smooth gradients with fine texture, so no path can shortcut on flat areas.
Image MakeSource(int w, int h, bool alpha) {
  Image img;
  img.allocate(w, h, alpha);
  std::uint32_t s = 1;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int n = int(s >> 28);
      p[0] = std::uint8_t((x * 255 / w + n) & 255);
      p[1] = std::uint8_t((y * 255 / h + n) & 255);
      p[2] = std::uint8_t(((x + y) * 127 / (w + h) + n) & 255);
      if (alpha) img.alphaRow(y)[x] = std::uint8_t(x * 255 / w);
    }
  }
  return img;
}

const Image& Source24(bool alpha) {
  static const Image opaque = MakeSource(6000, 4000, false);
  static const Image withAlpha = MakeSource(6000, 4000, true);
  return alpha ? withAlpha : opaque;
}

void Run(benchmark::State& state, const Image& src, int w, int h, ResampleFilter f) {
  Image out;
  for (auto _ : state) {
    if (!ResampleTo(src, out, w, h, f)) state.SkipWithError("resample failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(src.width()) * src.height());
}

// 24 MP to 2 MP with each filter, in the order of the list.
void BM_Shrink24To2(benchmark::State& state) {
  Run(state, Source24(false), 1732, 1155, ResampleFilter(state.range(0)));
}
BENCHMARK(BM_Shrink24To2)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

// The headline job after a half-size decode: 3000 x 2000 to fit 1600 x 1200.
void BM_HalfDecodedToFit(benchmark::State& state) {
  static const Image src = MakeSource(3000, 2000, false);
  Run(state, src, 1600, 1067, ResampleFilter::Lanczos3);
}
BENCHMARK(BM_HalfDecodedToFit)->Unit(benchmark::kMillisecond);

void BM_Enlarge2To8(benchmark::State& state) {
  static const Image src = MakeSource(1732, 1155, false);
  Run(state, src, 3464, 2310, ResampleFilter(state.range(0)));
}
BENCHMARK(BM_Enlarge2To8)
    ->Arg(int(ResampleFilter::Lanczos3))
    ->Arg(int(ResampleFilter::Bilinear))
    ->Unit(benchmark::kMillisecond);

void BM_Shrink24To2Alpha(benchmark::State& state) {
  Run(state, Source24(true), 1732, 1155, ResampleFilter::Lanczos3);
}
BENCHMARK(BM_Shrink24To2Alpha)->Unit(benchmark::kMillisecond);

}  // namespace
