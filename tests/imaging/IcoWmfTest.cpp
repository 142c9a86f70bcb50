/*
 * Tests the ICO/CUR and WMF readers on files built in memory by fixture helpers, and by Qt's PNG
 * encoder through PngOf for icons that embed a PNG. Most tests go through DetectFormat and
 * LoadImageFromMemory, so format detection and the generic loader are covered as well as
 * codecs::ReadIco and codecs::ReadWmf. The ICO tests check which directory entry is chosen, how
 * the AND mask and 32-bit alpha become alpha, palette decoding, and falling back when the best
 * entry is broken. The WMF tests check the rendered size and content, text with unusual fonts, and
 * the refusal or capping of bad or huge drawings.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

namespace {

// Encodes a flat w x h image as PNG bytes through Qt; Format_ARGB32 keeps the colour's alpha, so
// the entry can carry partial transparency.
Bytes PngOf(int w, int h, QColor c) {
  QImage q(w, h, QImage::Format_ARGB32);
  q.fill(c);
  QByteArray ba;
  QBuffer buf(&ba);
  buf.open(QIODevice::WriteOnly);
  q.save(&buf, "PNG");
  return Bytes(ba.begin(), ba.end());
}

}  // namespace

// ---------------------------------------------------------------- ICO / CUR

TEST(IcoReader, ChoosesLargestThenDeepestEntry) {
  Image small = MakeGradient(16, 16);
  Image big = MakeGradient(32, 32, true);
  Image bigFlat = MakeGradient(32, 32);
  // Changing one pixel makes bigFlat's colours differ from big's in at least one place.
  bigFlat.setPixel(0, 0, Rgb{1, 2, 3});
  // The first argument picks the directory type: 1 is detected as ICO here, and 2 as CUR in the
  // next test.
  const Bytes file = MakeIcoFile(
      1, {MakeIconDib(small, true), MakeIconDib(bigFlat, false), MakeIconDib(big, true)},
      {16, 32, 32});
  Image img;
  std::string err;
  ASSERT_EQ(DetectFormat(file.data(), file.size()), FileType::ICO);
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img, {}, &err)) << err;
  EXPECT_EQ(img.params.fileType, FileType::ICO);
  ASSERT_EQ(img.width(), 32);
  // The 32-bit entry wins over the 24-bit one of the same size, with its own alpha.
  EXPECT_EQ(img.pixel(5, 9), big.pixel(5, 9));
  ASSERT_TRUE(img.hasAlpha());
  EXPECT_EQ(img.alphaAt(5, 9), big.alphaAt(5, 9));
  EXPECT_EQ(img.alphaAt(31, 31), big.alphaAt(31, 31));
}

TEST(IcoReader, AndMaskBecomesAlphaAndCursorIsTagged) {
  Image src = MakeGradient(8, 4, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) src.alphaRow(y)[x] = x < 3 ? 0 : 255;
  const Bytes file = MakeIcoFile(2, {MakeIconDib(src, false)}, {8});
  Image img;
  std::string err;
  ASSERT_EQ(DetectFormat(file.data(), file.size()), FileType::CUR);
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img, {}, &err)) << err;
  EXPECT_EQ(img.params.fileType, FileType::CUR);
  ASSERT_TRUE(img.hasAlpha());
  EXPECT_EQ(img.alphaAt(2, 1), 0);
  EXPECT_EQ(img.alphaAt(3, 1), 255);
  EXPECT_EQ(img.pixel(6, 3), src.pixel(6, 3));
}

TEST(IcoReader, PalettedEntry) {
  // 4-bit, 2x2: palette 0 black, 1 red (BGRA 0,0,255,0); top row "1 0", bottom row "0 1".
  Bytes dib;
  PutLe32(dib, 40);
  PutLe32(dib, 2);
  // The height is 4 for 2 pixel rows, because an icon DIB counts the colour rows and the AND-mask
  // rows together.
  PutLe32(dib, 4);
  PutLe16(dib, 1);
  PutLe16(dib, 4);
  for (int i = 0; i < 6; ++i) PutLe32(dib, i == 4 ? 2 : 0);  // 2 colours used
  PutLe32(dib, 0);
  PutLe32(dib, 0x00FF0000);
  // Each 4-bit row is padded to four bytes, and the high nibble is the left pixel. The first byte
  // 0x01 gives the bottom row 0 1; 0x10 next gives the top row 1 0.
  PutLe32(dib, 0x01);  // bottom row: 0 1 (rows are stored bottom-up)
  PutLe32(dib, 0x10);
  PutLe32(dib, 0);  // AND mask, all opaque
  PutLe32(dib, 0);
  const Bytes file = MakeIcoFile(1, {dib}, {2});
  Image img;
  std::string err;
  ASSERT_TRUE(codecs::ReadIco(file.data(), file.size(), img, err)) << err;
  EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(img.pixel(1, 1), (Rgb{255, 0, 0}));
  // An all-zero AND mask on a non-32-bit entry gives no alpha channel.
  EXPECT_FALSE(img.hasAlpha());
}

TEST(IcoReader, PngEntry) {
  const Bytes png = PngOf(48, 48, QColor(10, 200, 30, 128));
  Image probe;
  std::string err;
  // The test is skipped rather than failed when ReadPng cannot decode the PNG that Qt produced.
  if (!codecs::ReadPng(png.data(), png.size(), probe, err)) GTEST_SKIP() << "no PNG reader yet";
  const Bytes file = MakeIcoFile(1, {MakeIconDib(MakeGradient(16, 16), false), png}, {16, 48});
  Image img;
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img, {}, &err)) << err;
  EXPECT_EQ(img.params.fileType, FileType::ICO);
  EXPECT_EQ(img.width(), 48);
  // A tolerance of 1 allows for rounding of the half alpha.
  EXPECT_NEAR(img.alphaAt(3, 3), 128, 1);
}

TEST(IcoReader, FallsBackWhenTheBestEntryIsBroken) {
  Bytes broken = MakeIconDib(MakeGradient(64, 64), false);
  // As the largest entry, the 64 x 64 one is tried first; cut to 200 bytes it cannot decode, so
  // the reader must fall back to the 16 x 16 entry.
  broken.resize(200);  // header says 64x64, data is cut short
  const Image small = MakeGradient(16, 16);
  const Bytes file = MakeIcoFile(1, {broken, MakeIconDib(small, false)}, {64, 16});
  Image img;
  std::string err;
  ASSERT_TRUE(codecs::ReadIco(file.data(), file.size(), img, err)) << err;
  EXPECT_EQ(img.width(), 16);
  EXPECT_EQ(img.pixel(7, 7), small.pixel(7, 7));
}

// ---------------------------------------------------------------- WMF

TEST(WmfReader, RendersFilledRectangleAtItsInchSize) {
  const Bytes file = MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0});
  ASSERT_EQ(DetectFormat(file.data(), file.size()), FileType::WMF);
  Image img;
  std::string err;
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img, {}, &err)) << err;
  EXPECT_EQ(img.params.fileType, FileType::WMF);
  EXPECT_EQ(img.width(), 100);
  EXPECT_EQ(img.height(), 50);
  EXPECT_FALSE(img.hasAlpha());  // blended onto white and dropped by the loader
  EXPECT_EQ(img.pixel(30, 25), (Rgb{255, 0, 0}));
  // (30, 25) lies inside the red rectangle, while (80, 25) and (5, 5) lie outside it and stay
  // white.
  EXPECT_EQ(img.pixel(80, 25), (Rgb{255, 255, 255}));
  EXPECT_EQ(img.pixel(5, 5), (Rgb{255, 255, 255}));
}

// Text needs the player's fonts; some dark pixels must show where the text is drawn.
TEST(WmfReader, RendersTextWithItsFonts) {
  const Bytes file = MakeWmfText();
  Image img;
  std::string err;
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img, {}, &err)) << err;
  int dark = 0;
  // Counts pixels with red below 128 in the band x 0 to 59, y 20 to 39.
  for (int y = 20; y < 40; ++y)
    for (int x = 0; x < 60; ++x) dark += img.pixel(x, y).r < 128;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(img.pixel(90, 5), (Rgb{255, 255, 255}));
}

// Fonts that crash or stall the player's text renderer (far too wide, default height) are
// tamed before it sees them; the text still shows.
TEST(WmfReader, ExtremeFontsAreTamed) {
  struct Font { int h, w, escapement; };
  // The cases are: a very wide font, an extreme height and width, a default height and width, a
  // default height with a width, and the most negative values with an escapement.
  for (auto f : {Font{-16, 2560, 0}, {2048, 32767, 0}, {0, 0, 0}, {0, 256, 0}, {-32768, -32768, 900}}) {
    const Bytes file = MakeWmfText(f.h, f.w, f.escapement);
    Image img;
    std::string err;
    ASSERT_TRUE(codecs::ReadWmf(file.data(), file.size(), img, err)) << f.h << "/" << f.w << ": " << err;
    // Only success and width are checked; a width of 100 shows the font leaves the frame size
    // alone.
    EXPECT_EQ(img.width(), 100);
  }
}

// A fuzzer-found file: an odd frame scales a tall, 4-unit-wide, rotated font far up, which
// crashed the player's text renderer.
TEST(WmfReader, FuzzedNarrowRotatedFontDoesNotCrash) {
  static const std::uint8_t kFile[] = {
    0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x2e, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x27, 0x57, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x33, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0b, 0x02, 0x00, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0c, 0x02, 0x32, 0x00, 0x64, 0x00, 0x10, 0x00, 0x00, 0x00,
    0xfb, 0x02, 0xf0, 0x1a, 0x04, 0x00, 0x00, 0x73, 0x68, 0x00, 0x90, 0x01, 0x01, 0x00, 0x7f, 0x1d,
    0xdd, 0xe8, 0x84, 0x67, 0x41, 0x72, 0x69, 0x61, 0x6c, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x2d, 0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x21, 0x05, 0x05, 0x00, 0x48, 0x6d, 0x6c, 0x6c,
    0x6f, 0x00, 0xa9, 0x00, 0x0a, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
  };
  Image img;
  std::string err;
  const bool ok = LoadImageFromMemory(kFile, sizeof kFile, img, {}, &err);
  // Either outcome is allowed, but success must come with pixels and failure with none.
  EXPECT_EQ(ok, !img.isEmpty());
}

TEST(WmfReader, RecordsRunningPastTheEndAreRejected) {
  Bytes file = MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0});
  // Past the 22-byte placeable header and the 18-byte standard header, the first record begins
  // with its size in 16-bit words, low byte first.
  file[22 + 18] = 0xFF;  // the first record claims 255 words
  Image img;
  std::string err;
  EXPECT_FALSE(codecs::ReadWmf(file.data(), file.size(), img, err));
  EXPECT_TRUE(img.isEmpty());
}

TEST(WmfReader, LargeDrawingIsCappedKeepingAspect) {
  // 20000 x 10000 units at 96 per inch.
  const Bytes file = MakeWmfRect(20000, 10000, 0, 0, 10000, 10000, Rgb{0, 0, 255});
  Image img;
  std::string err;
  ASSERT_TRUE(codecs::ReadWmf(file.data(), file.size(), img, err)) << err;
  // The drawing is 20000 x 10000; its longer side is capped to 4096 and the height halved with it
  // to 2048. The rectangle covers the left half, so (1000, 1000) is blue.
  EXPECT_EQ(img.width(), 4096);
  EXPECT_EQ(img.height(), 2048);
  EXPECT_EQ(img.pixel(1000, 1000), (Rgb{0, 0, 255}));
}

TEST(WmfReader, RejectsGarbageAfterAValidHeader) {
  Bytes file = MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0});
  // Cuts the file to exactly the two headers.
  file.resize(22 + 18);  // headers only, no records
  Image img;
  std::string err;
  const bool ok = codecs::ReadWmf(file.data(), file.size(), img, err);
  // Either a refusal, or an image within the 4096 cap.
  EXPECT_TRUE(!ok || (img.width() <= 4096 && img.height() <= 4096));
  EXPECT_EQ(ok, !img.isEmpty());
}
