/*
 * Checks that the colour-related options reach the files ConvertFile writes. One test checks that
 * the options struct maps field by field onto the parameter structs of the colour, resolution and
 * colour-depth steps. The fixture tests write a source PNG into a per-test temporary directory,
 * convert it with advanced options on, and read the output back. They then compare pixels, palette
 * entries and header bytes against what the steps should produce.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>
#include <vector>

#include "TestSupport.h"
#include "engine/ColorSteps.h"
#include "engine/ConvertFile.h"
#include "imaging/ImageIO.h"

using namespace bv;

namespace {

// Collects the distinct colours of the picture, so a test can count them or look each one up in a
// palette.
std::set<Color> Colors(const Image& img) {
  std::set<Color> out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.insert(RgbToColor(img.pixel(x, y)));
  return out;
}

// Lists every pixel in row-major order, so two pictures of equal size compare exactly, position by
// position.
std::vector<Color> Pixels(const Image& img) {
  std::vector<Color> out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.push_back(RgbToColor(img.pixel(x, y)));
  return out;
}

// Returns whatever LoadImage left in a default image; the result of LoadImage is not checked here.
Image Load(const QString& path) {
  Image img;
  LoadImage(path.toStdString(), img);
  return img;
}

// Each test gets its own temporary directory for all its files, and one working image that is
// passed to every conversion.
class ColorStepsTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  Image work;
  QString P(const char* name) const { return tmp.filePath(QString::fromUtf8(name)); }

  void Save(const Image& img, const char* name) {
    std::string err;
    ASSERT_TRUE(SaveImage(img, OutputFormat::PNG, P(name).toStdString(), &err)) << err;
  }

  // Turns advanced options on so that the given option set is applied; without UseAdvancedOptions
  // the steps would not be asked for.
  ConvertResult Convert(const char* in, const char* out, int format, const TOptionsInfo& o) {
    ConvertSettings s;
    s.page.OutputFormat = format;
    s.page.UseAdvancedOptions = true;
    s.page.AdvancedOptions = o;
    return ConvertFile(work, P(in), P(out), s);
  }
};

}  // namespace

// Each field gets a distinct value so that a swapped or dropped field shows up as a mismatch in
// the compared vectors.
TEST(ColorStepsMapping, EveryFieldReachesItsOperation) {
  TOptionsInfo o;
  o.brightness = 1, o.contrast = 2, o.gamma = 3.5, o.hue = 4, o.saturation = 5;
  o.lightness = 6, o.red = 7, o.green = 8, o.blue = 9, o.Sharpen = -10;
  o.grayScale = true, o.Negative = false, o.Sepia = true;
  const ColorAdjustParams p = ColorAdjustParamsFrom(o);
  EXPECT_EQ((std::vector<int>{p.brightness, p.contrast, p.hue, p.saturation, p.lightness, p.red,
                              p.green, p.blue, p.sharpen}),
            (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, -10}));
  EXPECT_EQ(p.gamma, 3.5);
  EXPECT_TRUE(p.grayscale && !p.negative && p.sepia);

  // The second argument of ColorDepthParamsFrom picks the output format; 1 gives BMP here, the
  // same number the conversion tests use for .bmp files.
  o.DPIX = 300, o.DPIY = 150, o.colorDepthIndex = 16;
  EXPECT_EQ(ResolutionParamsFrom(o).dpiX, 300);
  EXPECT_EQ(ResolutionParamsFrom(o).dpiY, 150);
  EXPECT_EQ(ColorDepthParamsFrom(o, 1).colors, 16);
  EXPECT_EQ(ColorDepthParamsFrom(o, 1).format, OutputFormat::BMP);
  EXPECT_EQ(ColorDepthParamsFrom(o, 9).format, OutputFormat::JPEG);  // unknown index: JPEG

  // The three rows are built, so the command line does not warn about them.
  o.UseEffects = o.UseDPI = o.UseColorDepth = true;
  EXPECT_TRUE(UnbuiltActiveSteps(o).empty());
}

// Sixteen colours are written as a 4-bit palette BMP, an 8-bit palette PNG, a 4-bit GIF and
// TIFF, each holding exactly the quantised colours, and as an ordinary 24-bit JPEG.
TEST_F(ColorStepsTest, SixteenColoursPerOutputFormat) {
  const Image src = test::MakeGradient(64, 48);
  Save(src, "in.png");
  Image expected = src;
  // The reference result quantises the source directly, so every lossless output must hold exactly
  // these pixels.
  ASSERT_TRUE(SetColorDepth(expected, {16, OutputFormat::PNG}));
  ASSERT_LE(Colors(expected).size(), 16u);

  TOptionsInfo o;
  o.UseColorDepth = true;
  o.colorDepthIndex = 16;
  struct Row {
    int format;
    const char* out;
    int bits, samples;
  };
  // Each row pairs an output-format number with its file and the bits per sample and samples per
  // pixel expected when read back; only JPEG has three samples.
  for (const Row& r : {Row{1, "o.bmp", 4, 1}, Row{3, "o.png", 8, 1}, Row{2, "o.gif", 4, 1},
                       Row{5, "o.tif", 4, 1}, Row{0, "o.jpg", 8, 3}}) {
    const ConvertResult res = Convert("in.png", r.out, r.format, o);
    ASSERT_EQ(res.status, ConvertStatus::Written) << r.out << res.error.toStdString();
    EXPECT_TRUE(res.stepFailures.empty()) << r.out;
    const Image back = Load(P(r.out));
    EXPECT_EQ(back.params.bitsPerSample, r.bits) << r.out;
    EXPECT_EQ(back.params.samplesPerPixel, r.samples) << r.out;
    // JPEG is lossy, so its pixels are not compared; only its 24-bit layout is checked.
    if (r.format != 0) {
      EXPECT_EQ(Pixels(back), Pixels(expected)) << r.out;
    }
  }
  const QByteArray bmp = test::ReadBytes(P("o.bmp"));
  EXPECT_EQ(std::uint8_t(bmp[28]), 4);  // biBitCount
  std::set<Color> palette;
  // The palette starts at byte 54, after the 14-byte file header and the 40-byte info header, with
  // 4 bytes per entry.
  for (int i = 0; i < 16; ++i) {
    const char* e = bmp.constData() + 54 + i * 4;  // blue, green, red, reserved
    palette.insert(RgbToColor(std::uint8_t(e[2]), std::uint8_t(e[1]), std::uint8_t(e[0])));
  }
  for (Color c : Colors(expected)) EXPECT_TRUE(palette.count(c)) << std::hex << c;
  const QByteArray png = test::ReadBytes(P("o.png"));
  // Byte 24 is the first byte after the 8-byte signature and the IHDR length, type, width and
  // height fields (8 + 4 + 4 + 4 + 4).
  EXPECT_EQ(int(png[24]), 8);  // IHDR bit depth
  EXPECT_EQ(int(png[25]), 3);  // colour type: palette
}

// The alpha plane goes before quantising: transparent pixels show their stored colour and the
// output has no transparency.
TEST_F(ColorStepsTest, ColourDepthDropsAlphaFirst) {
  Image src = test::MakeGradient(20, 20, true);
  src.setPixel(5, 5, Rgb{200, 10, 10});
  // Only pixel (5, 5) is made fully transparent; its stored colour must still come out unchanged.
  src.alphaRow(5)[5] = 0;
  Save(src, "alpha.png");
  TOptionsInfo o;
  o.UseColorDepth = true;
  o.colorDepthIndex = 167;
  ASSERT_EQ(Convert("alpha.png", "alpha-out.png", 3, o).status, ConvertStatus::Written);
  const Image back = Load(P("alpha-out.png"));
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_EQ(back.pixel(5, 5), (Rgb{200, 10, 10}));
}

TEST_F(ColorStepsTest, AdjustmentsAndResolutionReachTheFile) {
  Image white;
  white.allocate(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) white.setPixel(x, y, Rgb{255, 255, 255});
  Save(white, "white.png");
  TOptionsInfo o;
  o.UseEffects = true;
  o.Sepia = true;
  o.UseDPI = true;
  o.DPIX = 300;
  o.DPIY = 150;
  ASSERT_EQ(Convert("white.png", "sepia.tif", 5, o).status, ConvertStatus::Written);
  const Image back = Load(P("sepia.tif"));
  // A white source under sepia is expected to come out as exactly this colour in the lossless
  // TIFF.
  EXPECT_EQ(back.pixel(3, 3), (Rgb{255, 230, 160}));
  // The resolution is compared with a tolerance because it is read back as a floating value.
  EXPECT_NEAR(back.params.dpiX, 300, 0.01);
  EXPECT_NEAR(back.params.dpiY, 150, 0.01);
}
