#include <gtest/gtest.h>

#include "imaging/Border.h"

using namespace bv;

namespace {

constexpr Rgb kGrey{90, 120, 150};
constexpr Rgb kWhite{255, 255, 255};

Image Filled(int w, int h, Rgb c, bool alpha = false) {
  Image img;
  img.allocate(w, h, alpha);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

BorderParams Nothing() {
  BorderParams p;
  p.frame1.on = false;
  p.shadow = false;
  return p;
}

int Luma(Rgb c) {
  return (c.r + c.g + c.b) / 3;
}

}  // namespace

// The defaults: frame 1 of 10 white pixels, then a black shadow of radius 3 and depth 3 on white.
TEST(BorderEffects, DefaultsFrameAndShadowAPicture) {
  Image img = Filled(100, 100, kGrey);
  img.background = 0x123456;
  EXPECT_TRUE(ApplyBorderEffects(img, BorderParams{}));
  ASSERT_EQ(img.width(), 141);  // 100 + 2 x 10, then + max(2 x 3 + 15, 1)
  ASSERT_EQ(img.height(), 141);
  EXPECT_FALSE(img.hasAlpha());
  EXPECT_EQ(img.background, 0x123456u);  // restored
  // Shadow margin s div 2 = 10 on the left and top, then the frame, then the picture, exactly.
  EXPECT_EQ(img.pixel(15, 70), kWhite);
  EXPECT_EQ(img.pixel(19, 19), kWhite);
  EXPECT_EQ(img.pixel(20, 20), kGrey);
  EXPECT_EQ(img.pixel(119, 119), kGrey);
  EXPECT_EQ(img.pixel(129, 129), kWhite);
  // The shadow falls 3 right and 3 down: dark just beside the framed picture, fading outwards,
  // absent above and left of it and in the far corners.
  EXPECT_LT(Luma(img.pixel(131, 70)), 100);
  EXPECT_LT(Luma(img.pixel(131, 70)), Luma(img.pixel(135, 70)));
  EXPECT_LT(Luma(img.pixel(135, 70)), 255);
  EXPECT_LT(Luma(img.pixel(70, 131)), 100);
  EXPECT_EQ(img.pixel(70, 5), kWhite);
  EXPECT_EQ(img.pixel(5, 70), kWhite);
  EXPECT_EQ(img.pixel(140, 140), kWhite);
  EXPECT_EQ(img.pixel(0, 140), kWhite);
}

// The shadow of an opaque picture is drawn without an alpha plane; one carrying an opaque plane
// takes the general way. Both must end alike, for either sign of the depth.
TEST(BorderEffects, OpaquePictureShadowWithOrWithoutAlphaPlane) {
  for (int depth : {4, -4}) {
    BorderParams p;
    p.shadowDepth = depth;
    p.shadowRadius = 2;
    p.shadowColor = RgbToColor(20, 40, 200);
    p.shadowBackground = RgbToColor(240, 230, 10);
    Image plain = Filled(30, 20, kGrey);
    Image withPlane = Filled(30, 20, kGrey, true);
    ApplyBorderEffects(plain, p);
    ApplyBorderEffects(withPlane, p);
    ASSERT_EQ(plain.width(), withPlane.width());
    ASSERT_FALSE(withPlane.hasAlpha());
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x)
        ASSERT_EQ(plain.pixel(x, y), withPlane.pixel(x, y)) << depth << " at " << x << "," << y;
  }
}

TEST(BorderEffects, SizesOfFramesAndShadow) {
  struct Case {
    bool f3, f2, f1;
    int w3, w2, w1;
    bool shadow;
    int radius, depth;
    int width;
    const char* rule;
  } cases[] = {
      {true, true, true, 2, 1, 10, false, 0, 0, 126, "frames add twice their widths"},
      {true, false, true, 0, 1, 0, false, 0, 0, 100, "a frame of width 0 adds nothing"},
      {false, false, false, 0, 0, 0, true, 2, -4, 118, "s = 2 x |-4| + 5 x 2"},
      {false, false, false, 0, 0, 0, true, 0, 0, 101, "s is at least 1"},
      {false, false, true, 0, 0, 10, true, 50, 50, 470, "largest shadow: 100 + 20 + 2 x 50 + 250"},
  };
  for (const Case& c : cases) {
    BorderParams p = Nothing();
    p.frame3 = {c.f3, c.w3, clWhite};
    p.frame2 = {c.f2, c.w2, clWhite};
    p.frame1 = {c.f1, c.w1, clWhite};
    p.shadow = c.shadow;
    p.shadowRadius = c.radius;
    p.shadowDepth = c.depth;
    Image img = Filled(100, 60, kGrey);
    EXPECT_TRUE(ApplyBorderEffects(img, p)) << c.rule;
    EXPECT_EQ(img.width(), c.width) << c.rule;
    EXPECT_EQ(img.height(), c.width - 40) << c.rule;
  }
}

