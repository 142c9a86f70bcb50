#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CodecFixtures.h"
#include "imaging/ImageIO.h"
#include "imaging/Watermark.h"

using namespace bv;

namespace {

constexpr Rgb kGrey{100, 100, 100};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

Image Filled(int w, int h, Rgb c, bool alpha = false) {
  Image img;
  img.allocate(w, h, alpha);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

// A 10 x 10 black logo square on white, with a white pixel inside the logo.
Image LogoOnWhite() {
  Image logo = Filled(20, 20, kWhite);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) logo.setPixel(x, y, kBlack);
  logo.setPixel(10, 10, kWhite);
  return logo;
}

}  // namespace

TEST(Watermark, PlacementWithAndWithoutTheShadowMargin) {
  WatermarkParams p;
  p.position = 6;
  EXPECT_EQ(PlaceWatermark(800, 600, 100, 50, p).x, 700);
  EXPECT_EQ(PlaceWatermark(800, 600, 100, 50, p).y, 550);
  p.shadow = true;
  EXPECT_EQ(PlaceWatermark(800, 600, 100, 50, p).x, 697);
  EXPECT_EQ(PlaceWatermark(800, 600, 100, 50, p).y, 547);
  p = {};
  p.position = 3;
  EXPECT_EQ(PlaceWatermark(801, 600, 100, 50, p).x, 350);
}

// Without the background the bottom-right pixel's colour disappears, inside the logo too; with
// it every pixel is kept.
TEST(Watermark, KeyColourOfTheBackground) {
  WatermarkParams p;
  p.position = 0;
  p.background = false;
  Image img = Filled(30, 30, kGrey);
  ASSERT_TRUE(StampWatermark(img, LogoOnWhite(), p));
  EXPECT_EQ(img.pixel(0, 0), kGrey);
  EXPECT_EQ(img.pixel(10, 10), kGrey);
  EXPECT_EQ(img.pixel(6, 6), kBlack);

  p.background = true;
  Image kept = Filled(30, 30, kGrey);
  Image logo = LogoOnWhite();
  logo.setPixel(7, 7, kWatermarkKey);  // the one colour a kept background still loses
  StampWatermark(kept, logo, p);
  EXPECT_EQ(kept.pixel(0, 0), kWhite);
  EXPECT_EQ(kept.pixel(10, 10), kWhite);
  EXPECT_EQ(kept.pixel(7, 7), kGrey);
  EXPECT_EQ(kept.pixel(25, 25), kGrey);
}

TEST(Watermark, RoundCornersOnlyWithTheBackground) {
  WatermarkParams p;
  p.position = 0;
  p.round = true;
  p.background = true;
  Image img = Filled(30, 30, kGrey);
  StampWatermark(img, Filled(20, 20, kBlack), p);
  EXPECT_EQ(img.pixel(0, 0), kGrey);
  EXPECT_EQ(img.pixel(1, 0), kGrey);
  EXPECT_EQ(img.pixel(19, 19), kGrey);
  EXPECT_EQ(img.pixel(1, 1), kBlack);
  EXPECT_EQ(img.pixel(2, 0), kBlack);

  // Without the background the flat background is keyed out and round has no effect.
  Image withWhiteCorner = Filled(20, 20, kBlack);
  withWhiteCorner.setPixel(19, 19, kWhite);
  p.background = false;
  Image square = Filled(30, 30, kGrey);
  StampWatermark(square, withWhiteCorner, p);
  EXPECT_EQ(square.pixel(0, 0), kBlack);
}

// A watermark with its own alpha is used as it is, whatever background and round say.
TEST(Watermark, OwnAlphaIsUsedAsItIs) {
  Image wm = Filled(10, 10, Rgb{1, 11, 111}, true);
  wm.alphaRow(5)[5] = 0;
  for (bool background : {false, true}) {
    WatermarkParams p;
    p.position = 0;
    p.background = background;
    p.round = true;
    Image img = Filled(20, 20, kGrey);
    StampWatermark(img, wm, p);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{1, 11, 111})) << background;
    EXPECT_EQ(img.pixel(9, 9), (Rgb{1, 11, 111})) << background;
    EXPECT_EQ(img.pixel(5, 5), kGrey) << background;
  }
}

