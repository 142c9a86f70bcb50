#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "GuiApplication.h"
#include "TestSupport.h"
#include "engine/OptionSteps.h"
#include "engine/TextStep.h"
#include "imaging/ImageIO.h"

namespace bv {
namespace {

// The options map one to one onto the drawing parameters; the opacity is
// round(TextTrans x 255 / 100), halves to even, with the percentage kept within 0..100.
TEST(TextStep, ParamsFromOptions) {
  TOptionsInfo o;
  o.TextFont = QStringLiteral("DejaVu Serif");
  o.TextStyle = FontStyles(fsItalic | fsStrikeOut);
  o.TextSize = 14;
  o.TextAlign = 2;
  o.TextPosition = 3;
  o.TextX = -4;
  o.TextY = 9;
  o.TextShadow = false;
  o.TextBackground = true;
  o.TextRound = false;
  o.TextColor = 0x123456;
  o.TextBackgroundColor = 0x654321;
  const TextStampParams p = TextParamsFrom(o);
  EXPECT_EQ(p.fontFamily, QStringLiteral("DejaVu Serif"));
  EXPECT_FALSE(p.bold);
  EXPECT_TRUE(p.italic);
  EXPECT_FALSE(p.underline);
  EXPECT_TRUE(p.strikeOut);
  EXPECT_EQ(p.pointSize, 14);
  EXPECT_EQ(p.align, 2);
  EXPECT_EQ(p.position, 3);
  EXPECT_EQ(p.offsetX, -4);
  EXPECT_EQ(p.offsetY, 9);
  EXPECT_FALSE(p.shadow);
  EXPECT_TRUE(p.background);
  EXPECT_FALSE(p.round);
  EXPECT_EQ(p.textColor, 0x123456u);
  EXPECT_EQ(p.backgroundColor, 0x654321u);

  const std::pair<int, int> opacities[] = {{100, 255}, {0, 0},     {50, 128},
                                           {33, 84},   {150, 255}, {-5, 0}};
  for (const auto& [percent, alpha] : opacities) {
    o.TextTrans = percent;
    EXPECT_EQ(TextParamsFrom(o).opacity, alpha) << percent;
  }
}

// The step expands the text against the working image as the earlier steps left it (not the
// file's size) and stamps it.
TEST(TextStep, StampsTheExpandedTextOfTheWorkingImage) {
  test::EnsureGuiApplication();
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("big.png"));
  ASSERT_TRUE(SaveImage(test::MakeGradient(160, 120), OutputFormat::PNG, source.toStdString()));

  TOptionsInfo o;
  o.UseText = true;
  o.Text = QStringLiteral("($A) x ($B)\r\n($C2)");
  o.TextFont = QStringLiteral("DejaVu Sans");
  o.TextSize = 10;
  Image work = test::MakeGradient(80, 60);  // as a resize would have left it
  Image expected = work;
  StepContext context;
  context.inputPath = source;
  context.outputPath = dir.filePath(QStringLiteral("out/big.jpg"));
  EXPECT_TRUE(ApplyAdvancedOptions(work, o, context).empty());

  ASSERT_TRUE(StampText(expected, {"80 x 60", "big"}, TextParamsFrom(o)));
  ASSERT_EQ(work.width(), expected.width());
  for (int y = 0; y < work.height(); ++y)
    ASSERT_TRUE(std::equal(work.row(y), work.row(y) + work.rowBytes(), expected.row(y))) << y;
}

}  // namespace
}  // namespace bv
