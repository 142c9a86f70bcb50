// The geometry steps on a 24-megapixel camera-sized JPEG: the headline resize to 1600 x 1200
// with a full decode against the reduced decode PlanDecodeSize allows (and how close the two
// results are), the lossless crop against decode + crop + encode, and a quarter turn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/GeometrySteps.h"
#include "engine/PlanDecodeSize.h"
#include "imaging/Crop.h"
#include "imaging/Geometry.h"
#include "imaging/Image.h"
#include "imaging/ImageIO.h"
#include "imaging/LosslessJpeg.h"
#include "imaging/Resize.h"

using namespace bv;

namespace {

// Smooth gradients with fine texture, as a photo has.
const std::vector<std::uint8_t>& PhotoJpeg() {
  static const std::vector<std::uint8_t> jpeg = [] {
    Image img;
    img.allocate(6000, 4000);
    std::uint32_t s = 1;
    for (int y = 0; y < img.height(); ++y) {
      std::uint8_t* p = img.row(y);
      for (int x = 0; x < img.width(); ++x, p += 3) {
        s = s * 1664525u + 1013904223u;
        const int n = int(s >> 28);
        p[0] = std::uint8_t((x * 255 / 6000 + n) & 255);
        p[1] = std::uint8_t((y * 255 / 4000 + n) & 255);
        p[2] = std::uint8_t(((x + y) * 127 / 10000 + n) & 255);
      }
    }
    std::vector<std::uint8_t> out;
    EncodeImage(img, OutputFormat::JPEG, out);
    return out;
  }();
  return jpeg;
}

TOptionsInfo ResizeOptions() {
  TOptionsInfo o;
  o.UseResize = true;
  o.resizeWidth = 1600;
  o.resizeHeight = 1200;
  return o;
}

// Decode, then resize with the sizes computed from the full size.
Image DecodeAndResize(bool reduced) {
  const auto& jpeg = PhotoJpeg();
  const TOptionsInfo o = ResizeOptions();
  LoadOptions opt;
  if (reduced) {
    const DecodePlan plan = PlanDecodeSize(o, 6000, 4000);
    opt.minWidth = plan.minWidth;
    opt.minHeight = plan.minHeight;
  }
  Image img;
  LoadImageFromMemory(jpeg.data(), jpeg.size(), img, opt);
  const ResizeParams params = ResizeParamsFrom(o);
  ApplyResizePlan(img, PlanResize(6000, 4000, params), params.filter);
  return img;
}

void BM_ResizeFullDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeAndResize(false));
}
BENCHMARK(BM_ResizeFullDecode)->Unit(benchmark::kMillisecond);

void BM_ResizeReducedDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeAndResize(true));
  // How far the reduced path's result is from the full one: PSNR in dB.
  const Image a = DecodeAndResize(false), b = DecodeAndResize(true);
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (std::size_t i = 0; i < a.rowBytes(); ++i) {
      const double d = double(a.row(y)[i]) - double(b.row(y)[i]);
      sum += d * d;
    }
  const double mse = sum / (double(a.rowBytes()) * a.height());
  state.counters["psnr_dB"] = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}
BENCHMARK(BM_ResizeReducedDecode)->Unit(benchmark::kMillisecond);

void BM_CropLossless(benchmark::State& state) {
  const auto& jpeg = PhotoJpeg();
  std::vector<std::uint8_t> out;
  std::string error;
  for (auto _ : state) LosslessJpegCrop(jpeg.data(), jpeg.size(), {496, 0, 5495, 3999}, out, error);
}
BENCHMARK(BM_CropLossless)->Unit(benchmark::kMillisecond);

void BM_CropReencoded(benchmark::State& state) {
  const auto& jpeg = PhotoJpeg();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    Image img;
    LoadImageFromMemory(jpeg.data(), jpeg.size(), img);
    CropToRect(img, 500, 0, 5000, 4000);
    EncodeImage(img, OutputFormat::JPEG, out);
  }
}
BENCHMARK(BM_CropReencoded)->Unit(benchmark::kMillisecond);

void BM_QuarterTurn(benchmark::State& state) {
  Image img;
  LoadImageFromMemory(PhotoJpeg().data(), PhotoJpeg().size(), img);
  for (auto _ : state) FlipRotate(img, {false, false, 90});
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

}  // namespace
