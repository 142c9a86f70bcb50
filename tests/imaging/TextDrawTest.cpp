#include <gtest/gtest.h>

#include <QFontMetrics>
#include <future>
#include <vector>

#include "GuiApplication.h"
#include "imaging/TextDraw.h"

namespace bv {
namespace {

constexpr Rgb kGrey{128, 128, 128};

Image Flat(int w, int h, Rgb c = kGrey) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, c);
  return img;
}

TextStampParams Params() {
  TextStampParams p;
  p.fontFamily = QStringLiteral("DejaVu Sans");
  p.pointSize = 12;
  p.shadow = false;
  p.round = false;
  return p;
}

bool SameImage(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (!std::equal(a.row(y), a.row(y) + a.rowBytes(), b.row(y))) return false;
  return true;
}

// The bounding box of the pixels that differ from `c`: x0, y0, x1, y1 (exclusive); x0 = -1 when
// none does.
std::array<int, 4> Changed(const Image& img, Rgb c = kGrey) {
  std::array<int, 4> r = {-1, -1, -1, -1};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == c) continue;
      if (r[0] < 0) r = {x, y, x + 1, y + 1};
      r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x + 1), std::max(r[3], y + 1)};
    }
  return r;
}

class TextDrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApplication(); }
};

// Wrap width: max(10, W - 12), moved by the horizontal offset as the position says, 2 less with
// a shadow, at least 100.
TEST_F(TextDrawTest, WrapWidthRules) {
  struct Row {
    int width, position, offsetX;
    bool shadow;
    int expected;
  };
  const Row rows[] = {
      {1000, 0, 0, false, 988},   {1000, 0, 10, false, 978},  {1000, 4, -10, false, 998},
      {1000, 1, -10, false, 968}, {1000, 3, 10, false, 968},  {1000, 5, 10, true, 966},
      {1000, 2, -10, false, 978}, {1000, 6, 10, false, 998},  {1000, 6, 10, true, 996},
      {1000, 9, 10, false, 988},  {150, 0, 0, false, 138},    {50, 0, 0, false, 100},
      {5, 6, 0, false, 100},      {1000, 0, 900, false, 100},
  };
  for (const Row& r : rows) {
    TextStampParams p = Params();
    p.position = r.position;
    p.offsetX = r.offsetX;
    p.shadow = r.shadow;
    EXPECT_EQ(TextWrapWidth(p, r.width), r.expected)
        << r.width << " " << r.position << " " << r.offsetX << " " << r.shadow;
  }
}

// Box sizes: width = widest paragraph + 8, height = paragraph heights + 3 between them + 2; a
// blank line keeps one line's height; "&" is a plain character.
TEST_F(TextDrawTest, BoxSizes) {
  const TextStampParams p = Params();
  TextBox box;
  ASSERT_TRUE(BuildTextBox({"Hello", "", "R&D  x"}, p, 1000, box));
  const QFontMetrics fm(TextStampFont(p, false));
  ASSERT_EQ(box.paragraphs.size(), 3u);
  EXPECT_EQ(box.paragraphs[1].lines, QStringList{" "});
  EXPECT_EQ(box.paragraphs[2].lines, QStringList{"R&D  x"});
  EXPECT_EQ(box.width, std::max(fm.horizontalAdvance("Hello"), fm.horizontalAdvance("R&D  x")) + 8);
  EXPECT_EQ(box.height, 3 * fm.height() + 2 * 3 + 2);
  EXPECT_EQ(box.paragraphs[2].top, 2 * (fm.height() + 3));
  EXPECT_EQ(box.bitmap.width(), box.width);
  EXPECT_EQ(box.bitmap.height(), box.height);

  ASSERT_TRUE(BuildTextBox({"one"}, p, 1000, box));
  EXPECT_EQ(box.height, fm.height() + 2);
}

// Paragraphs wrap at word boundaries to the wrap width; a word wider than the width is cut with
// an ellipsis.
TEST_F(TextDrawTest, WordWrapAndEllipsis) {
  const TextStampParams p = Params();
  const QString words = QStringLiteral(
      "the quick brown fox jumps over the lazy dog while the photographer waits for light");
  TextBox box;
  ASSERT_TRUE(BuildTextBox({words}, p, 200, box));  // wrap width 188
  const QFontMetrics fm(TextStampFont(p, false));
  const QStringList& lines = box.paragraphs[0].lines;
  ASSERT_GT(lines.size(), 2);
  EXPECT_EQ(lines.join(QLatin1Char(' ')), words);
  int widest = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int w = fm.horizontalAdvance(lines[i]);
    widest = std::max(widest, w);
    EXPECT_LE(w, 188) << lines[i].toStdString();
    // Greedy: the next line's first word would not have fitted.
    if (i + 1 < lines.size()) {
      EXPECT_GT(fm.horizontalAdvance(lines[i] + " " + lines[i + 1].section(' ', 0, 0)), 188);
    }
  }
  EXPECT_EQ(box.width, widest + 8);
  EXPECT_EQ(box.height, int(lines.size()) * fm.height() + 2);

  const QString longWord(60, QLatin1Char('W'));
  ASSERT_TRUE(BuildTextBox({"a " + longWord + " b"}, p, 200, box));
  const QStringList& cut = box.paragraphs[0].lines;
  ASSERT_EQ(cut.size(), 3);
  EXPECT_EQ(cut[0], QStringLiteral("a"));
  EXPECT_TRUE(cut[1].startsWith(QStringLiteral("WWW")));
  EXPECT_EQ(cut[1].back(), QChar(0x2026));
  EXPECT_LE(fm.horizontalAdvance(cut[1]), 188);
  EXPECT_EQ(cut[2], QStringLiteral("b"));
}