// Frame 3 is innermost, frame 1 outermost; a negative depth moves the shadow left, never up.
TEST(BorderEffects, FrameOrderAndNegativeDepth) {
  BorderParams p = Nothing();
  p.frame3 = {true, 2, 0x0000FF};  // red
  p.frame2 = {true, 1, 0x00FF00};  // green
  p.frame1 = {true, 3, 0xFF0000};  // blue
  Image img = Filled(10, 10, kGrey);
  ApplyBorderEffects(img, p);
  ASSERT_EQ(img.width(), 22);
  EXPECT_EQ(img.pixel(2, 11), (Rgb{0, 0, 255}));
  EXPECT_EQ(img.pixel(3, 11), (Rgb{0, 255, 0}));
  EXPECT_EQ(img.pixel(5, 11), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(6, 11), kGrey);
  for (int i = 0; i < 6; ++i) {  // the same rings on all four sides
    EXPECT_EQ(img.pixel(11, i), img.pixel(i, 11)) << i;
    EXPECT_EQ(img.pixel(21 - i, 11), img.pixel(i, 11)) << i;
    EXPECT_EQ(img.pixel(11, 21 - i), img.pixel(i, 11)) << i;
    EXPECT_EQ(img.pixel(21 - i, 21 - i), img.pixel(i, 11)) << i;
  }

  BorderParams s = Nothing();
  s.shadow = true;
  s.shadowRadius = 1;
  s.shadowDepth = -3;  // s = 11: margin 5 left and top, 6 right and bottom
  Image left = Filled(20, 20, kWhite);
  ApplyBorderEffects(left, s);
  ASSERT_EQ(left.width(), 31);
  EXPECT_LT(Luma(left.pixel(3, 15)), 200);   // left of the picture
  EXPECT_LT(Luma(left.pixel(15, 26)), 200);  // below it
  EXPECT_EQ(left.pixel(15, 2), kWhite);      // never above
  EXPECT_EQ(left.pixel(27, 15), kWhite);     // nor right
}

