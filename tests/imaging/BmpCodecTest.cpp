#include <gtest/gtest.h>

#include "CodecTestHelpers.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;

namespace {

void Put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.push_back(std::uint8_t(v));
  o.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) |
         (std::uint32_t(d[at + 2]) << 16) | (std::uint32_t(d[at + 3]) << 24);
}

// A hand-made BMP: file header, an info header of headerSize bytes (40, 108 or 124; masks
// filled in for the larger ones), optional extra bytes (masks after a 40-byte header), the
// palette as BGRX and the pixel bytes.
struct BmpSpec {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1, height = 1;
  int bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t ppm = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  std::vector<std::uint8_t> extra;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;
};

std::vector<std::uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<std::uint8_t> o;
  const std::uint32_t off =
      14 + s.headerSize + std::uint32_t(s.extra.size()) + std::uint32_t(s.palette.size()) * 4;
  o.push_back('B');
  o.push_back('M');
  Put32(o, off + std::uint32_t(s.pixels.size()));
  Put32(o, 0);
  Put32(o, off);
  Put32(o, s.headerSize);
  Put32(o, std::uint32_t(s.width));
  Put32(o, std::uint32_t(s.height));
  Put16(o, 1);
  Put16(o, std::uint32_t(s.bitCount));
  Put32(o, s.compression);
  Put32(o, std::uint32_t(s.pixels.size()));
  Put32(o, s.ppm);
  Put32(o, s.ppm);
  Put32(o, std::uint32_t(s.palette.size()));
  Put32(o, 0);
  for (std::uint32_t at = 40; at < s.headerSize; at += 4)
    Put32(o, at < 56 ? s.masks[(at - 40) / 4] : 0);
  o.insert(o.end(), s.extra.begin(), s.extra.end());
  for (const Rgb& c : s.palette) {
    o.push_back(c.b);
    o.push_back(c.g);
    o.push_back(c.r);
    o.push_back(0);
  }
  o.insert(o.end(), s.pixels.begin(), s.pixels.end());
  return o;
}

std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WriteBmp(img, out, err)) << err;
  return out;
}

Image Decode(const std::vector<std::uint8_t>& file) {
  Image img;
  std::string err;
  EXPECT_TRUE(codecs::ReadBmp(file.data(), file.size(), img, err)) << err;
  return img;
}

}  // namespace

// Every writer depth, with and without RLE, read back by our reader. Palette images with few
// enough colours come back pixel-exact.
TEST(BmpCodec, RoundTripPerDepth) {
  struct Case {
    int bits, samples;
    bool rle;
    int colors;  // distinct colours of the test image (0: a gradient)
    int wantBpp;
    std::uint32_t wantCompression;
  } cases[] = {
      {8, 3, false, 0, 24, 0},  {8, 3, true, 0, 24, 0},     // RLE ignored for 24-bit
      {5, 3, false, 0, 16, 0},  {8, 1, false, 256, 8, 0},
      {8, 1, true, 256, 8, 1},  {8, 1, true, 3, 8, 1},
      {4, 1, false, 16, 4, 0},  {4, 1, true, 16, 4, 2},
      {4, 1, true, 2, 4, 2},    {1, 1, false, 0, 1, 0},
      {1, 1, true, 0, 1, 0},
  };
  for (const Case& c : cases)
    for (int width : {1, 2, 7, 300}) {
      SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples << " rle " << c.rle
                                      << " colours " << c.colors << " width " << width);
      Image img = c.colors ? test::MakePaletteImage(width, 9, c.colors)
                           : test::MakeGradient(width, 9);
      img.params.bitsPerSample = c.bits;
      img.params.samplesPerPixel = c.samples;
      img.params.bmp.rle = c.rle;
      img.params.dpiX = 300;
      img.params.dpiY = 72;
      const auto file = Encode(img);
      ASSERT_GE(file.size(), 54u);
      EXPECT_EQ(file[28] | (file[29] << 8), c.wantBpp);
      EXPECT_EQ(Get32(file, 30), c.wantCompression);
      EXPECT_EQ(Get32(file, 2), file.size());
      EXPECT_EQ(Get32(file, 38), 11811u);
      EXPECT_EQ(Get32(file, 42), 2835u);

      const Image back = Decode(file);
      ASSERT_EQ(back.width(), width);
      ASSERT_EQ(back.height(), 9);
      EXPECT_FALSE(back.hasAlpha());
      EXPECT_EQ(back.params.fileType, FileType::BMP);
      EXPECT_EQ(back.params.bmp.rle, c.wantCompression != 0);
      EXPECT_NEAR(back.params.dpiX, 300, 0.02);
      if (c.wantBpp == 24 || c.colors) {
        EXPECT_TRUE(test::SamePixels(img, back));
      } else if (c.wantBpp == 16) {
        EXPECT_EQ(back.params.bitsPerSample, 5);
        EXPECT_EQ(back.params.samplesPerPixel, 3);
        for (int x = 0; x < width; ++x) {
          const Rgb a = img.pixel(x, 4), b = back.pixel(x, 4);
          EXPECT_EQ(b.r, (a.r >> 3) * 255 / 31);
          EXPECT_EQ(b.g, (a.g >> 3) * 255 / 31);
        }
      } else {
        EXPECT_LE(test::CountColors(back), 2u);
        EXPECT_EQ(back.params.bitsPerSample, 1);
      }
    }
}

