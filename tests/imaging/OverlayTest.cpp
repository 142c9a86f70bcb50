#include <gtest/gtest.h>

#include "imaging/Overlay.h"

using namespace bv;

namespace {

Image Filled(int w, int h, Rgb c, bool alpha = false) {
  Image img;
  img.allocate(w, h, alpha);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

}  // namespace

TEST(PlaceBox, SevenPositionsWithTruncatedHalvesAndOffsets) {
  struct Case {
    int pos, W, H, bw, bh, dx, dy, x, y;
    const char* rule;
  } cases[] = {
      {6, 800, 600, 100, 50, 0, 0, 700, 550, "bottom-right"},
      {6, 800, 600, 103, 53, 0, 0, 697, 547, "bottom-right with the 3-pixel shadow margin"},
      {3, 801, 600, 100, 50, 0, 0, 350, 275, "centre: 801 div 2 - 100 div 2"},
      {3, 51, 7, 100, 3, 0, 0, -25, 2, "halves truncate toward zero, box wider than image"},
      {0, 800, 600, 100, 50, -20, 0, -20, 0, "top-left moved left past the edge"},
      {1, 800, 600, 101, 50, 0, 5, 350, 5, "top-centre"},
      {2, 800, 600, 100, 50, 0, 0, 700, 0, "top-right"},
      {4, 800, 600, 100, 50, 0, 0, 0, 550, "bottom-left"},
      {5, 800, 600, 100, 50, 0, 0, 350, 550, "bottom-centre"},
      {6, 800, 600, 100, 50, 10, 10, 710, 560, "positive offsets move right and down everywhere"},
      {6, 50, 40, 100, 50, 0, 0, -50, -10, "box larger than the image"},
      {9, 800, 600, 100, 50, 4, 6, 4, 6, "an unknown position is top-left"},
  };
  for (const Case& c : cases) {
    const BoxPosition p = PlaceBox(c.pos, c.W, c.H, c.bw, c.bh, c.dx, c.dy);
    EXPECT_EQ(p.x, c.x) << c.rule;
    EXPECT_EQ(p.y, c.y) << c.rule;
  }
}

TEST(KeyColor, OnlyExactMatchesBecomeTransparent) {
  Image layer = Filled(3, 1, Rgb{1, 11, 111});
  layer.setPixel(1, 0, Rgb{1, 11, 112});
  KeyColorToTransparent(layer, Rgb{1, 11, 111});
  ASSERT_TRUE(layer.hasAlpha());
  EXPECT_EQ(layer.alphaAt(0, 0), 0);
  EXPECT_EQ(layer.alphaAt(1, 0), 255);
  EXPECT_EQ(layer.alphaAt(2, 0), 0);
}

TEST(ClipLayer, CutsOutsideAndRoundsCornersByTheFivePixelEllipse) {
  Image layer = Filled(10, 8, kWhite);
  ClipLayer(layer, 7, 6, true);
  // Outside the 7 x 6 rectangle.
  EXPECT_EQ(layer.alphaAt(7, 0), 0);
  EXPECT_EQ(layer.alphaAt(0, 6), 0);
  EXPECT_EQ(layer.alphaAt(9, 7), 0);
  // Each corner loses three pixels: the corner and its two neighbours along the edges.
  const int cut[][2] = {{0, 0}, {1, 0}, {0, 1}, {6, 0}, {5, 0}, {6, 1},
                        {0, 5}, {1, 5}, {0, 4}, {6, 5}, {5, 5}, {6, 4}};
  for (const auto& p : cut) EXPECT_EQ(layer.alphaAt(p[0], p[1]), 0) << p[0] << "," << p[1];
  const int kept[][2] = {{1, 1}, {2, 0}, {0, 2}, {5, 1}, {4, 0}, {1, 4}, {5, 4}, {3, 3}};
  for (const auto& p : kept) EXPECT_EQ(layer.alphaAt(p[0], p[1]), 255) << p[0] << "," << p[1];

  Image square = Filled(4, 4, kWhite);
  ClipLayer(square, 4, 4, false);
  EXPECT_EQ(square.alphaAt(0, 0), 255);
  EXPECT_EQ(square.alphaAt(3, 3), 255);
}

// An opaque block in a transparent layer: the shadow shows beside it, offset and blurred, and
// never changes the block or grows the layer.
TEST(LayerShadow, FallsOffsetAndSoftWithinTheLayer) {
  Image layer = Filled(12, 12, kWhite, true);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x >= 6 || y >= 6) layer.alphaRow(y)[x] = 0;
  AddLayerShadow(layer, Rgb{10, 20, 30}, 1, 1, 1);
  EXPECT_EQ(layer.width(), 12);
  EXPECT_EQ(layer.alphaAt(3, 3), 255);
  EXPECT_EQ(layer.pixel(3, 3), kWhite);
  // Beside the block, below-right: the shadow's colour at partial strength, fading outwards.
  EXPECT_EQ(layer.pixel(6, 3), (Rgb{10, 20, 30}));
  EXPECT_GT(layer.alphaAt(6, 3), layer.alphaAt(7, 3));
  EXPECT_GT(layer.alphaAt(7, 3), 0);
  EXPECT_LT(layer.alphaAt(6, 3), 255);
  // The blur of radius 1 reaches two pixels past the moved silhouette, no further.
  EXPECT_EQ(layer.alphaAt(9, 3), 0);
  // Above-left the offset keeps the shadow hidden under the block.
  EXPECT_EQ(layer.alphaAt(0, 6), 0);
  EXPECT_EQ(layer.alphaAt(6, 0), 0);
}

