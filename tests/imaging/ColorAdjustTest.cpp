#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "imaging/ColorAdjust.h"

using namespace bv;

namespace {

// A one-row image of the given colours.
Image Row(const std::vector<Rgb>& colors) {
  Image img;
  img.allocate(int(colors.size()), 1);
  for (std::size_t i = 0; i < colors.size(); ++i) img.setPixel(int(i), 0, colors[i]);
  return img;
}

std::vector<Rgb> Pixels(const Image& img) {
  std::vector<Rgb> out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.push_back(img.pixel(x, y));
  return out;
}

Image Flat(int w, int h, Rgb c) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

Rgb Grey(int v) {
  return {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)};
}

struct Case {
  const char* what;
  std::function<void(Image&)> op;
  std::vector<Rgb> in, out;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Image img = Row(c.in);
    c.op(img);
    EXPECT_EQ(Pixels(img), c.out) << c.what;
  }
}

}  // namespace

TEST(ColorAdjust, PointOperationsFollowTheirFormulas) {
  const Rgb white = Grey(255), black = Grey(0);
  auto bcg = [](int b, int c, double g) {
    return [=](Image& i) { AdjustBrightnessContrastGamma(i, b, c, g); };
  };
  auto hsl = [](int h, int s, int l) {
    return [=](Image& i) { AdjustHueSaturationLightness(i, h, s, l); };
  };
  RunCases({
      {"brightness 255 makes white", bcg(255, 0, 1), {{0, 0, 0}, {12, 200, 90}}, {white, white}},
      {"brightness -255 makes black", bcg(-255, 0, 1), {white, {12, 200, 90}}, {black, black}},
      // Mean 100; -100 is factor 43690 (2/3 would give 102): 3 * 43690 / 65536 truncates to 1.
      {"contrast -100", bcg(0, -100, 1), {Grey(97), Grey(103)}, {Grey(99), Grey(101)}},
      {"contrast 60 doubles", bcg(0, 60, 1), {Grey(97), Grey(103)}, {Grey(94), Grey(106)}},
      {"contrast clamps", bcg(0, 60, 1), {Grey(0), Grey(255)}, {Grey(0), Grey(255)}},
      // Each channel has its own mean.
      {"contrast per channel",
       bcg(0, 60, 1),
       {{10, 200, 0}, {20, 100, 0}},
       {{5, 250, 0}, {25, 50, 0}}},
      {"mean after brightness", bcg(10, 60, 1), {Grey(97), Grey(103)}, {Grey(104), Grey(116)}},
      {"gamma 2: T[64] = 128",
       bcg(0, 0, 2.0),
       {Grey(0), Grey(64), white},
       {black, Grey(128), white}},
      {"gamma 0.5: T[64] = 16", bcg(0, 0, 0.5), {Grey(64)}, {Grey(16)}},
      // u = 124.5 rounds to the even 124; u = 18.1.
      {"saturation -100 is grey",
       hsl(0, -100, 0),
       {{200, 100, 50}, {10, 20, 30}},
       {Grey(124), Grey(18)}},
      {"saturation 100", hsl(0, 100, 0), {{200, 100, 50}}, {{255, 76, 0}}},
      {"hue turns and wraps", hsl(100, 0, 0), {{255, 0, 0}, Grey(90)}, {{85, 255, 0}, Grey(90)}},
      {"hue backwards wraps", hsl(-100, 0, 0), {{255, 0, 0}}, {{85, 0, 255}}},
      {"lightness 20", hsl(0, 0, 20), {{255, 0, 0}}, {{255, 102, 102}}},
      {"lightness clamps", hsl(0, 0, 100), {{255, 0, 0}, {3, 40, 9}}, {white, white}},
      {"lightness -100 black", hsl(0, 0, -100), {{255, 0, 0}}, {black}},
      {"rgb offsets clamp",
       [](Image& i) { AdjustRGB(i, -20, 250, 5); },
       {{10, 20, 30}},
       {{0, 255, 35}}},
      {"grey 21/71/8", ToGrayscale, {{200, 100, 50}, white}, {Grey(117), white}},
      {"negative", ToNegative, {{0, 100, 255}}, {{255, 155, 0}}},
      // White: v = 99, (255, 222, 152) + 8; black: v = 0; grey 128: v = 50, p = 30, q = 44.
      {"sepia", ToSepia, {white, black, Grey(128)}, {{255, 230, 160}, Grey(8), {137, 121, 85}}},
  });
}