TEST(BmpCodec, RleShrinksFlatImages) {
  Image img = test::MakePaletteImage(400, 50, 1);
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 1;
  const std::size_t plain = Encode(img).size();
  img.params.bmp.rle = true;
  const auto rle = Encode(img);
  EXPECT_LT(rle.size() * 10, plain);
  EXPECT_TRUE(test::SamePixels(img, Decode(rle)));
}

// RLE8 escapes: delta moves the cursor, end of line jumps to the next row, pixels past the
// right edge are dropped, and rows never written stay black.
TEST(BmpCodec, ReadsRle8Escapes) {
  BmpSpec s;
  s.width = 4;
  s.height = 3;
  s.bitCount = 8;
  s.compression = 1;
  s.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  s.pixels = {
      2, 1,           // bottom row: two red
      0, 2, 1, 1,     // delta: one right, one up
      6, 2,           // six green from x=3: only one fits
      0, 0,           // end of line
      0, 3, 3, 1, 3, 0,  // top row: absolute 3,1,3 with padding
      0, 1,           // end of bitmap
  };
  const Image img = Decode(MakeBmp(s));
  ASSERT_EQ(img.width(), 4);
  // The file is bottom-up: its first row is the image's last.
  EXPECT_EQ(img.pixel(0, 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(1, 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(2, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(img.pixel(3, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(img.pixel(2, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(img.pixel(0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(img.pixel(1, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(2, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(img.pixel(3, 0), (Rgb{0, 0, 0}));
  EXPECT_TRUE(img.params.bmp.rle);
}

TEST(BmpCodec, ReadsRle4Runs) {
  BmpSpec s;
  s.width = 6;
  s.height = 1;
  s.bitCount = 4;
  s.compression = 2;
  s.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  s.pixels = {3, 0x12, 0, 3, 0x21, 0x20, 0, 1};  // 1,2,1 then absolute 2,1,2
  const Image img = Decode(MakeBmp(s));
  const Rgb red{255, 0, 0}, green{0, 255, 0};
  EXPECT_EQ(img.pixel(0, 0), red);
  EXPECT_EQ(img.pixel(1, 0), green);
  EXPECT_EQ(img.pixel(2, 0), red);
  EXPECT_EQ(img.pixel(3, 0), green);
  EXPECT_EQ(img.pixel(4, 0), red);
  EXPECT_EQ(img.pixel(5, 0), green);
  EXPECT_EQ(img.params.bitsPerSample, 4);
}

// Top-down 24-bit, a core header with 3-byte palette entries, 16-bit 5-6-5 bit fields.
TEST(BmpCodec, ReadsHeaderVariants) {
  {
    BmpSpec s;
    s.width = 1;
    s.height = -2;  // top-down
    s.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    const Image img = Decode(MakeBmp(s));
    EXPECT_EQ(img.pixel(0, 0), (Rgb{3, 2, 1}));
    EXPECT_EQ(img.pixel(0, 1), (Rgb{6, 5, 4}));
  }
  {
    std::vector<std::uint8_t> o = {'B', 'M'};
    Put32(o, 0);
    Put32(o, 0);
    Put32(o, 14 + 12 + 6);
    Put32(o, 12);
    Put16(o, 3);  // width
    Put16(o, 1);  // height
    Put16(o, 1);
    Put16(o, 1);  // 1 bit
    o.insert(o.end(), {0, 0, 0, 255, 255, 255});
    o.insert(o.end(), {0xA0, 0, 0, 0});  // 1 0 1
    const Image img = Decode(o);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(img.pixel(2, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.params.bitsPerSample, 1);
    EXPECT_EQ(img.params.samplesPerPixel, 1);
  }
  {
    BmpSpec s;
    s.width = 2;
    s.bitCount = 16;
    s.compression = 3;
    for (std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) Put32(s.extra, m);
    s.pixels = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
    const Image img = Decode(MakeBmp(s));
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(img.params.bitsPerSample, 5);
  }
}

// A V5 header with an alpha mask gives the reader an alpha plane; the loader then drops it
// and keeps the colours as stored.
TEST(BmpCodec, AlphaReadButDroppedByLoader) {
  BmpSpec s;
  s.headerSize = 124;
  s.width = 2;
  s.bitCount = 32;
  s.compression = 3;
  s.masks[0] = 0x00FF0000;
  s.masks[1] = 0x0000FF00;
  s.masks[2] = 0x000000FF;
  s.masks[3] = 0xFF000000;
  s.pixels = {30, 20, 10, 0, 60, 50, 40, 128};
  const auto file = MakeBmp(s);
  const Image raw = Decode(file);
  ASSERT_TRUE(raw.hasAlpha());
  EXPECT_EQ(raw.alphaAt(0, 0), 0);
  EXPECT_EQ(raw.alphaAt(1, 0), 128);
  EXPECT_EQ(raw.params.bitsPerSample, 8);
  EXPECT_EQ(raw.params.samplesPerPixel, 3);

  Image loaded;
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), loaded));
  EXPECT_FALSE(loaded.hasAlpha());
  EXPECT_EQ(loaded.pixel(0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(loaded.pixel(1, 0), (Rgb{40, 50, 60}));
}

TEST(BmpCodec, WriterNeverWritesAlpha) {
  const Image img = test::MakeGradient(5, 5, true);
  const auto file = Encode(img);
  EXPECT_EQ(file[28], 24);
  const Image back = Decode(file);
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_TRUE(test::SamePixels(img, back));
}

TEST(BmpCodec, RejectsHugeAndBogusHeadersBeforeAllocating) {
  BmpSpec s;
  s.width = 100000;
  s.height = 100000;
  s.pixels = {1, 2, 3, 4};
  Image img;
  std::string err;
  auto file = MakeBmp(s);
  EXPECT_FALSE(codecs::ReadBmp(file.data(), file.size(), img, err));
  EXPECT_TRUE(img.isEmpty());
  // Within the limits but far more pixels than the file holds.
  s.width = 10000;
  s.height = 10000;
  file = MakeBmp(s);
  EXPECT_FALSE(codecs::ReadBmp(file.data(), file.size(), img, err));
  // Unknown depth, zero width, compression that does not fit the depth.
  s.width = 1;
  s.height = 1;
  for (auto [bits, compression, width] : {std::tuple{7, 0u, 1}, {24, 0u, 0}, {24, 1u, 1}}) {
    s.bitCount = bits;
    s.compression = compression;
    s.width = width;
    file = MakeBmp(s);
    EXPECT_FALSE(codecs::ReadBmp(file.data(), file.size(), img, err)) << bits;
  }
}

TEST(BmpCodec, DamagedFilesFailCleanly) {
  Image img = test::MakeGradient(31, 17);
  test::ExpectRobust(Encode(img), codecs::ReadBmp, 2);  // the last row's padding may be missing
  img = test::MakePaletteImage(31, 17, 12);
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 1;
  img.params.bmp.rle = true;
  // RLE data cut short still gives a picture (the rest black), so only robustness is checked.
  test::ExpectRobust(Encode(img), codecs::ReadBmp, SIZE_MAX);
}
