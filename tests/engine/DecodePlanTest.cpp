#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ConvertFile.h"
#include "engine/PlanDecodeSize.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"

namespace bv {
namespace {

// Returns an option set with only a resize to w by h switched on; each table row then changes it.
TOptionsInfo ResizeTo(int w, int h) {
  TOptionsInfo o;
  o.UseResize = true;
  o.resizeWidth = w;
  o.resizeHeight = h;
  return o;
}

// Every row starts from a 400 by 300 resize of a 4000 by 3000 source; a minimum of 0 by 0 means
// decode at full size.
TEST(PlanDecodeSize, OnlyWhenTheResizeComesFirstAndNothingNeedsEveryPixel) {
  struct Row {
    const char* rule;
    std::function<void(TOptionsInfo&)> set;
    int minW, minH;
  } rows[] = {
      {"a quarter or eighth size keeps twice the resampled size", [](TOptionsInfo&) {}, 800, 600},
      {"a half size needs to keep three quarters more",
       [](TOptionsInfo& o) {
         // At 1142 wide, 1.75 × 1142 = 1998.5 still fits in the half-size decode of 2000, so a
         // half size is allowed.
         o.resizeWidth = 1142;
         o.resizeHeight = 856;
       },
       2000, 1500},
      {"... and no less",
       [](TOptionsInfo& o) {
         // At 1143 wide, 1.75 × 1143 = 2000.25 exceeds the half size of 2000, so no reduction is
         // planned.
         o.resizeWidth = 1143;
         o.resizeHeight = 857;
       },
       0, 0},
      {"no resize: full size", [](TOptionsInfo& o) { o.UseResize = false; }, 0, 0},
      {"an enlargement: full size", [](TOptionsInfo& o) { o.resizeWidth = o.resizeHeight = 3000; },
       0, 0},
      {"a crop first: full size", [](TOptionsInfo& o) { o.UseCrop = true; }, 0, 0},
      {"sharpening first: full size",
       [](TOptionsInfo& o) {
         o.UseEffects = true;
         o.Sharpen = 3;
       },
       0, 0},
      {"other adjustments keep the size",
       [](TOptionsInfo& o) {
         o.UseEffects = true;
         o.brightness = 20;
       },
       800, 600},
      {"pixel replication needs every pixel", [](TOptionsInfo& o) { o.ResizeFilter = 10; }, 0, 0},
      {"a quarter turn first exchanges the sides",
       [](TOptionsInfo& o) {
         // Turned by 270, a 300 by 400 target is 400 by 300 upright, so the minimum is again twice
         // that, 800 by 600.
         o.UseRotate = o.Rotate = true;
         o.RotateIndex = 270;
         o.resizeWidth = 300;
         o.resizeHeight = 400;
       },
       800, 600},
  };
  // Each row gets a fresh copy of the base options, so the changes made by one row never reach the
  // next.
  for (const Row& row : rows) {
    TOptionsInfo o = ResizeTo(400, 300);
    row.set(o);
    // The size passed in is the upright size; the plan reports only the minimum, not the scale
    // factor the decoder picks.
    const DecodePlan plan = PlanDecodeSize(o, 4000, 3000);
    EXPECT_EQ(plan.minWidth, row.minW) << row.rule;
    EXPECT_EQ(plan.minHeight, row.minH) << row.rule;
  }
}

// A reduced decode gives exactly the sizes of a full decode, whatever the mode and the file's
// orientation, reports the file's own size as loaded, and nearly the same pixels.
TEST(PlanDecodeSize, ReducedDecodeGivesTheFullDecodesResult) {
  // Each mode resizes toward 173 by 101 in a different way, all far below the source, so a reduced
  // decode is always possible.
  QTemporaryDir tmp;
  const std::vector<std::pair<const char*, std::function<void(TOptionsInfo&)>>> modes = {
      {"pixels", [](TOptionsInfo&) {}},
      {"smart cropping", [](TOptionsInfo& o) { o.SmartCropping = true; }},
      {"percentage",
       [](TOptionsInfo& o) {
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 12345;
       }},
      {"one side",
       [](TOptionsInfo& o) {
         o.InPixel = false;
         o.BasedSideNo = 3;
         o.BasedSize = 111;
       }},
      {"turned, then pixels",
       [](TOptionsInfo& o) {
         o.UseRotate = o.Rotate = true;
         o.RotateIndex = 90;
       }},
  };
  // Orientation 1 keeps the stored 1001 by 757, and orientation 6 shows it upright as 757 by 1001.
  for (int orientation : {1, 6}) {
    Image src;
    // The odd sides make the reduced sizes round, so a rounding difference between the two paths
    // would change the output size.
    ASSERT_TRUE(src.allocate(1001, 757));
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x)
        src.setPixel(x, y,
                     Rgb{std::uint8_t(x / 4), std::uint8_t(y / 3), std::uint8_t((x + y) / 7)});
    Exiv2::ExifData ed;
    ed["Exif.Image.Orientation"] = std::uint16_t(orientation);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    src.params.meta.exif.assign(blob.begin(), blob.end());
    const std::string in = tmp.filePath("in.jpg").toStdString();
    ASSERT_TRUE(SaveImage(src, OutputFormat::JPEG, in));
    // The upright sizes are what the plan is given and what the conversion must report as loaded.
    const int W = orientation == 6 ? 757 : 1001, H = orientation == 6 ? 1001 : 757;

    for (const auto& [name, set] : modes) {
      SCOPED_TRACE(std::string(name) + " orientation " + std::to_string(orientation));
      ConvertSettings s;
      s.page.OutputFormat = 3;  // PNG: no coding loss in the comparison
      s.page.UseAdvancedOptions = true;
      s.page.AdvancedOptions = ResizeTo(173, 101);
      set(s.page.AdvancedOptions);
      // The plan's minimum, measured upright, gives a reduced picture no smaller than it.
      const DecodePlan plan = PlanDecodeSize(s.page.AdvancedOptions, W, H);
      ASSERT_TRUE(plan.reduces());
      LoadOptions opt;
      opt.minWidth = plan.minWidth;
      opt.minHeight = plan.minHeight;
      Image decoded;
      // The decoder may pick any reduction at least as large as the plan's minimum, but narrower
      // than the full width.
      ASSERT_TRUE(LoadImage(in, decoded, opt));
      EXPECT_LT(decoded.width(), W);
      EXPECT_GE(decoded.width(), plan.minWidth);
      EXPECT_GE(decoded.height(), plan.minHeight);

      Image reducedWork, fullWork;
      std::vector<std::uint8_t> reduced, full;
      // The conversion must report the file's own upright size even though it decoded fewer
      // pixels.
      const ConvertResult r = ConvertFile(reducedWork, QString::fromStdString(in), s, reduced);
      ASSERT_EQ(r.status, ConvertStatus::Written);
      EXPECT_EQ(r.loadedWidth, W);
      EXPECT_EQ(r.loadedHeight, H);
      // The same conversion of a PNG copy is decoded at full size.
      const std::string png = tmp.filePath("in.png").toStdString();
      // The PNG copy holds the same upright pixels, and a PNG is decoded whole, so it gives the
      // full-decode reference.
      Image upright;
      ASSERT_TRUE(LoadImage(in, upright));
      ASSERT_TRUE(SaveImage(upright, OutputFormat::PNG, png));
      ASSERT_EQ(ConvertFile(fullWork, QString::fromStdString(png), s, full).status,
                ConvertStatus::Written);

      Image a, b;
      ASSERT_TRUE(LoadImageFromMemory(reduced.data(), reduced.size(), a));
      ASSERT_TRUE(LoadImageFromMemory(full.data(), full.size(), b));
      ASSERT_EQ(a.width(), b.width());
      ASSERT_EQ(a.height(), b.height());
      double sum = 0;
      for (int y = 0; y < a.height(); ++y)
        for (std::size_t i = 0; i < a.rowBytes(); ++i)
          sum += std::abs(int(a.row(y)[i]) - int(b.row(y)[i]));
      // The mean absolute difference per byte must stay under 3, which allows for the reduced
      // decode's rounding but not for a shifted or misscaled picture.
      EXPECT_LT(sum / double(a.rowBytes() * std::size_t(a.height())), 3.0);
    }
  }
}

// A JPEG whose first step is the resize is resized as its rows are decoded; the output is byte
// for byte the one of the same conversion through a picture held whole (forced here by a
// flip/rotate step that does nothing), whatever the mode, the decode size and the file's kind.
TEST(StreamedResize, GivesTheOutputOfTheWholePicturePath) {
  QTemporaryDir tmp;
  Image noise;
  ASSERT_TRUE(noise.allocate(1203, 811));
  // The linear congruential sequence gives repeatable noise: its top three or two bits add 0 to 7
  // or 0 to 3 to the red and blue gradients.
  std::uint32_t seed = 99;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      noise.setPixel(x, y, Rgb{std::uint8_t(x / 5 + (seed >> 29)), std::uint8_t(y / 4),
                               std::uint8_t((x + y) / 9 + (seed >> 30))});
    }
  // Baseline and progressive JPEGs go through the streamed path; the grey one is decoded whole, as
  // its name says.
  struct Source {
    const char* name;
    std::function<void(Image&)> set;
  } sources[] = {
      {"baseline", [](Image&) {}},
      {"progressive", [](Image& i) { i.params.jpeg.progressive = true; }},
      {"grey (decoded whole)", [](Image& i) { i.params.jpeg.colorSpace = JpegColorSpace::Gray; }},
  };
  const std::vector<std::pair<const char*, std::function<void(TOptionsInfo&)>>> modes = {
      {"fit, decoded at a quarter", [](TOptionsInfo&) {}},
      {"fit, decoded whole", [](TOptionsInfo& o) { o.resizeWidth = o.resizeHeight = 900; }},
      {"smart cropping",
       [](TOptionsInfo& o) {
         o.SmartCropping = true;
         o.resizeWidth = 300;
       }},
      {"percentage, enlarged",
       [](TOptionsInfo& o) {
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 12345;
       }},
  };
  for (const Source& source : sources) {
    Image src = noise;
    source.set(src);
    // Only the first four letters name the file, so each source gets its own input.
    const QString in = tmp.filePath(QString::fromLatin1(source.name).left(4) + ".jpg");
    ASSERT_TRUE(SaveImage(src, OutputFormat::JPEG, in.toStdString()));
    for (const auto& [name, set] : modes) {
      SCOPED_TRACE(std::string(source.name) + ", " + name);
      ConvertSettings s;
      s.page.OutputFormat = 3;  // PNG
      s.page.UseAdvancedOptions = true;
      s.page.AdvancedOptions = ResizeTo(200, 150);
      set(s.page.AdvancedOptions);
      ConvertSettings whole = s;
      whole.page.AdvancedOptions.UseRotate = true;  // a step before the resize, doing nothing
      Image a, b;
      std::vector<std::uint8_t> streamed, reference;
      // The streamed path must still report the file's full size as loaded.
      const ConvertResult r = ConvertFile(a, in, s, streamed);
      ASSERT_EQ(r.status, ConvertStatus::Written);
      EXPECT_EQ(r.loadedWidth, 1203);
      EXPECT_EQ(r.loadedHeight, 811);
      ASSERT_EQ(ConvertFile(b, in, whole, reference).status, ConvertStatus::Written);
      // Both outputs are PNG, so they must be identical byte for byte, not just close.
      EXPECT_TRUE(streamed == reference);
    }
  }
}

