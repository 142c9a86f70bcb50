/*
 * Checks the rules and conversions behind the advanced options. A table sets one group of
 * `TOptionsInfo` fields per row on a fresh record and expects `CheckAdvancedOptions` to return the
 * page and message of the first failing check, or nothing. Other cases pin the thousandths storage
 * of percentages, the fallbacks for radio values, the font label text, and the parsing of preset
 * size items. The last case stores a record aside as bytes and restores it, comparing every
 * property through `SameRecord`.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "options/AdvancedOptionsRules.h"
#include "options/PropertyTable.h"

namespace bv {
namespace {

// Every property of two records, compared one by one; names the first that differs.
::testing::AssertionResult SameRecord(const TOptionsInfo& a, const TOptionsInfo& b) {
  // Walks every property that `RecordClassOf` lists for `TOptionsInfo`, reads it from both records
  // into a `PropValue`, and compares all four of its fields. The first property that differs is
  // named in the failure.
  for (const PropertyDef& p : RecordClassOf<TOptionsInfo>().properties) {
    PropValue va, vb;
    p.get(&a, va);
    p.get(&b, vb);
    if (va.i != vb.i || va.b != vb.b || va.d != vb.d || va.s != vb.s)
      return ::testing::AssertionFailure() << p.name << " differs";
  }
  return ::testing::AssertionSuccess();
}

// A `page` of -1 marks a row expected to pass. Percentages are stored in thousandths, so 400 is
// 0.4 % and rounds to 0, and 500 is 0.5 % and rounds to the even 0; both fail. 1500 rounds to 2
// and passes. On the canvas, 50000 is 50 % but 400 rounds to 0, so that row fails.
TEST(AdvancedOptionsChecks, FirstFailingCheckGivesItsPageAndMessage) {
  QTemporaryDir dir;
  const QString logo = dir.filePath(QStringLiteral("logo.png"));
  // An empty file is enough for the "existing watermark file" row, which captures `logo` by
  // reference.
  QFile(logo).open(QIODevice::WriteOnly);

  struct Row {
    const char* rule;
    std::function<void(TOptionsInfo&)> set;
    int page;  // -1: passes
    QString message;
  };
  const Row rows[] = {
      {"fresh record passes", [](TOptionsInfo&) {}, -1, {}},
      {"pixel resize needs both sides",
       [](TOptionsInfo& o) {
         o.UseResize = true;
         o.resizeWidth = 800;
       },
       kResizePage, kResizeSizeMessage},
      {"0.4 % rounds to 0",
       [](TOptionsInfo& o) {
         o.UseResize = true;
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 400;
       },
       kResizePage, kResizePercentMessage},
      {"0.5 % rounds to the even 0",
       [](TOptionsInfo& o) {
         o.UseResize = true;
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 500;
       },
       kResizePage, kResizePercentMessage},
      {"1.5 % rounds to 2",
       [](TOptionsInfo& o) {
         o.UseResize = true;
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 1500;
       },
       -1,
       {}},
      {"one side needs a length",
       [](TOptionsInfo& o) {
         o.UseResize = true;
         o.InPixel = false;
         o.BasedOneSide = true;
       },
       kResizePage, kResizeSideMessage},
      {"flip/rotate with nothing chosen", [](TOptionsInfo& o) { o.UseRotate = true; }, kRotatePage,
       kRotateMessage},
      {"crop in pixels needs both sides",
       [](TOptionsInfo& o) {
         o.UseCrop = true;
         // A zero height fails the pixel crop check.
         o.CropH = 0;
       },
       kCropPage, kCropMessage},
      {"0.4-inch paper rounds to 0",
       [](TOptionsInfo& o) {
         o.UseCrop = true;
         o.CropMethod = 1;
         o.CropPW = QStringLiteral("0.4");
       },
       kCropPage, kCropMessage},
      {"unreadable ratio reads as 0",
       [](TOptionsInfo& o) {
         o.UseCrop = true;
         o.CropMethod = 2;
         // Text that is not a number counts as 0, so the ratio fails the check.
         o.CropRH = QStringLiteral("three");
       },
       kCropPage, kCropMessage},
      {"canvas percentages round",
       [](TOptionsInfo& o) {
         o.UseCanvasResize = true;
         o.canvasInPixel = false;
         o.canvasW2 = 50000;
         o.canvasH2 = 400;
       },
       kCanvasPage, kCanvasMessage},
      {"canvas in expand mode takes 0 x 0",
       [](TOptionsInfo& o) {
         o.UseCanvasResize = true;
         o.canvasExpand = true;
       },
       -1,
       {}},
      {"DPI needs both values",
       [](TOptionsInfo& o) {
         o.UseDPI = true;
         o.DPIX = 300;
       },
       kDpiPage, kDpiMessage},
      {"blank text",
       [](TOptionsInfo& o) {
         o.UseText = true;
         o.Text = QStringLiteral(" \r\n\t ");
       },
       kTextPage, kTextMessage},
      {"missing watermark file",
       [](TOptionsInfo& o) {
         o.UseWatermark = true;
         o.ImageFilename = QStringLiteral("/no/such/logo.png");
       },
       kWatermarkPage, kWatermarkMessage},
      {"existing watermark file",
       [&](TOptionsInfo& o) {
         o.UseWatermark = true;
         o.ImageFilename = logo;
       },
       -1,
       {}},
      {"rotate comes before DPI and text",
       [](TOptionsInfo& o) {
         o.UseText = true;
         o.Text.clear();
         o.UseDPI = true;
         // Text, DPI and rotate are all invalid here. Rotate's page is expected, which fixes the
         // order of the checks.
         o.UseRotate = true;
       },
       kRotatePage, kRotateMessage},
      {"switched-off groups are not checked",
       [](TOptionsInfo& o) {
         // These values would fail if their groups were switched on, but the `Use` flags stay
         // false.
         o.resizeWidth = 0;
         o.DPIX = 0;
         o.Text.clear();
       },
       -1,
       {}},
  };
  for (const Row& row : rows) {
    // A fresh record per row keeps one row's settings out of the next.
    TOptionsInfo o;
    row.set(o);
    const std::optional<OptionsCheckFailure> failure = CheckAdvancedOptions(o);
    if (row.page < 0) {
      EXPECT_FALSE(failure) << row.rule;
      continue;
    }
    // `ASSERT` stops here, because the lines below dereference `failure`.
    ASSERT_TRUE(failure) << row.rule;
    EXPECT_EQ(failure->page, row.page) << row.rule;
    EXPECT_EQ(failure->message, row.message) << row.rule;
  }
}

TEST(AdvancedOptionsConversions, PercentsAndRadioValues) {
  EXPECT_EQ(StoredPercent(150.5), 150500);
  EXPECT_EQ(StoredPercent(33.333), 33333);
  EXPECT_EQ(StoredPercent(0.0005), 0);  // half a thousandth goes to the even neighbour
  EXPECT_EQ(StoredPercent(0.0015), 2);
  EXPECT_DOUBLE_EQ(PercentFromStored(150500), 150.5);

  EXPECT_EQ(RotateRadioValue(180), 180);
  EXPECT_EQ(RotateRadioValue(45), 270);  // anything else shows as "-90"
  EXPECT_EQ(ColorDepthRadioValue(16), 16);
  EXPECT_EQ(ColorDepthRadioValue(100), 167);  // anything else shows as 24-bit
  EXPECT_EQ(TextAlignValue(1), 1);
  EXPECT_EQ(TextAlignValue(-3), 2);  // anything else shows as right
}

// The label starts with a space, then the name, a comma and the size. Each set style follows as ",
// Style". 0x0F sets all four, listed Bold, Italic, Underline, StrikeOut.
TEST(AdvancedOptionsConversions, FontLabel) {
  EXPECT_EQ(FontLabelText(QStringLiteral("Verdana"), 28, FontStyles(fsBold)),
            QStringLiteral(" Verdana,28, Bold"));
  EXPECT_EQ(FontLabelText(QStringLiteral("DejaVu Sans"), 9, FontStyles()),
            QStringLiteral(" DejaVu Sans,9"));
  EXPECT_EQ(FontLabelText(QStringLiteral("A"), 10, FontStyles(0x0F)),
            QStringLiteral(" A,10, Bold, Italic, Underline, StrikeOut"));
}

// Items read as "W x H". The pick item gives no size, and the screen items take the given screen.
// An unreadable width falls back to 800 and an unreadable height to 600. An item without "x" is
// taken whole as the height. `OneSideSizeOf` also falls back to 800.
TEST(AdvancedOptionsPresets, StandardSizesAndOneSideLengths) {
  const QSize screen(2560, 1440);
  struct SizeRow {
    QString item;
    std::optional<QSize> size;
  };
  const SizeRow sizes[] = {
      {kPickStandardSize, std::nullopt},
      {QStringLiteral("1024 x 768"), QSize(1024, 768)},
      {QStringLiteral("Screen Size"), screen},
      {QStringLiteral("wide x 90"), QSize(800, 90)},    // unreadable width: 800
      {QStringLiteral("120 x tall"), QSize(120, 600)},  // unreadable height: 600
      {QStringLiteral("77"), QSize(800, 77)},           // no "x": the whole item is the height
  };
  for (const SizeRow& r : sizes)
    EXPECT_EQ(StandardSizeOf(r.item, screen), r.size) << r.item.toStdString();

  EXPECT_EQ(OneSideSizeOf(kPickStandardSize, screen), std::nullopt);
  EXPECT_EQ(OneSideSizeOf(QStringLiteral("640"), screen), 640);
  EXPECT_EQ(OneSideSizeOf(QStringLiteral("Screen Width"), screen), 2560);
  EXPECT_EQ(OneSideSizeOf(QStringLiteral("Screen Height"), screen), 1440);
  EXPECT_EQ(OneSideSizeOf(QStringLiteral("big"), screen), 800);

  // Every item of the lists gives a size; the crop list is the short one.
  for (const QString& item : ResizeStandardSizes().mid(1))
    EXPECT_TRUE(StandardSizeOf(item, screen)) << item.toStdString();
  EXPECT_EQ(CropStandardSizes().size(), 12);
  EXPECT_EQ(CropStandardSizes().back(), QStringLiteral("1600 x 1200"));
  EXPECT_EQ(OneSideSizes().size(), 20);
  // `ASSERT` before indexing, so a shorter list cannot be read past its end.
  ASSERT_EQ(PresetPercentages().size(), 8u);
  EXPECT_EQ(PresetPercentages()[3].value, 200);
}

// The empty strings and zero gamma are values a stream leaves out. The restore must set them
// exactly rather than keep defaults. `restored` starts with `UseCrop` on, so the restore must
// overwrite fields, not just fill them.
TEST(AdvancedOptionsAside, RestoresEmptyTextsAndZeroRealsExactly) {
  TOptionsInfo o;
  o.Text.clear();  // a stream leaves it out; the default would be "($H1)"
  o.TextFont.clear();
  o.CropRW.clear();
  o.gamma = 0;  // left out too; the default would be 1
  o.ImageFilename = QStringLiteral("/pictures/logo.png");
  o.UseDPI = true;
  o.DPIX = 300;
  o.TextStyle = FontStyles(fsItalic | fsUnderline);
  TOptionsInfo restored;
  restored.UseCrop = true;
  ASSERT_TRUE(RestoreOptionsAside(StoreOptionsAside(o), restored));
  EXPECT_TRUE(SameRecord(restored, o));

  TOptionsInfo untouched;
  // Bytes that are not a stream make the restore fail and leave the target equal to a default
  // record.
  EXPECT_FALSE(RestoreOptionsAside(QByteArray("not a stream"), untouched));
  EXPECT_TRUE(SameRecord(untouched, TOptionsInfo{}));
}

}  // namespace
}  // namespace bv