TEST(Watermark, OpacityCutOffAndShadow) {
  WatermarkParams p;
  p.position = 0;
  p.opacity = 128;
  Image half = Filled(4, 4, kBlack);
  StampWatermark(half, Filled(4, 4, kWhite), p);
  EXPECT_EQ(half.pixel(2, 2).r, 128);

  // WaterX -20 at Top-Left: the left 20 columns are cut off; the image keeps its size.
  Image wm = Filled(30, 5, kBlack);
  for (int x = 0; x < 30; ++x) wm.setPixel(x, 0, Rgb{std::uint8_t(x), 0, 0});
  p = {};
  p.position = 0;
  p.offsetX = -20;
  Image cut = Filled(50, 50, kGrey);
  StampWatermark(cut, wm, p);
  EXPECT_EQ(cut.width(), 50);
  EXPECT_EQ(cut.pixel(0, 0), (Rgb{20, 0, 0}));
  EXPECT_EQ(cut.pixel(9, 0), (Rgb{29, 0, 0}));
  EXPECT_EQ(cut.pixel(10, 0), kGrey);

  // Larger than the image: the overlapping part only.
  Image small = Filled(8, 6, kGrey);
  p = {};
  p.position = 3;
  StampWatermark(small, Filled(40, 40, kBlack), p);
  EXPECT_EQ(small.width(), 8);
  EXPECT_EQ(small.pixel(7, 5), kBlack);

  // The 1-pixel soft shadow falls right of and below the watermark, inside its 3-pixel margin.
  p = {};
  p.position = 0;
  p.shadow = true;
  Image shadowed = Filled(20, 20, kWhite);
  StampWatermark(shadowed, Filled(10, 10, Rgb{0, 200, 0}), p);
  EXPECT_EQ(shadowed.pixel(9, 9), (Rgb{0, 200, 0}));
  EXPECT_LT(shadowed.pixel(10, 5).r, 128);
  EXPECT_LT(shadowed.pixel(5, 10).r, 128);
  EXPECT_EQ(shadowed.pixel(13, 5), kWhite);
  EXPECT_EQ(shadowed.pixel(5, 0), (Rgb{0, 200, 0}));
}

// An image with its own alpha takes the watermark into it and keeps its rectangle.
TEST(Watermark, MergedIntoAnImageWithAlpha) {
  Image img = Filled(10, 10, kGrey, true);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) img.alphaRow(y)[x] = 0;
  WatermarkParams p;
  p.position = 6;
  p.offsetX = 2;
  StampWatermark(img, Filled(4, 4, kBlack), p);
  ASSERT_TRUE(img.hasAlpha());
  EXPECT_EQ(img.width(), 10);
  EXPECT_EQ(img.alphaAt(9, 9), 255);
  EXPECT_EQ(img.pixel(9, 9), kBlack);
  EXPECT_EQ(img.alphaAt(7, 9), 0);
}

// Loaded like a source image (upright) but keeping the alpha a source TGA would lose.
TEST(Watermark, LoadKeepsAlphaAndTurnsUpright) {
  QTemporaryDir dir;
  Image rgba = Filled(3, 2, kBlack, true);
  rgba.alphaRow(0)[0] = 0;
  const test::Bytes tga = test::MakeTgaOf(rgba, false, true);
  const std::string tgaPath = (dir.path() + "/mark.tga").toStdString();
  ASSERT_TRUE(WriteFileAtomically(tgaPath, tga.data(), tga.size()));
  Image wm;
  ASSERT_TRUE(LoadWatermark(tgaPath, wm));
  ASSERT_TRUE(wm.hasAlpha());
  EXPECT_EQ(wm.alphaAt(0, 0), 0);
  Image source;
  ASSERT_TRUE(LoadImage(tgaPath, source));
  EXPECT_FALSE(source.hasAlpha());

  Image turned = Filled(4, 2, kGrey);
  // Exif, little-endian, one IFD0 entry: Orientation (0x0112) SHORT 6.
  turned.params.meta.exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                             0,   1,   0,  0, 0, 6, 0, 0, 0, 0, 0,    0,    0};
  const std::string jpgPath = (dir.path() + "/mark.jpg").toStdString();
  ASSERT_TRUE(SaveImage(turned, OutputFormat::JPEG, jpgPath));
  ASSERT_TRUE(LoadWatermark(jpgPath, wm));
  EXPECT_EQ(wm.width(), 2);
  EXPECT_EQ(wm.height(), 4);

  EXPECT_FALSE(LoadWatermark((dir.path() + "/missing.png").toStdString(), wm));
  EXPECT_TRUE(wm.isEmpty());
}