// After a quarter turn, a JPEG keeping its Exif says Orientation 1 and the new pixel size.
TEST(QuarterTurn, JpegExifTakesTheTurnedSize) {
  // The Exif holds a make, orientation 1 and the 64 by 32 pixel size; all of them must still be
  // right after the turn.
  QTemporaryDir tmp;
  Image src = test::MakeGradient(64, 32);
  Exiv2::ExifData ed;
  ed["Exif.Image.Make"] = "Camco";
  ed["Exif.Image.Orientation"] = std::uint16_t(1);
  ed["Exif.Photo.PixelXDimension"] = std::uint32_t(64);
  ed["Exif.Photo.PixelYDimension"] = std::uint32_t(32);
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
  src.params.meta.exif.assign(blob.begin(), blob.end());
  const QString in = tmp.filePath("in.jpg"), out = tmp.filePath("out.jpg");
  ASSERT_TRUE(SaveImage(src, OutputFormat::JPEG, in.toStdString()));

  ConvertSettings s;
  s.page.UseAdvancedOptions = true;
  s.page.AdvancedOptions.UseRotate = s.page.AdvancedOptions.Rotate = true;
  // A 270 turn is counter-clockwise, so the 64 by 32 source comes out 32 wide and 64 high.
  s.page.AdvancedOptions.RotateIndex = 270;
  Image work;
  ASSERT_EQ(ConvertFile(work, in, out, s).status, ConvertStatus::Written);
  ExifTags tags;
  ASSERT_TRUE(ReadExifTags(out.toStdString(), tags));
  // The pixels are turned, so the orientation stays 1 and the pixel sizes are exchanged; the make
  // tag is carried over.
  EXPECT_EQ(tags.orientation(), 1);
  EXPECT_EQ(tags.pixelWidth(), 32);
  EXPECT_EQ(tags.pixelHeight(), 64);
  EXPECT_EQ(tags.make(), "Camco");
  Image back;
  ASSERT_TRUE(LoadImage(out.toStdString(), back));
  EXPECT_EQ(back.width(), 32);
  // A quarter turn counter-clockwise brings the top-right corner to the top left.
  const Rgb corner = back.pixel(1, 1), expected = src.pixel(62, 1);
  // Counter-clockwise, output (x, y) comes from source (63 − y, x), so (1, 1) comes from (62, 1);
  // the tolerance of 12 allows for two JPEG encodings.
  EXPECT_NEAR(corner.r, expected.r, 12);
  EXPECT_NEAR(corner.g, expected.g, 12);
}

}  // namespace
}  // namespace bv
