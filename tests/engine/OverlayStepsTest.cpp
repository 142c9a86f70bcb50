/*
 * Tests for the watermark and border steps: how the watermark opacity is derived from a
 * percentage, how run-wide resources track the logo file on disk, and a whole conversion that
 * frames an image before stamping it. Each test writes PNGs into a temporary directory and reads
 * pixels back. The watermark test runs the same options with and without a shared resource context
 * and expects identical pixels either way.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "engine/ConvertFile.h"
#include "engine/OptionSteps.h"
#include "engine/OverlaySteps.h"
#include "engine/RunResources.h"
#include "imaging/ImageIO.h"

using namespace bv;

namespace {

// Builds an image of size w by h with every pixel set to c; the tests use it both as input images
// and as logos.
Image Filled(int w, int h, Rgb c) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

void Save(const Image& img, const QString& path) {
  std::string err;
  ASSERT_TRUE(SaveImage(img, OutputFormat::PNG, path.toStdString(), &err)) << err;
}

// Compares sizes, then raw buffer bytes over a's rowBytes times height, so any row padding must
// match too.
bool SamePixels(const Image& a, const Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.data(), a.data() + a.rowBytes() * a.height(), b.data());
}

constexpr Rgb kGrey{100, 110, 120};

}  // namespace

// Worked values: 50% gives 127.5, which becomes 128; 30% gives 76.5, which becomes 76; 1% gives
// 2.55, which becomes 3; 150% is capped at 255.
TEST(WatermarkParamsFrom, OpacityIsPercentOf255RoundedHalfToEven) {
  struct Case {
    int percent, alpha;
  } cases[] = {{50, 128}, {100, 255}, {0, 0}, {1, 3}, {99, 252}, {30, 76}, {150, 255}};
  TOptionsInfo o;
  for (const Case& c : cases) {
    o.WaterTrans = c.percent;
    EXPECT_EQ(WatermarkParamsFrom(o).opacity, c.alpha) << c.percent;
  }
}

// A run decodes the watermark once and stamps what reading it for each file would; a changed
// file is read again, a vanished one stamps nothing and says so.
TEST(WatermarkStep, RunResourcesFollowTheFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/logo.png";
  Save(Filled(10, 10, Rgb{200, 0, 0}), path);
  TOptionsInfo o;
  o.UseWatermark = true;
  o.ImageFilename = path;
  o.WaterPosition = 0;
  o.WaterShadow = true;
  const auto resources = PrepareRunResources(o);
  ASSERT_TRUE(resources->watermark);

  // shared reads the logo through the prepared resources, while perFile has none, so the pixel
  // comparison shows both routes stamp the same result.
  StepContext shared, perFile;
  shared.resources = resources.get();
  Image a = Filled(40, 30, kGrey), b = Filled(40, 30, kGrey);
  EXPECT_TRUE(ApplyAdvancedOptions(a, o, shared).empty());
  EXPECT_TRUE(ApplyAdvancedOptions(b, o, perFile).empty());
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(a.pixel(5, 5), (Rgb{200, 0, 0}));

  // The replacement logo is 12 pixels wide, so pixel (11, 5) turns blue only if the file is read
  // again rather than the 10-pixel copy being reused.
  Save(Filled(12, 12, Rgb{0, 0, 200}), path);
  Image changed = Filled(40, 30, kGrey);
  ApplyAdvancedOptions(changed, o, shared);
  EXPECT_EQ(changed.pixel(11, 5), (Rgb{0, 0, 200}));

  // With the file gone, the step reports one failure and leaves the image untouched.
  ASSERT_TRUE(QFile::remove(path));
  Image gone = Filled(40, 30, kGrey);
  const std::vector<StepFailure> failures = ApplyAdvancedOptions(gone, o, shared);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].step, "watermark");
  EXPECT_NE(failures[0].message.find("does not exist"), std::string::npos);
  EXPECT_EQ(gone.pixel(5, 5), kGrey);

  // Workers asking at once all get the same decoded watermark once the file is back.
  Save(Filled(10, 10, Rgb{0, 200, 0}), path);
  std::vector<std::thread> workers;
  std::vector<const Image*> seen(4);
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&, i] { seen[i] = resources->watermark->Current().get(); });
  for (auto& t : workers) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const Image* s : seen) EXPECT_EQ(s, seen[0]);
}

// A whole conversion with the default border and a watermark at Bottom-Right.
TEST(OverlaySteps, ConvertFileFramesThenStampsTheFramedImage) {
  QTemporaryDir dir;
  const QString input = dir.path() + "/in.png", output = dir.path() + "/out.png";
  const QString logo = dir.path() + "/logo.png";
  Save(Filled(100, 100, kGrey), input);
  Save(Filled(20, 10, Rgb{0, 0, 0}), logo);
  ConvertSettings s;
  s.page.OutputFormat = 3;
  s.page.UseAdvancedOptions = true;
  s.page.AdvancedOptions.UseBorder = true;
  s.page.AdvancedOptions.UseWatermark = true;
  s.page.AdvancedOptions.ImageFilename = logo;
  s.page.AdvancedOptions.WaterPosition = 6;
  s.page.AdvancedOptions.WaterTrans = 50;
  s.resources = PrepareRunResources(s.page.AdvancedOptions);
  Image work;
  const ConvertResult r = ConvertFile(work, input, output, s);
  ASSERT_EQ(r.status, ConvertStatus::Written);
  EXPECT_TRUE(r.stepFailures.empty());
  Image out;
  ASSERT_TRUE(LoadImage(output.toStdString(), out));
  // A 100×100 input comes out as 141×141 with the default border.
  ASSERT_EQ(out.width(), 141);
  ASSERT_EQ(out.height(), 141);
  // Half-strength black over the shadow background in the bottom-right corner.
  EXPECT_EQ(out.pixel(140, 140), (Rgb{127, 127, 127}));
  EXPECT_EQ(out.pixel(140, 131), (Rgb{127, 127, 127}));
  // x=120 is just left of the logo, so that pixel keeps the white background.
  EXPECT_EQ(out.pixel(120, 140), (Rgb{255, 255, 255}));
  EXPECT_EQ(out.pixel(60, 60), kGrey);
}
