#include <gtest/gtest.h>

#include <string>

#include "CodecTestHelpers.h"
#include "TestSupport.h"
#include "imaging/Canvas.h"
#include "imaging/Crop.h"
#include "imaging/Geometry.h"
#include "imaging/ImageIO.h"
#include "imaging/LosslessJpeg.h"
#include "imaging/Resize.h"
#include "imaging/Rounding.h"

namespace bv {
namespace {

using test::MakeGradient;
using test::SamePixels;

Image Cropped(Image img, int x, int y, int w, int h) {
  EXPECT_TRUE(img.cropInPlace(x, y, w, h));
  return img;
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundToEven(500.5), 500);
  EXPECT_EQ(RoundToEven(501.5), 502);
  EXPECT_EQ(RoundToEven(-2.5), -2);
  EXPECT_EQ(RoundToEven(2.4999), 2);
  EXPECT_EQ(RoundToEven(1e300), std::int64_t(1) << 62);
  EXPECT_EQ(DivRoundToEven(1001, 2), 500);
  EXPECT_EQ(DivRoundToEven(1003, 2), 502);
  EXPECT_EQ(DivRoundToEven(-5, 2), -2);
  EXPECT_EQ(DivRoundToEven(2, 3), 1);
}

// Flip first, then turn: checked against the single operations applied one after another.
TEST(FlipRotate, MirrorsThenTurnsClockwise) {
  const Image source = MakeGradient(7, 4, true);
  for (int flips = 0; flips < 4; ++flips) {
    for (int degrees : {0, 90, 180, 270, -90}) {
      const FlipRotateParams p{(flips & 1) != 0, (flips & 2) != 0, degrees};
      Image expected = source;
      if (p.flipHorizontal) FlipHorizontal(expected);
      if (p.flipVertical) FlipVertical(expected);
      if (degrees == 90) Rotate90Clockwise(expected);
      if (degrees == 180) Rotate180(expected);
      if (degrees == 270 || degrees == -90) Rotate90CounterClockwise(expected);
      Image img = source;
      ASSERT_TRUE(FlipRotate(img, p));
      EXPECT_TRUE(SamePixels(img, expected)) << "flips " << flips << " degrees " << degrees;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.alphaAt(x, y), expected.alphaAt(x, y));
    }
  }
  // A quarter turn clockwise puts the bottom-left corner at the top left.
  Image img = source;
  ASSERT_TRUE(FlipRotate(img, {false, false, 90}));
  EXPECT_EQ(img.pixel(0, 0), source.pixel(0, 3));
  EXPECT_EQ(img.pixel(3, 0), source.pixel(0, 0));

  // An angle that is no quarter turn does nothing, the mirrors included.
  img = source;
  EXPECT_FALSE(FlipRotate(img, {true, true, 45}));
  EXPECT_TRUE(SamePixels(img, source));
}

TEST(Crop, KeepsTheRectangleInsideTheImage) {
  const Image source = MakeGradient(20, 10, true);
  CropParams p;
  p.width = 8;
  p.height = 4;
  p.useXY = true;
  p.x = 16;  // reaches past the right edge: 4 columns remain
  p.y = 3;
  Image img = source;
  ASSERT_TRUE(Crop(img, p));
  ASSERT_EQ(img.width(), 4);
  ASSERT_EQ(img.height(), 4);
  EXPECT_EQ(img.pixel(0, 0), source.pixel(16, 3));
  EXPECT_EQ(img.pixel(3, 3), source.pixel(19, 6));
  EXPECT_EQ(img.alphaAt(2, 1), source.alphaAt(18, 4));

  // Centred without a corner: (20 - 8) div 2, (10 - 4) div 2.
  p.useXY = false;
  img = source;
  ASSERT_TRUE(Crop(img, p));
  EXPECT_EQ(img.pixel(0, 0), source.pixel(6, 3));

  // Wholly outside: a failure, the image unchanged; a zero size: skipped.
  p.useXY = true;
  p.x = 20;
  img = source;
  EXPECT_FALSE(Crop(img, p));
  EXPECT_TRUE(SamePixels(img, source));
  p.width = 0;
  EXPECT_TRUE(Crop(img, p));
  EXPECT_TRUE(SamePixels(img, source));
}

