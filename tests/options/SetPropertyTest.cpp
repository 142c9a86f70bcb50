/*
 * Checks SetPropertyFromText, which sets one property of a TResizerSettings from a value in
 * text-form syntax. It reaches the nested IOPara and AdvancedOptions records either through a
 * dotted path or through a bare name that is looked up in their tables. A refused call must return
 * false, leave the record unchanged and name the bad name or value in the error text.
 */
#include <gtest/gtest.h>

#include <set>

#include "options/SetProperty.h"

namespace bv {
namespace {

TEST(SetProperty, SetsAnyPropertyOfTheThreePageRecords) {
  TResizerSettings s;
  QString error;
  EXPECT_TRUE(SetPropertyFromText(s, QStringLiteral("UseRename"), QStringLiteral("True"), &error));
  EXPECT_TRUE(SetPropertyFromText(s, QStringLiteral("JPEGQuality"), QStringLiteral("75")));
  EXPECT_TRUE(SetPropertyFromText(s, QStringLiteral("gamma"), QStringLiteral("1.5")));
  // The value uses the text-form string syntax: a doubled quote gives an apostrophe and #10 a line
  // feed, so the result is "it's\nx".
  EXPECT_TRUE(SetPropertyFromText(s, QStringLiteral("Text"), QStringLiteral("'it''s'#10'x'")));
  EXPECT_TRUE(
      SetPropertyFromText(s, QStringLiteral("canvasBackgroundColor"), QStringLiteral("clBlue")));
  // 1193046 is 0x123456, so a colour may also be given as a decimal integer.
  EXPECT_TRUE(SetPropertyFromText(s, QStringLiteral("F2C"), QStringLiteral("1193046")));
  EXPECT_TRUE(
      SetPropertyFromText(s, QStringLiteral("TextStyle"), QStringLiteral("[fsBold, fsItalic]")));
  EXPECT_TRUE(SetPropertyFromText(s, QStringLiteral("IOPara.PNGCompression"), QStringLiteral("9")));
  EXPECT_TRUE(
      SetPropertyFromText(s, QStringLiteral("AdvancedOptions.DPIX"), QStringLiteral("300")));
  EXPECT_TRUE(s.UseRename);
  EXPECT_EQ(s.IOPara.JPEGQuality, 75);
  EXPECT_EQ(s.AdvancedOptions.gamma, 1.5);
  EXPECT_EQ(s.AdvancedOptions.Text, QStringLiteral("it's\nx"));
  EXPECT_EQ(s.AdvancedOptions.canvasBackgroundColor, 0xFF0000u);
  EXPECT_EQ(s.AdvancedOptions.F2C, 0x123456u);
  EXPECT_EQ(s.AdvancedOptions.TextStyle, FontStyles(fsBold | fsItalic));
  EXPECT_EQ(s.IOPara.PNGCompression, 9);
  EXPECT_EQ(s.AdvancedOptions.DPIX, 300);
}

TEST(SetProperty, RefusalsNameTheCulpritAndChangeNothing) {
  struct Case {
    const char* name;
    const char* value;
    const char* inError;
  } cases[] = {
      {"NoSuchThing", "1", "NoSuchThing"},
      {"IOPara", "1", "IOPara"},
      {"IOPara.UseResize", "True", "IOPara.UseResize"},
      {"JPEGQuality", "high", "high"},
      {"JPEGQuality", "1.5", "JPEGQuality"},
      {"UseRename", "1", "UseRename"},
      {"TextColor", "clPink", "clPink"},
      {"TextStyle", "[fsHeavy]", "fsHeavy"},
      {"Text", "'open", "'open"},
      {"JPEGQuality", "90\r\n  UseCrop = True", "JPEGQuality"},
  };
  for (const Case& c : cases) {
    TResizerSettings s;
    QString error;
    EXPECT_FALSE(SetPropertyFromText(s, QLatin1String(c.name), QLatin1String(c.value), &error))
        << c.name;
    EXPECT_TRUE(error.contains(QLatin1String(c.inError))) << error.toStdString();
    // In every case JPEGQuality keeps its fresh 90 and UseCrop stays false. This includes the
    // value with a line break and a second assignment, which must not set UseCrop.
    EXPECT_EQ(s.IOPara.JPEGQuality, 90);
    EXPECT_FALSE(s.AdvancedOptions.UseCrop);
  }
}

// --set finds a name in the first table that has it, so no name may be in two of them.
TEST(SetProperty, NamesAreUniqueAcrossThePageRecords) {
  // insert(...).second is false on a repeated name, and the message prints that name.
  std::set<std::string> seen;
  for (const RecordClass* c : {&RecordClassOf<TResizerSettings>(), &RecordClassOf<TIOParas>(),
                               &RecordClassOf<TOptionsInfo>()})
    for (const PropertyDef& p : c->properties) EXPECT_TRUE(seen.insert(p.name).second) << p.name;
}

}  // namespace
}  // namespace bv