// The separable path for a rectangular silhouette and the general path agree.
TEST(LayerShadow, RectangleAndGeneralSilhouettesAgree) {
  auto make = [](bool nudge) {
    Image layer = Filled(40, 30, kWhite, true);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (x < 8 || x >= 28 || y < 6 || y >= 20) layer.alphaRow(y)[x] = 0;
    if (nudge) layer.alphaRow(10)[12] = 254;  // no longer a clean rectangle
    AddLayerShadow(layer, kBlack, -3, 3, 3);
    return layer;
  };
  const Image fast = make(false), general = make(true);
  int maxDiff = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (!(x == 12 && y == 10))
        maxDiff = std::max(maxDiff, std::abs(fast.alphaAt(x, y) - general.alphaAt(x, y)));
  EXPECT_LE(maxDiff, 3);
  // A negative offset moves the shadow left (and down).
  EXPECT_GT(fast.alphaAt(6, 22), 0);
  EXPECT_EQ(fast.alphaAt(36, 12), 0);
}

TEST(BlendLayer, OpacityAndTheLayersOwnAlpha) {
  Image image = Filled(3, 1, kBlack);
  Image layer = Filled(3, 1, kWhite, true);
  layer.alphaRow(0)[1] = 0;
  layer.alphaRow(0)[2] = 128;
  BlendLayer(image, layer, 0, 0, 128);  // 50 % opacity
  EXPECT_EQ(image.pixel(0, 0).r, 128);
  EXPECT_EQ(image.pixel(1, 0).r, 0);
  EXPECT_EQ(image.pixel(2, 0).r, 64);

  Image untouched = Filled(2, 2, kBlack);
  BlendLayer(untouched, Filled(2, 2, kWhite), 0, 0, 0);
  EXPECT_EQ(untouched.pixel(1, 1), kBlack);
}

TEST(BlendLayer, ClipsAtNegativeAndFarOffsetsKeepingTheImageSize) {
  Image layer;
  layer.allocate(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      layer.setPixel(x, y, Rgb{std::uint8_t(x * 10), std::uint8_t(y * 10), 7});
  Image image = Filled(3, 3, kWhite);
  BlendLayer(image, layer, -2, -1, 255);
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.height(), 3);
  EXPECT_EQ(image.pixel(0, 0), (Rgb{20, 10, 7}));
  EXPECT_EQ(image.pixel(1, 2), (Rgb{30, 30, 7}));
  EXPECT_EQ(image.pixel(2, 0), kWhite);  // beyond the layer's right edge

  Image far = Filled(3, 3, kWhite);
  BlendLayer(far, layer, 2147483000, -5, 255);
  BlendLayer(far, layer, -4, 0, 255);
  EXPECT_EQ(far.pixel(0, 0), kWhite);
}

// An image with its own alpha takes the layer into its alpha: the layer goes over it.
TEST(BlendLayer, MergesIntoAnImageWithAlpha) {
  Image image = Filled(2, 1, Rgb{0, 0, 200}, true);
  image.alphaRow(0)[0] = 0;  // transparent
  Image layer = Filled(2, 1, Rgb{200, 0, 0});
  BlendLayer(image, layer, 0, 0, 128);
  ASSERT_TRUE(image.hasAlpha());
  EXPECT_EQ(image.alphaAt(0, 0), 128);
  EXPECT_EQ(image.pixel(0, 0), (Rgb{200, 0, 0}));
  EXPECT_EQ(image.alphaAt(1, 0), 255);
  EXPECT_EQ(image.pixel(1, 0), (Rgb{100, 0, 100}));
}