TEST(ColorAdjust, NeutralAndOutOfRangeValues) {
  const Image src = test::MakeGradient(31, 17, true);
  Image img = src;
  ASSERT_TRUE(AdjustColors(img, ColorAdjustParams{}));
  AdjustBrightnessContrastGamma(img, 0, 0, 0.0);  // gamma not positive: no gamma
  AdjustBrightnessContrastGamma(img, 0, 0, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(Pixels(img), Pixels(src));

  // Values beyond the dialog's ranges act as the range's end.
  auto same = [&](auto op, auto limit) {
    Image a = src, b = src;
    op(a);
    limit(b);
    return Pixels(a) == Pixels(b);
  };
  EXPECT_TRUE(same([](Image& i) { AdjustBrightnessContrastGamma(i, 0, -5000, 1); },
                   [](Image& i) { AdjustBrightnessContrastGamma(i, 0, -100, 1); }));
  EXPECT_TRUE(same([](Image& i) { AdjustBrightnessContrastGamma(i, 0, 0, 1e9); },
                   [](Image& i) { AdjustBrightnessContrastGamma(i, 0, 0, 10); }));
  EXPECT_TRUE(
      same([](Image& i) { SharpenOrBlur(i, -900); }, [](Image& i) { SharpenOrBlur(i, -20); }));
}

TEST(ColorAdjust, StepsRunInTheirOrderAndKeepAlpha) {
  Image img = Flat(6, 6, Grey(255));
  img.addAlpha();
  img.alphaRow(2)[3] = 7;
  ColorAdjustParams p;
  p.grayscale = p.negative = p.sepia = true;  // white -> grey 255 -> black -> sepia of black
  ASSERT_TRUE(AdjustColors(img, p));
  EXPECT_EQ(img.pixel(3, 2), Grey(8));

  // Brightness comes before the offsets, the offsets before the grey.
  Image one = Row({{100, 100, 100}});
  ColorAdjustParams q;
  q.brightness = 200;
  q.red = -100;
  q.grayscale = true;
  ASSERT_TRUE(AdjustColors(one, q));
  EXPECT_EQ(one.pixel(0, 0), Grey((21 * 155 + 71 * 255 + 8 * 255) / 100));

  Image full = test::MakeGradient(40, 30, true);
  const Image before = full;
  ColorAdjustParams all{40, 30, 1.7, 20, 30, 10, 5, -5, 9, -6, true, true, true};
  ASSERT_TRUE(AdjustColors(full, all));
  EXPECT_EQ(std::vector<std::uint8_t>(full.alphaData(), full.alphaData() + 40 * 30),
            std::vector<std::uint8_t>(before.alphaData(), before.alphaData() + 40 * 30));
}

TEST(ColorAdjust, SharpenUsesTheFourNeighbours) {
  // A bright dot in a flat field: the dot gains s/20 of its Laplacian, its four direct
  // neighbours lose theirs, the diagonal ones are untouched.
  for (int s : {20, 10}) {
    Image img = Flat(5, 5, Grey(100));
    img.setPixel(2, 2, Grey(120));
    ASSERT_TRUE(SharpenOrBlur(img, s));
    EXPECT_EQ(img.pixel(2, 2), Grey(120 + 80 * s / 20)) << s;
    EXPECT_EQ(img.pixel(2, 1), Grey(100 - 20 * s / 20)) << s;
    EXPECT_EQ(img.pixel(3, 2), Grey(100 - 20 * s / 20)) << s;
    EXPECT_EQ(img.pixel(1, 1), Grey(100)) << s;
    EXPECT_EQ(img.pixel(0, 0), Grey(100)) << s;  // edges replicate: a flat border stays flat
  }
}

TEST(ColorAdjust, ImagesBelowFiveByFiveAreNeitherSharpenedNorBlurred) {
  for (auto [w, h] : {std::pair{4, 100}, std::pair{100, 4}}) {
    const Image src = test::MakeGradient(w, h);
    for (int s : {20, 5, -3, -20}) {
      Image img = src;
      ASSERT_TRUE(SharpenOrBlur(img, s));
      EXPECT_EQ(Pixels(img), Pixels(src)) << w << "x" << h << " sharpen " << s;
    }
  }
}

TEST(ColorAdjust, BlurIsAGaussianOfTheRadius) {
  // Radii 1..3 use a direct kernel, larger ones three boxes; both must keep a flat image flat,
  // spread a square symmetrically, keep its total, and spread it wider for a larger radius.
  int lastReached = 0;
  for (int r : {1, 2, 3, 4, 7, 20}) {
    Image flat = Flat(23, 9, {40, 120, 250});
    ASSERT_TRUE(SharpenOrBlur(flat, -r));
    EXPECT_EQ(Pixels(flat), Pixels(Flat(23, 9, {40, 120, 250}))) << r;

    // A 9 x 9 white square, bright enough that rounding the wide tails to 8 bits loses little.
    const int n = 101, c = 50, half = 4;
    Image dot = Flat(n, n, Grey(0));
    for (int y = c - half; y <= c + half; ++y)
      for (int x = c - half; x <= c + half; ++x) dot.setPixel(x, y, Grey(255));
    ASSERT_TRUE(SharpenOrBlur(dot, -r));
    long total = 0;
    int reached = 0;  // pixels the blur made non-zero
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int v = dot.pixel(x, y).g;
        total += v;
        reached += v > 0;
        ASSERT_EQ(v, dot.pixel(n - 1 - x, y).g) << "r " << r << " at " << x << "," << y;
        ASSERT_EQ(v, dot.pixel(x, n - 1 - y).g) << "r " << r << " at " << x << "," << y;
      }
    EXPECT_NEAR(double(total), 81 * 255.0, 81 * 255.0 * 0.02) << r;
    EXPECT_GT(reached, lastReached) << r;
    lastReached = reached;
    // The spread reaches about the radius: at 2 radii (4 standard deviations) nearly nothing.
    EXPECT_GT(dot.pixel(c + half + 1 + r / 2, c).g, 0) << r;
    if (c + half + 2 * r + 3 < n) {
      EXPECT_LE(dot.pixel(c + half + 2 * r + 3, c).g, 1) << r;
    }
  }
}