TEST(Canvas, PlacesTheImageAndFillsNewAreas) {
  const Image source = MakeGradient(10, 6, true);
  const Color bg = RgbToColor(10, 20, 30);

  // Expand "Left"/"Top": the space comes before, the image sits at the bottom right.
  CanvasParams p;
  p.expand = true;
  p.width = 3;
  p.height = 2;
  p.hAlign = p.vAlign = CanvasAlign::SpaceBefore;
  p.background = bg;
  Image img = source;
  ASSERT_TRUE(CanvasResize(img, p));
  ASSERT_EQ(img.width(), 13);
  ASSERT_EQ(img.height(), 8);
  EXPECT_EQ(img.pixel(0, 0), ColorToRgb(bg));
  EXPECT_EQ(img.alphaAt(0, 0), 255);  // the new area is opaque
  EXPECT_EQ(img.pixel(3, 2), source.pixel(0, 0));
  EXPECT_EQ(img.pixel(12, 7), source.pixel(9, 5));
  EXPECT_EQ(img.alphaAt(12, 7), source.alphaAt(9, 5));

  // A portrait image with the switch takes its horizontal placement from the vertical setting.
  const Image portrait = MakeGradient(6, 10);
  p.switchForPortrait = true;
  p.hAlign = CanvasAlign::SpaceAfter;
  p.vAlign = CanvasAlign::SpaceBefore;
  img = portrait;
  ASSERT_TRUE(CanvasResize(img, p));
  ASSERT_EQ(img.width(), 8);  // values exchanged too: 2 across, 3 down
  ASSERT_EQ(img.height(), 13);
  EXPECT_EQ(img.pixel(2, 0), portrait.pixel(0, 0));  // space before horizontally, after vertically

  // Not expanding to a smaller canvas keeps the centre.
  CanvasParams cut;
  cut.width = 4;
  cut.height = 4;
  img = source;
  ASSERT_TRUE(CanvasResize(img, cut));
  EXPECT_TRUE(SamePixels(img, Cropped(source, 3, 1, 4, 4)));

  // A canvas beyond the image limits fails and leaves the image alone.
  cut.width = 1 << 20;
  img = source;
  EXPECT_FALSE(CanvasResize(img, cut));
  EXPECT_TRUE(SamePixels(img, source));
}

TEST(Resize, SmartCroppingEndsAtExactlyTheSize) {
  Image img = MakeGradient(30, 40);
  ResizeParams p;
  p.mode = ResizeMode::SmartCrop;
  p.width = p.height = 10;
  ASSERT_TRUE(Resize(img, p));
  EXPECT_EQ(img.width(), 10);
  EXPECT_EQ(img.height(), 10);
}

// The rectangle mapped to the stored grid covers exactly the pixels that the loader turns into
// the upright rectangle, for every orientation (5 transposes, 7 transverses).
TEST(LosslessJpeg, RectMappingIsTheInverseOfTheLoader) {
  const Image stored = MakeGradient(11, 7);
  for (int o = 1; o <= 8; ++o) {
    Image upright = stored;
    ApplyOrientation(upright, o);
    const int W = upright.width(), H = upright.height();
    const PixelBox box{2, 1, 5, 3};  // 4 x 3 on the upright image
    const PixelBox s = MapRectToStoredOrientation(box, W, H, o);
    Image fromStored = Cropped(stored, s.left, s.top, s.width(), s.height());
    ApplyOrientation(fromStored, o);
    EXPECT_TRUE(SamePixels(fromStored, Cropped(upright, 2, 1, 4, 3))) << "orientation " << o;
  }
}

TEST(LosslessJpeg, OriginSnapsToTheGridKeepingTheSize) {
  struct Row {
    int left, width, limit, grid, first, last;
  } rows[] = {
      {8, 10, 100, 16, 0, 9},     // 0.5 -> 0
      {24, 10, 100, 16, 32, 41},  // 1.5 -> 2
      {40, 10, 100, 16, 32, 41},  // 2.5 -> 2
      {88, 12, 100, 16, 80, 91},  // 5.5 -> 6 would pass the edge: rounded down instead
      {8, 100, 100, 16, 0, 99},  {40, 10, 100, 32, 32, 41},  // a wider block grid
  };
  for (const Row& r : rows) {
    const PixelBox in{r.left, 0, r.left + r.width - 1, 0};
    const PixelBox out = SnapToCropGrid(in, r.limit, 1, r.grid, 16);
    EXPECT_EQ(out.left, r.first) << r.left;
    EXPECT_EQ(out.right, r.last) << r.left;
  }
}

TEST(LosslessJpeg, OffGridOrOversizedRectanglesAreRefused) {
  Image img = MakeGradient(64, 48);
  std::vector<std::uint8_t> jpeg, out;
  std::string error;
  ASSERT_TRUE(EncodeImage(img, OutputFormat::JPEG, jpeg, &error));
  EXPECT_FALSE(LosslessJpegCrop(jpeg.data(), jpeg.size(), {8, 0, 23, 15}, out, error));
  EXPECT_FALSE(LosslessJpegCrop(jpeg.data(), jpeg.size(), {16, 16, 79, 31}, out, error));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(LosslessJpegCrop(jpeg.data(), jpeg.size(), {16, 16, 52, 46}, out, error)) << error;
  Image back;
  ASSERT_TRUE(LoadImageFromMemory(out.data(), out.size(), back));
  EXPECT_EQ(back.width(), 37);
  EXPECT_EQ(back.height(), 31);
  const char junk[] = "not a jpeg";
  EXPECT_FALSE(LosslessJpegCrop(reinterpret_cast<const std::uint8_t*>(junk), sizeof junk,
                                {0, 0, 15, 15}, out, error));
}

}  // namespace
}  // namespace bv
