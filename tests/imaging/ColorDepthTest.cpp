#include <gtest/gtest.h>

#include "CodecTestHelpers.h"
#include "TestSupport.h"
#include "imaging/ColorDepth.h"

using namespace bv;

namespace {

Image FlatGrey(int w, int h, int v) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, Rgb{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
  return img;
}

}  // namespace

TEST(ColorDepth, ResolutionNeedsBothValues) {
  Image img = FlatGrey(2, 2, 0);
  SetResolution(img, {300, 0});
  EXPECT_EQ(img.params.dpiX, 96);
  SetResolution(img, {300, 150});
  EXPECT_EQ(img.params.dpiX, 300);
  EXPECT_EQ(img.params.dpiY, 150);
}

TEST(ColorDepth, OrderedDitherFollowsTheLuminance) {
  // Every 8 x 8 tile of a flat grey holds one white pixel per 4 levels of luminance.
  for (auto [level, whites] : {std::pair{0, 0}, {1, 0}, {2, 1}, {128, 32}, {200, 50}, {255, 64}}) {
    Image img = FlatGrey(16, 16, level);
    DitherBlackWhite(img);
    int white = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const Rgb c = img.pixel(x, y);
        ASSERT_TRUE(c == (Rgb{0, 0, 0}) || c == (Rgb{255, 255, 255})) << level;
        white += c.r == 255;
      }
    EXPECT_EQ(white, 4 * whites) << level;
  }
  // Half grey is an even checkerboard-like pattern, not a block: each row of a tile is half white.
  Image half = FlatGrey(8, 8, 128);
  DitherBlackWhite(half);
  for (int y = 0; y < 8; ++y) {
    int white = 0;
    for (int x = 0; x < 8; ++x) white += half.pixel(x, y).r == 255;
    EXPECT_EQ(white, 4) << y;
  }
}

TEST(ColorDepth, ReducesColoursAfterDroppingAlpha) {
  const Image src = test::MakeGradient(60, 40, true);  // many colours, varied alpha
  for (int n : {2, 3, 16, 256, 1000}) {
    Image img = src;
    ASSERT_TRUE(SetColorDepth(img, {n, OutputFormat::PNG}));
    EXPECT_FALSE(img.hasAlpha()) << n;
    EXPECT_LE(test::CountColors(img), std::size_t(n)) << n;
  }
  // 167 (true colour), values above 1024 and below 2 keep the pixels; the alpha goes in any case,
  // leaving transparent pixels in their stored colour.
  for (int n : {167, 1025, 1, 0, -4}) {
    Image img = src;
    ASSERT_TRUE(SetColorDepth(img, {n, OutputFormat::BMP}));
    EXPECT_FALSE(img.hasAlpha()) << n;
    EXPECT_TRUE(test::SamePixels(img, src)) << n;
  }
  // An image with no more colours than asked keeps exactly its own.
  const Image few = test::MakePaletteImage(30, 20, 16);
  Image img = few;
  ASSERT_TRUE(SetColorDepth(img, {16, OutputFormat::GIF}));
  EXPECT_TRUE(test::SamePixels(img, few));
}

TEST(ColorDepth, SetsTheWriterLayoutPerFormat) {
  struct Row {
    int colors;
    OutputFormat format;
    int bits, samples;  // expected; the writer starts at 7 x 2 so "untouched" shows
  };
  const Row rows[] = {
      {16, OutputFormat::BMP, 4, 1},   {16, OutputFormat::PNG, 8, 1},
      {16, OutputFormat::JPEG, 7, 2},  {16, OutputFormat::JP2, 7, 2},
      {16, OutputFormat::GIF, 4, 1},   {16, OutputFormat::TIFF, 4, 1},
      {2, OutputFormat::BMP, 1, 1},    {2, OutputFormat::PNG, 8, 1},
      {8, OutputFormat::GIF, 3, 1},    {256, OutputFormat::TIFF, 8, 1},
      {167, OutputFormat::BMP, 8, 3},  {167, OutputFormat::GIF, 8, 3},
      {167, OutputFormat::JPEG, 7, 2}, {100, OutputFormat::BMP, 7, 2},
      {512, OutputFormat::PNG, 7, 2},
  };
  for (const Row& r : rows) {
    Image img = test::MakeGradient(10, 10);
    img.params.bitsPerSample = 7;
    img.params.samplesPerPixel = 2;
    ASSERT_TRUE(SetColorDepth(img, {r.colors, r.format}));
    EXPECT_EQ(img.params.bitsPerSample, r.bits) << r.colors << " format " << int(r.format);
    EXPECT_EQ(img.params.samplesPerPixel, r.samples) << r.colors << " format " << int(r.format);
  }
  // TIFF: a palette is asked for even when the source was grey, and 24-bit leaves grey behind.
  Image tiff = test::MakeGradient(10, 10);
  tiff.params.tiff.photometric = TiffPhotometric::MinIsBlack;
  SetColorDepth(tiff, {16, OutputFormat::TIFF});
  EXPECT_EQ(tiff.params.tiff.photometric, TiffPhotometric::Palette);
  SetColorDepth(tiff, {167, OutputFormat::TIFF});
  EXPECT_EQ(tiff.params.tiff.photometric, TiffPhotometric::RGB);
}
