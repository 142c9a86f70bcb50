#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CodecFixtures.h"
#include "CodecTestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/Thumbnail.h"

namespace bv {
namespace {

using test::kQuadrant;
using test::MakeQuadrants;
using test::MaxDiff;

TEST(Thumbnail, FitIntoBoxKeepsAspectAndNeverEnlarges) {
  struct Case {
    int w, h, bw, bh, fw, fh;
  } cases[] = {
      {4000, 3000, 100, 90, 100, 75},                           // landscape: width decides
      {3000, 4000, 100, 90, 68, 90},                            // portrait: height decides, rounded
      {4000, 3600, 100, 90, 100, 90},                           // exactly the box's shape
      {50, 40, 100, 90, 50, 40},                                // smaller than the box: kept
      {100, 90, 100, 90, 100, 90},                              // the box itself
      {20000, 10, 100, 90, 100, 1},                             // a side never drops to 0
      {1, 30000, 100, 75, 1, 75},     {0, 50, 100, 90, 0, 50},  // an empty size is left alone
  };
  for (const Case& c : cases) {
    int fw = -1, fh = -1;
    FitIntoBox(c.w, c.h, c.bw, c.bh, fw, fh);
    EXPECT_EQ(fw, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(fh, c.fh) << c.w << "x" << c.h;
  }
}

// A camera JPEG stored on its side: the thumbnail is upright, fitted by its upright shape, and
// the full size reported is the upright one.
TEST(Thumbnail, JpegIsTurnedByItsOrientationAndFitted) {
  QTemporaryDir dir;
  Image stored = MakeQuadrants(800, 600);
  stored.params.jpeg.quality = 92;
  stored.params.meta.exif = test::MakeExifBlock({{"Exif.Image.Make", "Cam"}}, 6);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeImage(stored, OutputFormat::JPEG, bytes));
  const std::string path = test::WriteTemp(dir, "side.jpg", bytes);

  Image thumb;
  ThumbnailInfo info;
  ASSERT_TRUE(LoadThumbnail(path, 100, 90, thumb, &info));
  EXPECT_EQ(info.fileType, FileType::JPEG);
  EXPECT_EQ(info.fullWidth, 600);
  EXPECT_EQ(info.fullHeight, 800);
  EXPECT_EQ(thumb.width(), 68);
  EXPECT_EQ(thumb.height(), 90);
  // Turned a quarter clockwise: the stored bottom-left quadrant is now at the top left.
  EXPECT_LE(MaxDiff(thumb.pixel(5, 5), kQuadrant[2]), 16);
  EXPECT_LE(MaxDiff(thumb.pixel(62, 5), kQuadrant[0]), 16);
  EXPECT_LE(MaxDiff(thumb.pixel(62, 84), kQuadrant[1]), 16);
}

// Formats a stock image library cannot read go through the program's own codecs; transparency
// lands on white; a picture smaller than the box keeps its size.
TEST(Thumbnail, EveryOwnCodecFormatGivesAnOpaqueThumbnail) {
  QTemporaryDir dir;
  const Image quads = MakeQuadrants(240, 160);
  Image withAlpha = MakeQuadrants(240, 160);
  withAlpha.addAlpha();
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 120; ++x) withAlpha.alphaRow(y)[x] = 0;  // left half transparent
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage(withAlpha, OutputFormat::PNG, png));

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    FileType type;
    bool leftIsWhite;
  } cases[] = {
      {"a.pcx", test::MakePcx24(quads, true), FileType::PCX, false},
      {"a.tga", test::MakeTgaOf(quads, true, false), FileType::TGA, false},
      {"a.psd", test::MakePsdOf(withAlpha, 1), FileType::PSD, true},
      {"a.png", png, FileType::PNG, true},
  };
  for (const Case& c : cases) {
    const std::string path = test::WriteTemp(dir, c.name, c.bytes);
    Image thumb;
    ThumbnailInfo info;
    ASSERT_TRUE(LoadThumbnail(path, 100, 90, thumb, &info)) << c.name;
    EXPECT_EQ(info.fileType, c.type) << c.name;
    EXPECT_EQ(info.fullWidth, 240) << c.name;
    EXPECT_EQ(info.fullHeight, 160) << c.name;
    EXPECT_EQ(thumb.width(), 100) << c.name;
    EXPECT_EQ(thumb.height(), 67) << c.name;
    EXPECT_FALSE(thumb.hasAlpha()) << c.name;
    const Rgb left = c.leftIsWhite ? Rgb{255, 255, 255} : kQuadrant[0];
    EXPECT_LE(MaxDiff(thumb.pixel(10, 10), left), 2) << c.name;
    EXPECT_LE(MaxDiff(thumb.pixel(90, 60), kQuadrant[3]), 2) << c.name;
  }

  Image small;
  const std::string path =
      test::WriteTemp(dir, "small.tga", test::MakeTgaOf(MakeQuadrants(30, 20), false, false));
  ASSERT_TRUE(LoadThumbnail(path, 100, 90, small));
  EXPECT_EQ(small.width(), 30);
  EXPECT_EQ(small.height(), 20);
}

TEST(Thumbnail, UnreadableFilesFailWithAnEmptyImage) {
  QTemporaryDir dir;
  Image thumb;
  std::string error;
  const std::string text = test::WriteTemp(dir, "notes.jpg", {'h', 'e', 'l', 'l', 'o', '!'});
  EXPECT_FALSE(LoadThumbnail(text, 100, 90, thumb, nullptr, &error));
  EXPECT_TRUE(thumb.isEmpty());
  EXPECT_FALSE(error.empty());
  // A JPEG cut off inside its header.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeImage(MakeQuadrants(64, 64), OutputFormat::JPEG, bytes));
  bytes.resize(40);
  EXPECT_FALSE(LoadThumbnail(test::WriteTemp(dir, "cut.jpg", bytes), 100, 90, thumb));
  EXPECT_TRUE(thumb.isEmpty());
  EXPECT_FALSE(LoadThumbnail(dir.filePath("missing.png").toStdString(), 100, 90, thumb));
}

}  // namespace
}  // namespace bv