// Without a background the box is the key colour and unsmoothed text, nothing in between; with
// one it is the background colour and smoothed text.
TEST_F(TextDrawTest, KeyColourAndSmoothing) {
  TextStampParams p = Params();
  p.textColor = 0xFFFFFF;
  TextBox box;
  ASSERT_TRUE(BuildTextBox({"Smooth edges?"}, p, 1000, box));
  int key = 0, text = 0, other = 0;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) {
      const Rgb c = box.bitmap.pixel(x, y);
      (c == kTextBoxKey ? key : c == Rgb{255, 255, 255} ? text : other)++;
    }
  EXPECT_GT(key, 0);
  EXPECT_GT(text, 0);
  EXPECT_EQ(other, 0);

  p.background = true;
  p.backgroundColor = 0x0000FF;  // red
  ASSERT_TRUE(BuildTextBox({"Smooth edges?"}, p, 1000, box));
  key = other = 0;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) {
      const Rgb c = box.bitmap.pixel(x, y);
      if (c == kTextBoxKey) ++key;
      if (c != Rgb{255, 0, 0} && c != Rgb{255, 255, 255}) ++other;
    }
  EXPECT_EQ(key, 0);
  EXPECT_GT(other, 0);  // blended edge pixels
}

// The box counts 3 more pixels each way with a shadow: Bottom-Right moves 3 pixels up and left.
TEST_F(TextDrawTest, PlacementCountsTheShadow) {
  TextStampParams p = Params();
  TextBox box;
  ASSERT_TRUE(BuildTextBox({"abc"}, p, 400, box));
  for (int position = 0; position <= 6; ++position) {
    p.position = position;
    p.offsetX = 7;
    p.offsetY = -5;
    p.shadow = false;
    const BoxPosition plain = PlaceTextBox(box, p, 400, 300);
    EXPECT_EQ(plain.x, PlaceBox(position, 400, 300, box.width, box.height, 7, -5).x);
    EXPECT_EQ(plain.y, PlaceBox(position, 400, 300, box.width, box.height, 7, -5).y);
    p.shadow = true;
    const BoxPosition shadowed = PlaceTextBox(box, p, 400, 300);
    EXPECT_EQ(shadowed.x, PlaceBox(position, 400, 300, box.width + 3, box.height + 3, 7, -5).x);
    EXPECT_EQ(shadowed.y, PlaceBox(position, 400, 300, box.width + 3, box.height + 3, 7, -5).y);
  }
  p.position = 6;
  p.offsetX = p.offsetY = 0;
  p.shadow = false;
  const BoxPosition a = PlaceTextBox(box, p, 400, 300);
  p.shadow = true;
  const BoxPosition b = PlaceTextBox(box, p, 400, 300);
  EXPECT_EQ(a.x - b.x, 3);
  EXPECT_EQ(a.y - b.y, 3);
}

// Blank text and opacity 0 leave the image unchanged; otherwise the stamp stays inside its box.
TEST_F(TextDrawTest, StampStaysInItsBox) {
  const Image flat = Flat(300, 200);
  TextStampParams p = Params();
  Image img = flat;
  ASSERT_TRUE(StampText(img, {" ", ""}, p));
  EXPECT_TRUE(SameImage(img, flat));
  p.opacity = 0;
  ASSERT_TRUE(StampText(img, {"text"}, p));
  EXPECT_TRUE(SameImage(img, flat));

  p.opacity = 255;
  for (const bool shadow : {false, true})
    for (int position = 0; position <= 6; ++position) {
      p.position = position;
      p.shadow = shadow;
      img = flat;
      ASSERT_TRUE(StampText(img, {"Mid", "text"}, p));
      TextBox box;
      ASSERT_TRUE(BuildTextBox({"Mid", "text"}, p, 300, box));
      const BoxPosition at = PlaceTextBox(box, p, 300, 200);
      const auto c = Changed(img);
      ASSERT_GE(c[0], 0) << position;
      EXPECT_GE(c[0], at.x) << position;
      EXPECT_GE(c[1], at.y) << position;
      EXPECT_LE(c[2], at.x + box.width + (shadow ? 3 : 0)) << position;
      EXPECT_LE(c[3], at.y + box.height + (shadow ? 3 : 0)) << position;
    }
}

