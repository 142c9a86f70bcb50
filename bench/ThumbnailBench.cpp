// One thumbnail (fitted into 100 x 90) of a 24-megapixel camera-sized picture: a baseline JPEG
// (decoded at 1/8 in the DCT domain), the same JPEG progressive (every scan must be read), and a
// PNG (decoded whole). What the source browser's workers spend per file.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "imaging/Image.h"
#include "imaging/ImageIO.h"
#include "imaging/Thumbnail.h"

using namespace bv;

namespace {

Image Picture() {
  Image img;
  img.allocate(6000, 4000);
  std::uint32_t s = 11;
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < img.width(); ++x, p += 3) {
      s = s * 1664525u + 1013904223u;
      const int n = int(s >> 29);
      p[0] = std::uint8_t(128 + int(100 * std::sin(x / 97.0) * std::cos(y / 53.0)) + n);
      p[1] = std::uint8_t((x / 24 + y / 16 + n) & 255);
      p[2] = std::uint8_t((200 - y / 25 + n) & 255);
    }
  }
  return img;
}

// The three files, written once into a folder that lives as long as the program.
const std::string& FileOf(int kind) {
  static QTemporaryDir dir;
  static const std::array<std::string, 3> paths = [] {
    Image img = Picture();
    img.params.jpeg.quality = 92;
    const std::array<std::string, 3> p = {dir.filePath("baseline.jpg").toStdString(),
                                          dir.filePath("progressive.jpg").toStdString(),
                                          dir.filePath("picture.png").toStdString()};
    SaveImage(img, OutputFormat::JPEG, p[0]);
    img.params.jpeg.progressive = true;
    SaveImage(img, OutputFormat::JPEG, p[1]);
    SaveImage(img, OutputFormat::PNG, p[2]);
    return p;
  }();
  return paths[std::size_t(kind)];
}

void BM_Thumbnail(benchmark::State& state, int kind) {
  const std::string& path = FileOf(kind);
  for (auto _ : state) {
    Image thumb;
    if (!LoadThumbnail(path, 100, 90, thumb)) state.SkipWithError("cannot load");
    benchmark::DoNotOptimize(thumb.data());
  }
}
BENCHMARK_CAPTURE(BM_Thumbnail, baseline_jpeg, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail, progressive_jpeg, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail, png, 2)->Unit(benchmark::kMillisecond);

}  // namespace
