// JPEG decoding at full and reduced size, encoding, and the whole shrink job of one file
// (reduced decode, Lanczos 3 to fit 1600 x 1200, encode at quality 90), to see what the
// resampler costs next to the codec. The photo is BRISVANE_BENCH_JPEG, else a wallpaper of the
// system when there is one, else a synthetic 24-megapixel picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "imaging/ImageIO.h"
#include "imaging/Resample.h"

using namespace bv;

namespace {

std::vector<std::uint8_t> SyntheticJpeg() {
  Image img;
  img.allocate(6000, 4000);
  std::uint32_t s = 7;
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < img.width(); ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int n = int(s >> 29);
      const double a = std::sin(x / 97.0) * std::cos(y / 53.0);
      p[0] = std::uint8_t(std::clamp(int(128 + 100 * a) + n, 0, 255));
      p[1] = std::uint8_t((x / 24 + y / 16 + n) & 255);
      p[2] = std::uint8_t(std::clamp(200 - y / 25 + n, 0, 255));
    }
  }
  img.params.jpeg.quality = 90;
  std::vector<std::uint8_t> bytes;
  EncodeImage(img, OutputFormat::JPEG, bytes);
  return bytes;
}

const std::vector<std::uint8_t>& Photo() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b;
    const char* env = std::getenv("BRISVANE_BENCH_JPEG");
    for (const std::string& path :
         {std::string(env ? env : ""),
          std::string("/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg")})
      if (!path.empty() && ReadFileBytes(path, b, nullptr) &&
          DetectFormat(b.data(), b.size()) == FileType::JPEG)
        return b;
    return SyntheticJpeg();
  }();
  return bytes;
}

// The photo's full size.
std::pair<int, int> PhotoSize() {
  static const std::pair<int, int> size = [] {
    Image img;
    LoadOptions opt;
    opt.minWidth = opt.minHeight = 1;
    LoadImageFromMemory(Photo().data(), Photo().size(), img, opt);
    return std::pair{img.params.fileWidth, img.params.fileHeight};
  }();
  return size;
}

// Decoding at 1/1, 1/2, 1/4 and 1/8 of the full size.
void BM_JpegDecode(benchmark::State& state) {
  const int denom = int(state.range(0));
  const auto [w, h] = PhotoSize();
  LoadOptions opt;
  if (denom > 1) {
    opt.minWidth = (w + denom - 1) / denom;
    opt.minHeight = (h + denom - 1) / denom;
  }
  Image img;
  for (auto _ : state) {
    if (!LoadImageFromMemory(Photo().data(), Photo().size(), img, opt))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(img.data());
  }
  state.counters["decoded_MP"] = double(img.width()) * img.height() / 1e6;
}
BENCHMARK(BM_JpegDecode)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The size that fits w x h inside 1600 x 1200, aspect kept.
std::pair<int, int> FitBox(int w, int h) {
  const double s = std::min(1600.0 / w, 1200.0 / h);
  return {int(std::lround(w * s)), int(std::lround(h * s))};
}

void BM_JpegEncode1600(benchmark::State& state) {
  Image img;
  LoadImageFromMemory(Photo().data(), Photo().size(), img);
  const auto [fw, fh] = FitBox(img.width(), img.height());
  Resample(img, fw, fh, ResampleFilter::Lanczos3);
  img.params.jpeg.quality = 90;
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    if (!EncodeImage(img, OutputFormat::JPEG, bytes)) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_JpegEncode1600)->Unit(benchmark::kMillisecond);

// One file of the headline job: decoded no smaller than `range(0)` percent of the target size
// (0: at full size),
// shrunk with Lanczos 3 to fit 1600 x 1200, encoded at quality 90.
void BM_ShrinkJob(benchmark::State& state) {
  const auto [w, h] = PhotoSize();
  const auto [fw, fh] = FitBox(w, h);
  LoadOptions opt;
  opt.minWidth = int(fw * state.range(0) / 100);
  opt.minHeight = int(fh * state.range(0) / 100);
  Image img;
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    LoadImageFromMemory(Photo().data(), Photo().size(), img, opt);
    Resample(img, fw, fh, ResampleFilter::Lanczos3);
    img.params.jpeg.quality = 90;
    if (!EncodeImage(img, OutputFormat::JPEG, bytes)) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ShrinkJob)->Arg(0)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
