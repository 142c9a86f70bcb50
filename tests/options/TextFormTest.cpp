/*
 * Checks the text form. String values are quoted, escaped and wrapped into lines of 64 characters.
 * Real numbers are printed with 15 significant digits. TextToRecord accepts some inputs and
 * rejects others. Most cases test both directions: they write with RecordToText or ValueToText and
 * read back with TextToRecord or TextToValue.
 */
#include <gtest/gtest.h>

#include "options/OptionsInfo.h"
#include "options/RecordIO.h"
#include "options/TextForm.h"

namespace bv {
namespace {

// Returns the property's line from its indent up to the next CRLF, or an empty string if the name
// is absent. The two-space indent and " = " keep a name from matching inside a longer one.
QString TextLine(const QString& text, const QString& name) {
  const qsizetype at = text.indexOf(QStringLiteral("  ") + name + QStringLiteral(" = "));
  return at < 0 ? QString() : text.mid(at, text.indexOf(QStringLiteral("\r\n"), at) - at);
}

// 64 characters is the most one line holds, so the value stays right after "=".
TEST(TextForm, StringOf64CharactersStaysOnOneLine) {
  TOptionsInfo o;
  o.ImageFilename = QString(64, QLatin1Char('a'));
  EXPECT_EQ(TextLine(RecordToText(o), QStringLiteral("ImageFilename")),
            QStringLiteral("  ImageFilename = '") + QString(64, QLatin1Char('a')) + "'");
}

// From 65 characters on, the value starts on a new line indented four spaces. It is split into
// quoted pieces of 64 joined by " +".
TEST(TextForm, StringOf65CharactersStartsOnItsOwnLineAndSplitsAfter64) {
  TOptionsInfo o;
  o.ImageFilename = QString(64, QLatin1Char('a')) + QLatin1Char('b');
  const QString text = RecordToText(o);
  EXPECT_TRUE(text.contains(QStringLiteral("  ImageFilename = \r\n    '") +
                            QString(64, QLatin1Char('a')) + QStringLiteral("' +\r\n    'b'\r\n")));
  TOptionsInfo back;
  ASSERT_TRUE(TextToRecord(text, back));
  EXPECT_EQ(back.ImageFilename, o.ImageFilename);
}

// The quote, control characters and anything above 0x7F become #code with the decimal code; 0x7F
// itself stays quoted. Each quoted character or #code counts as one of the line's 64, so 63 x's
// plus #9 fill exactly one line.
TEST(TextForm, EscapesCountAsOneCharacterOfTheLine) {
  struct Case {
    QString value;
    QString text;
  } cases[] = {
      {QStringLiteral("it's"), QStringLiteral("'it'#39's'")},
      {QStringLiteral("'"), QStringLiteral("#39")},
      {QStringLiteral("a\r\nb"), QStringLiteral("'a'#13#10'b'")},
      {QStringLiteral("\u00e9\u4e2d"), QStringLiteral("#233#20013")},
      {QStringLiteral("~\x7f"), QStringLiteral("'~\x7f'")},
      // 63 plain characters, then an escape as the 64th: the line ends after the escape.
      {QString(63, QLatin1Char('x')) + QStringLiteral("\tyz"),
       QStringLiteral("\r\n    '") + QString(63, QLatin1Char('x')) +
           QStringLiteral("'#9 +\r\n    'yz'")},
      // 130 escapes: two full lines of 64 and one of 2.
      {QString(130, QChar(0x01)), QStringLiteral("\r\n    ") + QStringLiteral("#1").repeated(64) +
                                      QStringLiteral(" +\r\n    ") +
                                      QStringLiteral("#1").repeated(64) +
                                      QStringLiteral(" +\r\n    #1#1")},
  };
  for (const Case& c : cases) {
    StreamValue v;
    v.type = StreamValue::Type::String;
    v.s = c.value;
    EXPECT_EQ(ValueToText(v), c.text) << c.text.toStdString();
    StreamValue back;
    ASSERT_TRUE(TextToValue(c.text, back)) << c.text.toStdString();
    EXPECT_EQ(back.s, c.value);
  }
}

// Values keep 15 significant digits and drop trailing zeros. E notation is used when the integer
// part needs more than 15 digits or the value is below 0.00001. So 1234567890123456 becomes
// 1.23456789012346E15, and 0.000001 becomes 1E-6.
TEST(TextForm, RealNumbersUseTheShortestFormWith15Digits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-1.5e-7, "-1.5E-7"},
      {6.5, "6.5"},
      {100.0, "100"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat15(c.value), QLatin1String(c.text)) << c.text;
}

// "gamma = 2" has no decimal point, so reading a double must accept an integer literal.
TEST(TextForm, DoubleRenderedAsIntegerReadsBack) {
  TOptionsInfo o;
  o.gamma = 2.0;
  const QString text = RecordToText(o);
  EXPECT_TRUE(text.contains(QStringLiteral("\r\n  gamma = 2\r\n")));
  TOptionsInfo back;
  ASSERT_TRUE(TextToRecord(text, back));
  EXPECT_EQ(back.gamma, 2.0);
  // A real number with 15 integer digits is written without exponent and still reads back.
  o.gamma = 123456789012345.0;
  ASSERT_TRUE(TextToRecord(RecordToText(o), back));
  EXPECT_EQ(back.gamma, 123456789012345.0);
}

// The parser accepts LF line ends and lowercase "true" and "END". It also takes "+" continuations
// across lines, quoted runs mixed with #codes and doubled quotes, exponents and set brackets.
TEST(TextForm, ParserAcceptsTheTextFormConstructs) {
  const QString text = QStringLiteral(
      "object TOptionsInfo\n"
      "  UseResize = true\n"
      "  resizeWidth = -42\n"
      "  gamma = 2.5E-1\n"
      "  Text = 'ab' +\n      'c'#13#10'd''e'\n"
      "  TextStyle = [fsBold, fsUnderline]\n"
      "  F1C = clNavy\n"
      "  F2C = 1193046\n"
      "END\n");
  TOptionsInfo o;
  ASSERT_TRUE(TextToRecord(text, o));
  EXPECT_TRUE(o.UseResize);
  EXPECT_EQ(o.resizeWidth, -42);
  EXPECT_EQ(o.gamma, 0.25);
  EXPECT_EQ(o.Text, QStringLiteral("abc\r\nd'e"));
  EXPECT_EQ(o.TextStyle, FontStyles(fsBold | fsUnderline));
  EXPECT_EQ(o.F1C, 0x800000u);
  EXPECT_EQ(o.F2C, 0x123456u);
}

// Each text must fail and leave CropW at 777, even where the earlier lines are valid. Also
// refused: hexadecimal ($10), parentheses, a trailing comma in a set, integers beyond 32 bits,
// dotted names and nested objects.
TEST(TextForm, MalformedTextFailsAndLeavesTheRecordAlone) {
  const char* cases[] = {
      "",
      "object",
      "object TOptionsInfo\r\n  UseResize = True\r\n",       // no end
      "object TOptionsInfo\r\n  UseResize True\r\nend\r\n",  // no "="
      "object TOptionsInfo\r\n  UseResize = \r\nend\r\n",    // no value
      "object TOptionsInfo\r\n  Text = 'abc\r\nend\r\n",     // unterminated run
      "object TOptionsInfo\r\n  Text = 'a' +\r\nend\r\n",    // "+" without a string
      "object TOptionsInfo\r\n  Text = #70000\r\nend\r\n",   // code beyond UTF-16
      "object TOptionsInfo\r\n  CropW = 12a\r\nend\r\n",     // number runs into a letter
      "object TOptionsInfo\r\n  CropW = 1.\r\nend\r\n",
      "object TOptionsInfo\r\n  CropW = 1.5\r\nend\r\n",          // real number for an integer
      "object TOptionsInfo\r\n  CropW = 99999999999\r\nend\r\n",  // beyond 32 bits
      "object TOptionsInfo\r\n  TextStyle = [fsBold,]\r\nend\r\n",
      "object TOptionsInfo\r\n  TextStyle = [fsBold\r\nend\r\n",
      "object TOptionsInfo\r\n  Nope = 1\r\nend\r\n",  // unknown property
      "object TOptionsInfo\r\n  IOPara.JPEGQuality = 1\r\nend\r\n",
      "object TOptionsInfo\r\n  object TIOParas\r\n  end\r\nend\r\n",  // child object
      "object TOptionsInfo\r\nend\r\nend\r\n",                         // text after the end
      "object TIOParas\r\nend\r\n",                                    // another class
      "object TOptionsInfo\r\n  CropW = (1)\r\nend\r\n",
      "object TOptionsInfo\r\n  CropW = $10\r\nend\r\n",
  };
  for (const char* t : cases) {
    TOptionsInfo o;
    o.CropW = 777;
    EXPECT_FALSE(TextToRecord(QString::fromLatin1(t), o)) << t;
    EXPECT_EQ(o.CropW, 777) << t;
  }
}

// The header may put an object name and a colon before the class; only the class must match the
// record.
TEST(TextForm, ObjectNameInTheHeaderIsAccepted) {
  TOptionsInfo o;
  EXPECT_TRUE(TextToRecord(QStringLiteral("object Opts: TOptionsInfo\r\n  CropW = 5\r\nend"), o));
  EXPECT_EQ(o.CropW, 5);
}

}  // namespace
}  // namespace bv