// Bottom-Right with TextX = 10 moves the box 10 pixels past the right edge; what is left inside
// is the same stamp moved, the rest is cut off.
TEST_F(TextDrawTest, OffsetPastTheEdgeIsCutOff) {
  TextStampParams p = Params();
  p.background = true;
  p.shadow = true;
  const Image flat = Flat(300, 120);
  Image at0 = flat, at10 = flat;
  ASSERT_TRUE(StampText(at0, {"Edge"}, p));
  p.offsetX = 10;
  ASSERT_TRUE(StampText(at10, {"Edge"}, p));
  const auto c0 = Changed(at0), c10 = Changed(at10);
  EXPECT_EQ(c10[0], c0[0] + 10);
  EXPECT_EQ(c10[2], 300);
  for (int y = 0; y < 120; ++y)
    for (int x = c0[0]; x + 10 < 300; ++x) ASSERT_EQ(at10.pixel(x + 10, y), at0.pixel(x, y));
}

// A background box: filled with its colour, square or round corners, the shadow in the 3-pixel
// margin at the right and bottom, and the opacity applied to all of it.
TEST_F(TextDrawTest, BackgroundCornersShadowAndOpacity) {
  TextStampParams p = Params();
  p.position = 0;
  p.background = true;
  p.backgroundColor = 0xFF0000;  // blue
  const Image flat = Flat(300, 100);
  TextBox box;
  ASSERT_TRUE(BuildTextBox({"Box"}, p, 300, box));
  const Rgb blue{0, 0, 255};

  Image img = flat;
  ASSERT_TRUE(StampText(img, {"Box"}, p));
  EXPECT_EQ(img.pixel(0, 0), blue);
  EXPECT_EQ(img.pixel(box.width - 1, box.height - 1), blue);
  EXPECT_EQ(img.pixel(box.width, 2), kGrey);  // no shadow

  p.round = true;
  img = flat;
  ASSERT_TRUE(StampText(img, {"Box"}, p));
  EXPECT_EQ(img.pixel(0, 0), kGrey);
  EXPECT_EQ(img.pixel(2, 2), blue);
  EXPECT_EQ(img.pixel(box.width - 1, box.height - 1), kGrey);

  p.shadow = true;
  img = flat;
  ASSERT_TRUE(StampText(img, {"Box"}, p));
  const Rgb beside = img.pixel(box.width, box.height / 2);
  EXPECT_LT(beside.r, kGrey.r);  // darkened by the shadow
  EXPECT_EQ(img.pixel(box.width + 3, box.height / 2), kGrey);

  p.shadow = false;
  p.opacity = 128;
  img = flat;
  ASSERT_TRUE(StampText(img, {"Box"}, p));
  const Rgb half = img.pixel(2, 2);
  EXPECT_NEAR(half.b, (255 * 128 + 128 * 127) / 255, 1);
  EXPECT_NEAR(half.r, 128 * 127 / 255, 1);
}

// Without a background the shadow follows the glyphs; text in the key colour draws no shadow,
// only the smoothed second pass.
TEST_F(TextDrawTest, GlyphShadowAndKeyColouredText) {
  TextStampParams p = Params();
  p.position = 0;
  p.pointSize = 20;
  const Image flat = Flat(300, 100, Rgb{200, 200, 200});
  auto darkest = [](const Image& img) {
    int m = 255;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) m = std::min<int>(m, img.pixel(x, y).g);
    return m;
  };

  p.textColor = 0xFFFFFF;
  p.shadow = true;
  Image img = flat;
  ASSERT_TRUE(StampText(img, {"Shadow"}, p));
  EXPECT_LT(darkest(img), 100);                      // the black shadow shows beside white text
  EXPECT_EQ(img.pixel(1, 1), (Rgb{200, 200, 200}));  // not a box: the corner stays clear

  p.textColor = RgbToColor(kTextBoxKey);
  img = flat;
  ASSERT_TRUE(StampText(img, {"Shadow"}, p));
  Image noShadow = flat;
  p.shadow = false;
  ASSERT_TRUE(StampText(noShadow, {"Shadow"}, p));
  EXPECT_TRUE(SameImage(img, noShadow));
  EXPECT_LT(darkest(img), 100);  // the text itself is drawn
  bool smoothed = false;         // some edge pixel lies between text and image colours
  for (int y = 0; y < img.height() && !smoothed; ++y)
    for (int x = 0; x < img.width() && !smoothed; ++x) {
      const Rgb c = img.pixel(x, y);
      smoothed = c.g > kTextBoxKey.g + 10 && c.g < 190;
    }
  EXPECT_TRUE(smoothed);
}

// Worker threads stamp the same picture as the main thread.
TEST_F(TextDrawTest, StampsOnWorkerThreads) {
  TextStampParams p = Params();
  p.shadow = true;
  p.round = true;
  Image expected = Flat(240, 80);
  ASSERT_TRUE(StampText(expected, {"Thread safe", "($A) 1/250 sec"}, p));
  std::vector<std::future<Image>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(std::async(std::launch::async, [p] {
      Image img = Flat(240, 80);
      for (int k = 0; k < 5; ++k) {
        img = Flat(240, 80);
        StampText(img, {"Thread safe", "($A) 1/250 sec"}, p);
      }
      return img;
    }));
  for (auto& r : runs) EXPECT_TRUE(SameImage(r.get(), expected));
}

}  // namespace
}  // namespace bv