TEST(BorderEffects, InnerFrameLinesAndTintedBand) {
  BorderParams p = Nothing();
  p.innerFrame = true;
  p.innerDistance = 20;
  p.innerLineWidth = 2;
  p.innerLineColor = 0x0000FF;  // red
  p.innerFillColor = clBlack;
  p.innerFillOpacity = 30;  // alpha round(0.7 x 255) = 178 over the band
  const std::uint8_t tinted = BlendChannel(255, 0, 178);

  Image img = Filled(100, 100, kWhite);
  ApplyBorderEffects(img, p);
  ASSERT_EQ(img.width(), 100);
  EXPECT_FALSE(img.hasAlpha());
  EXPECT_EQ(img.pixel(20, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(21, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(79, 30), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(50, 78), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(22, 50), kWhite);
  EXPECT_EQ(img.pixel(50, 50), kWhite);  // the inside keeps its colours exactly
  EXPECT_EQ(img.pixel(19, 50).r, tinted);
  EXPECT_EQ(img.pixel(0, 0).r, tinted);
  EXPECT_EQ(img.pixel(99, 80).r, tinted);

  // 30 pixels high: 2 x 20 >= 30, so no line, but the band (here all of it) is tinted.
  Image low = Filled(100, 30, kWhite);
  ApplyBorderEffects(low, p);
  for (int x : {0, 20, 50, 79})
    for (int y : {0, 15, 20, 29}) EXPECT_EQ(low.pixel(x, y), (Rgb{tinted, tinted, tinted}));
}

TEST(BorderEffects, InnerFrameOpacityZeroAndHundred) {
  BorderParams p = Nothing();
  p.innerFrame = true;
  p.innerDistance = 5;
  p.innerFillColor = 0x00FF00;
  p.innerFillOpacity = 0;
  Image none = Filled(30, 30, kGrey);
  ApplyBorderEffects(none, p);
  EXPECT_EQ(none.pixel(0, 0), kGrey);
  EXPECT_EQ(none.pixel(5, 5), kWhite);  // the line

  // In a picture with alpha the band's transparency is scaled: a transparent pixel stays so and
  // ends as the fill colour, whatever colour it stored.
  p.innerFillOpacity = 30;
  Image holes = Filled(30, 30, kGrey, true);
  holes.setPixel(1, 15, Rgb{255, 0, 0});
  holes.alphaRow(15)[1] = 0;
  ApplyBorderEffects(holes, p);
  EXPECT_EQ(holes.pixel(1, 15), (Rgb{0, 255, 0}));
  EXPECT_EQ(holes.pixel(2, 15), (Rgb{BlendChannel(kGrey.r, 0, 178), BlendChannel(kGrey.g, 255, 178),
                                     BlendChannel(kGrey.b, 0, 178)}));

  p.innerFillOpacity = 100;
  Image full = Filled(30, 30, kGrey);
  ApplyBorderEffects(full, p);
  EXPECT_EQ(full.pixel(0, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(full.pixel(4, 15), (Rgb{0, 255, 0}));
  EXPECT_EQ(full.pixel(6, 15), kGrey);
}

// Whatever is transparent at the end is merged onto the colour set last.
TEST(BorderEffects, TransparencyEndsOnTheLastColourSet) {
  struct Case {
    bool inner, f2, f1, shadow;
    Rgb want;
    const char* rule;
  } cases[] = {
      {false, false, true, false, {0, 0, 255}, "only frame 1: its colour"},
      {false, true, false, false, {0, 255, 0}, "only frame 2: its colour"},
      {true, true, true, false, {10, 10, 10}, "the inner frame merges first, onto its fill"},
      {false, false, false, false, {40, 50, 60}, "nothing but the merge: own background"},
      {false, true, true, true, {200, 100, 0}, "after a shadow: the shadow background"},
  };
  for (const Case& c : cases) {
    BorderParams p = Nothing();
    p.innerFrame = c.inner;
    p.innerFillOpacity = 0;
    p.innerDistance = 0;
    p.innerFillColor = RgbToColor(10, 10, 10);
    p.frame2 = {c.f2, 1, RgbToColor(0, 255, 0)};
    p.frame1 = {c.f1, 1, RgbToColor(0, 0, 255)};
    p.shadow = c.shadow;
    p.shadowColor = p.shadowBackground = RgbToColor(200, 100, 0);
    Image img = Filled(40, 40, kGrey, true);
    img.alphaRow(20)[20] = 0;
    img.background = RgbToColor(40, 50, 60);
    ApplyBorderEffects(img, p);
    EXPECT_FALSE(img.hasAlpha()) << c.rule;
    const int m = (img.width() - 40) / 2;
    EXPECT_EQ(img.pixel(m + 20, m + 20), c.want) << c.rule;
    EXPECT_EQ(img.pixel(m + 10, m + 10), kGrey) << c.rule;
  }
}

// A canvas beyond the size limits fails that frame alone; frame 3 and the shadow still run.
TEST(BorderEffects, AFailingStepIsSkipped) {
  Image img = Filled(ImageLimits::kMaxSide - 100, 2, kGrey);
  BorderParams p = Nothing();
  p.frame3 = {true, 10, clWhite};
  p.frame1 = {true, 1000, clWhite};
  p.shadow = true;
  EXPECT_FALSE(ApplyBorderEffects(img, p));
  EXPECT_EQ(img.width(), ImageLimits::kMaxSide - 100 + 20 + 21);
  EXPECT_EQ(img.height(), 2 + 20 + 21);
}

TEST(BorderEffects, SinglePixelIsLeftAlone) {
  Image img = Filled(1, 1, kGrey);
  EXPECT_TRUE(ApplyBorderEffects(img, BorderParams{}));
  EXPECT_EQ(img.width(), 1);
}
