#include <gtest/gtest.h>

#include "TestSupport.h"
#include "imaging/Geometry.h"
#include "imaging/ImageIO.h"

using namespace bv;

TEST(Color, LayoutIsBgr) {
  EXPECT_EQ(RgbToColor(0x11, 0x22, 0x33), 0x332211u);
  EXPECT_EQ(ColorToRgb(0x332211), (Rgb{0x11, 0x22, 0x33}));
  EXPECT_EQ(RgbToColor(255, 255, 255), clWhite);
}

TEST(Image, AllocateRejectsSizesBeyondLimits) {
  Image img;
  EXPECT_FALSE(img.allocate(0, 10));
  EXPECT_FALSE(img.allocate(-5, 10));
  EXPECT_FALSE(img.allocate(200000, 10));
  EXPECT_FALSE(img.allocate(100000, 100000));  // 10^10 pixels: beyond the pixel limit
  EXPECT_TRUE(img.isEmpty());
  EXPECT_TRUE(img.allocate(3, 2, true));
  EXPECT_EQ(img.alphaAt(2, 1), 255);
}

// c := b + (((c - b) * (a * 1024)) >> 18), per channel; the alpha plane is gone afterwards.
TEST(Image, BlendUsesIntegerFormula) {
  struct Case { int c, b, a, want; } cases[] = {
      {0, 255, 0, 255},     // transparent: background
      {0, 255, 255, 0},     // opaque black on white
      {255, 0, 255, 255},   // opaque pixels keep their colour (the formula alone would give 254)
      {255, 0, 254, 253},   // nearly opaque: the formula, which scales by a/256
      {100, 255, 128, 177}, // half: 255 + ((-155 * 131072) >> 18) = 255 - 78
      {200, 200, 77, 200},  // same colour stays
  };
  for (const auto& k : cases) {
    Image img;
    img.allocate(1, 1, true);
    img.setPixel(0, 0, Rgb{std::uint8_t(k.c), std::uint8_t(k.c), std::uint8_t(k.c)});
    img.alphaRow(0)[0] = std::uint8_t(k.a);
    img.blendAlphaOnto(RgbToColor(k.b, k.b, k.b));
    EXPECT_FALSE(img.hasAlpha());
    EXPECT_EQ(img.pixel(0, 0).r, k.want) << k.c << " on " << k.b << " alpha " << k.a;
  }
}

// Each orientation value turns a stored image upright; the stored corner that must end up at
// the upright top-left is listed per value (standard Exif meaning).
TEST(Orientation, EachValueTurnsUpright) {
  const Image stored = test::MakeGradient(4, 3);
  struct Case { int o; int w, h; int sx, sy; } cases[] = {
      {1, 4, 3, 0, 0}, {2, 4, 3, 3, 0}, {3, 4, 3, 3, 2}, {4, 4, 3, 0, 2},
      {5, 3, 4, 0, 0}, {6, 3, 4, 0, 2}, {7, 3, 4, 3, 2}, {8, 3, 4, 3, 0}, {9, 4, 3, 0, 0},
  };
  for (const auto& k : cases) {
    Image img = stored;
    ApplyOrientation(img, k.o);
    ASSERT_EQ(img.width(), k.w) << "o=" << k.o;
    ASSERT_EQ(img.height(), k.h) << "o=" << k.o;
    EXPECT_EQ(img.pixel(0, 0), stored.pixel(k.sx, k.sy)) << "o=" << k.o;
  }
}

TEST(Detect, MagicBytesDecideNotExtension) {
  struct Case { std::string bytes; FileType want; } cases[] = {
      {std::string("\xFF\xD8\xFF\xE0", 4), FileType::JPEG},
      {std::string("\x89PNG\r\n\x1a\n", 8), FileType::PNG},
      {"GIF89a....", FileType::GIF},
      {std::string("II*\0....", 8), FileType::TIFF},
      {std::string("MM\0*....", 8), FileType::TIFF},
      {std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), FileType::JP2},
      {std::string("\xFF\x4F\xFF\x51", 4), FileType::J2K},
      {"8BPS\0\1", FileType::PSD},
      {"hello world", FileType::Unknown},
      {"", FileType::Unknown},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(DetectFormat(reinterpret_cast<const std::uint8_t*>(k.bytes.data()), k.bytes.size()),
              k.want);
  }
}
