/*
 * Checks the binary record stream and its text form for the four option records. Fresh records
 * must write fixed sizes and entries. Each value type must pick its tag as the cases show and
 * round-trip through ReadRecord. Any malformed input must make ReadRecord fail and leave the
 * target record unchanged. The helpers build expected bytes by hand: Entry puts a length-prefixed
 * name before a value, Ident builds an identifier value, and Stream wraps raw entries in a full
 * object. The last test drives the 80-bit extended conversion directly, including rounding and the
 * limits of the double range.
 */
#include <gtest/gtest.h>

#include "options/ProgramSettings.h"
#include "options/IOParas.h"
#include "options/OptionsInfo.h"
#include "options/PropertyStream.h"
#include "options/RecordIO.h"
#include "options/ResizerSettings.h"

namespace bv {
namespace {

// Each int keeps only its low byte, so tables can list 0x80..0xFF values directly.
QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray b;
  for (int x : bytes) b.append(static_cast<char>(x));
  return b;
}

// The bytes of one entry: the name as a short string, then the tagged value.
QByteArray Entry(const char* name, const QByteArray& value) {
  QByteArray b;
  // The name's length goes in a single prefix byte, which the short names used here fit.
  b.append(static_cast<char>(qstrlen(name)));
  b.append(name);
  return b + value;
}

QByteArray Ident(const char* name) {
  // An identifier value is tag 0x07, a one-byte length, then the characters; colour names such as
  // clWhite are written this way.
  return Bytes({0x07, int(qstrlen(name))}) + QByteArray(name);
}

// Serialises any record type into a fresh buffer, so tests can compare or search the raw bytes.
template <class R>
QByteArray Write(const R& r) {
  QByteArray b;
  WriteRecord(r, b);
  return b;
}

// A hand-made stream of the given class holding the given raw entries.
QByteArray Stream(const char* className, const QByteArray& entries) {
  // The layout is the TPF0 signature, the length-prefixed class name, a zero-length object name,
  // the entries, then two zero bytes. The "child object" and "no end markers" cases below show
  // that the first zero closes the property list and the second closes the child list.
  return QByteArray("TPF0") + char(qstrlen(className)) + className + char(0) + entries + char(0) +
         char(0);
}

// The total size is pinned, so adding, removing or changing a default of any TOptionsInfo property
// changes it. UseResize and InPixel open the stream in table order, each a bare tag with no
// payload. ImageFilename is absent because empty strings are not written.
TEST(RecordStream, FreshOptionsInfoIs1355BytesWithTheListedEntries) {
  const QByteArray b = Write(TOptionsInfo{});
  EXPECT_EQ(b.size(), 1355);
  EXPECT_TRUE(b.startsWith(QByteArray("TPF0") + char(0x0C) + "TOptionsInfo" + char(0) +
                           Entry("UseResize", Bytes({0x08})) + Entry("InPixel", Bytes({0x09}))));
  EXPECT_TRUE(b.endsWith(Bytes({0, 0})));
  EXPECT_FALSE(b.contains("ImageFilename"));
  // A double is tag 0x05 followed by the 10-byte extended form that DoubleToExtended produces.
  EXPECT_TRUE(b.contains(Entry("gamma", Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}))));
  // Integers take the smallest tag: a one-byte value gets 0x02, while these two need the two-byte
  // form 0x03, low byte first.
  EXPECT_TRUE(b.contains(Entry("RotateIndex", Bytes({0x02, 0x5A}))));
  EXPECT_TRUE(b.contains(Entry("colorDepthIndex", Bytes({0x03, 0xA7, 0x00}))));
  EXPECT_TRUE(b.contains(Entry("CropW", Bytes({0x03, 0x80, 0x02}))));
  EXPECT_TRUE(b.contains(Entry("TextColor", Ident("clWhite"))));
  EXPECT_TRUE(b.contains(Entry("TextBackgroundColor", Ident("clRed"))));
  // A set is tag 0x0B, then each member as a length-prefixed name, then a zero length that closes
  // the list.
  EXPECT_TRUE(b.contains(Entry("TextStyle", Bytes({0x0B, 0x06}) + "fsBold" + char(0))));
  // Short strings are tag 0x06 with a one-byte length and no terminator.
  EXPECT_TRUE(b.contains(Entry("CropRW", Bytes({0x06, 0x01, '4'}))));
  EXPECT_TRUE(b.contains(Entry("Text", Bytes({0x06, 0x05}) + "($H1)")));
}

// ProgramSettings gets the same pinning; contains searches the raw bytes, so an absent name may
// not appear even inside another entry.
TEST(RecordStream, FreshProgramSettingsIs813BytesWithTheListedEntries) {
  const QByteArray b = Write(TProgramSettings{});
  EXPECT_EQ(b.size(), 813);
  EXPECT_TRUE(b.startsWith(QByteArray("TPF0") + char(0x10) + "TProgramSettings" + char(0) +
                           Entry("lastX", Bytes({0x02, 0x00}))));
  for (const char* absent : {"LastAccessFolder", "ImageViewerPath", "ExProgramsStringText",
                             "ResizerSettings1", "ResizerSettings2", "ResizerSettings3"})
    EXPECT_FALSE(b.contains(absent)) << absent;
  EXPECT_TRUE(b.contains(Entry("FullBKColor", Ident("clNavy"))));
  EXPECT_TRUE(b.contains(Entry("NormalBKColor", Bytes({0x04, 0xC8, 0xC8, 0xC8, 0x00}))));
  EXPECT_TRUE(b.contains(Entry("Print_Top", Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}))));
  EXPECT_TRUE(b.contains(
      Entry("Print_CustomedWidth", Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x01, 0x40}))));
  EXPECT_TRUE(b.contains(Entry("StartUpFolder", Bytes({0x06, 0x01, '0'}))));
}

TEST(RecordStream, TextFormsOfFreshRecordsHaveTheirLengths) {
  // 25 line breaks leave exactly 23 property lines between the header and end, one per entry of
  // the TIOParas table.
  const QString io = RecordToText(TIOParas{});
  EXPECT_EQ(io.size(), 549);
  EXPECT_EQ(io.count(QStringLiteral("\r\n")), 25);
  EXPECT_TRUE(io.startsWith(QStringLiteral("object TIOParas\r\n  JPEGQuality = 90\r\n")));
  EXPECT_TRUE(io.contains(QStringLiteral("\r\n  GIFTransColor = clWhite\r\n")));
  EXPECT_TRUE(io.contains(QStringLiteral("\r\n  PNGBackground = clWhite\r\n")));
  EXPECT_TRUE(io.endsWith(QStringLiteral("\r\nend\r\n")));

  const QString rs = RecordToText(TResizerSettings{});
  EXPECT_EQ(rs.size(), 393);
  EXPECT_EQ(rs.count(QStringLiteral("\r\n")), 16);
  EXPECT_FALSE(rs.contains(QStringLiteral("OutputFolder")));
  EXPECT_FALSE(rs.contains(QStringLiteral("IOPara")));
  // String values are quoted with single quotes on the property's line.
  EXPECT_TRUE(rs.contains(QStringLiteral("  RenameFormatString = 'Image#####'\r\n")));
  EXPECT_TRUE(rs.contains(QStringLiteral("  RenameFormatString2 = 'Image#####'\r\n")));
  // AdvancedPageNo is the last property written, directly before end.
  EXPECT_TRUE(rs.contains(QStringLiteral("  AdvancedPageNo = 0\r\nend\r\n")));
}

// Each table holds its record's members exactly once, in declared order, named as stored.
TEST(RecordStream, TablesHaveTheirPropertyCounts) {
  // These counts move together with the pinned stream and text sizes above when a property is
  // added or removed.
  EXPECT_EQ(RecordClassOf<TOptionsInfo>().properties.size(), 109u);
  EXPECT_EQ(RecordClassOf<TIOParas>().properties.size(), 23u);
  EXPECT_EQ(RecordClassOf<TResizerSettings>().properties.size(), 17u);
  EXPECT_EQ(RecordClassOf<TProgramSettings>().properties.size(), 52u);
}

// A colour with a name is written as an identifier, including system codes such as clWindow. Any
// other colour falls back to an integer with the smallest tag, so 0x000001 takes one byte while
// 0x123456 needs four.
TEST(RecordStream, ColoursAreNamedWhenTheyHaveANameElseIntegers) {
  struct Case {
    Color value;
    QByteArray bytes;
  } cases[] = {
      {0xFFFFFF, Ident("clWhite")},
      {0x0000FF, Ident("clRed")},
      {0x000000, Ident("clBlack")},
      {0x1FFFFFFF, Ident("clNone")},
      {0x80000005, Ident("clWindow")},
      {0xFFFFFE, Bytes({0x04, 0xFE, 0xFF, 0xFF, 0x00})},
      {0x123456, Bytes({0x04, 0x56, 0x34, 0x12, 0x00})},
      {0x000001, Bytes({0x02, 0x01})},
      {0x80000040, Bytes({0x04, 0x40, 0x00, 0x00, 0x80})},  // system code with no name
  };
  for (const Case& c : cases) {
    TIOParas io;
    io.GIFTransColor = c.value;
    const QByteArray b = Write(io);
    EXPECT_TRUE(b.contains(Entry("GIFTransColor", c.bytes))) << std::hex << c.value;
    TIOParas back;
    // back starts at 7, not the default, so the read must actually set the field for the check to
    // pass.
    back.GIFTransColor = 7;
    ASSERT_TRUE(ReadRecord(b, back));
    EXPECT_EQ(back.GIFTransColor, c.value);
  }
}

// Tag boundaries, all little-endian two's complement: -128..127 use 0x02 with one byte,
// -32768..32767 use 0x03 with two, anything else 0x04 with four. For example -129 is 0xFF7F and is
// stored as 7F FF.
TEST(RecordStream, IntegersTakeTheSmallestTag) {
  struct Case {
    int value;
    QByteArray bytes;
  } cases[] = {
      {0, Bytes({0x02, 0x00})},
      {127, Bytes({0x02, 0x7F})},
      {-128, Bytes({0x02, 0x80})},
      {128, Bytes({0x03, 0x80, 0x00})},
      {-129, Bytes({0x03, 0x7F, 0xFF})},
      {32767, Bytes({0x03, 0xFF, 0x7F})},
      {-32768, Bytes({0x03, 0x00, 0x80})},
      {32768, Bytes({0x04, 0x00, 0x80, 0x00, 0x00})},
      {INT32_MIN, Bytes({0x04, 0x00, 0x00, 0x00, 0x80})},
  };
  for (const Case& c : cases) {
    TIOParas io;
    io.JPEG2000Rate = c.value;
    const QByteArray b = Write(io);
    EXPECT_TRUE(b.contains(Entry("JPEG2000Rate", c.bytes))) << c.value;
    TIOParas back;
    ASSERT_TRUE(ReadRecord(b, back));
    EXPECT_EQ(back.JPEG2000Rate, c.value);
  }
}

// As the cases show, ASCII strings of up to 255 characters use 0x06 and longer ones 0x0C. Other
// strings use UTF-8 (0x14) only when it is strictly shorter than UTF-16, otherwise UTF-16 (0x12).
// "café" is 5 bytes against 8, so UTF-8. "ab" plus a CJK character is 5 against 6, so UTF-8. "a"
// plus one is 4 against 4, a tie, so UTF-16.
TEST(RecordStream, StringsTakeTheTagTheRuleChooses) {
  struct Case {
    QString text;
    int tag;
  } cases[] = {
      {QStringLiteral("abc"), 0x06},
      {QString(255, QLatin1Char('a')), 0x06},
      {QString(256, QLatin1Char('a')), 0x0C},
      {QString(300, QLatin1Char('a')), 0x0C},
      // UTF-8 must be shorter than the UTF-16 form: "é" is 2 bytes either way, so UTF-16.
      {QStringLiteral("\u00e9"), 0x12},
      {QStringLiteral("caf\u00e9"), 0x14},
      {QStringLiteral("\u4e2d\u6587"), 0x12},
      {QStringLiteral("ab\u4e2d"), 0x14},
      {QStringLiteral("a\u4e2d"), 0x12},
  };
  for (const Case& c : cases) {
    TOptionsInfo o;
    o.ImageFilename = c.text;
    const QByteArray b = Write(o);
    const qsizetype at = b.indexOf("ImageFilename");
    ASSERT_GE(at, 0);
    // at + 13 steps over the 13 characters of "ImageFilename" to the tag byte that follows the
    // name.
    EXPECT_EQ(static_cast<std::uint8_t>(b[at + 13]), c.tag) << c.text.toStdString();
    TOptionsInfo back;
    ASSERT_TRUE(ReadRecord(b, back));
    EXPECT_EQ(back.ImageFilename, c.text);
  }
}

// Zero doubles and empty strings are left out, so a read does not reset them. The record then
// keeps its fresh defaults (gamma 1.0, Text "($H1)", CropRW "4") rather than zero or empty.
TEST(RecordStream, ZeroDoublesAndEmptyStringsAreAbsentAndReadBackAsDefaults) {
  TOptionsInfo o;
  o.gamma = 0;
  o.Text.clear();
  o.CropRW.clear();
  const QByteArray b = Write(o);
  EXPECT_FALSE(b.contains("gamma"));
  // TextColor and TextStyle also contain "Text"; the length byte 4 before it and the string tag
  // after it match only the Text entry.
  EXPECT_FALSE(b.contains(QByteArray(1, 4) + "Text" + char(0x06)));
  TOptionsInfo back;
  ASSERT_TRUE(ReadRecord(b, back));
  EXPECT_EQ(back.gamma, 1.0);
  EXPECT_EQ(back.Text, QStringLiteral("($H1)"));
  EXPECT_EQ(back.CropRW, QStringLiteral("4"));
}

// Comparing re-serialised bytes checks every property at once. Text mixes CRLF, non-Latin
// characters and quotes to exercise escaping in both forms.
TEST(RecordStream, EveryValueRoundTrips) {
  TOptionsInfo o;
  o.UseResize = true;
  o.InPixel = false;
  o.resizeWidth = 100000;
  o.brightness = -255;
  o.gamma = 0.37;
  o.Text = QStringLiteral("Line 1\r\nLine 2 \u00e9\u4e2d 'q'");
  o.TextStyle = FontStyles(fsItalic | fsStrikeOut);
  o.TextColor = 0x123456;
  o.CropPW = QStringLiteral("6.5");
  TOptionsInfo back;
  ASSERT_TRUE(ReadRecord(Write(o), back));
  EXPECT_EQ(Write(back), Write(o));
  EXPECT_EQ(back.Text, o.Text);
  EXPECT_EQ(back.gamma, 0.37);
  EXPECT_EQ(back.TextStyle, o.TextStyle);

  TOptionsInfo fromText;
  ASSERT_TRUE(TextToRecord(RecordToText(o), fromText));
  EXPECT_EQ(Write(fromText), Write(o));
}

// An empty set is not omitted like an empty string: it is tag 0x0B followed at once by the zero
// that closes the member list.
TEST(RecordStream, EmptySetIsStillWritten) {
  TOptionsInfo o;
  o.TextStyle = FontStyles();
  const QByteArray b = Write(o);
  EXPECT_TRUE(b.contains(Entry("TextStyle", Bytes({0x0B, 0x00}))));
  TOptionsInfo back;
  ASSERT_TRUE(ReadRecord(b, back));
  EXPECT_EQ(back.TextStyle, FontStyles());
}

TEST(RecordStream, ReadingRules) {
  // Any order, absent properties keep their defaults.
  const QByteArray reordered =
      Stream("TIOParas", Entry("PNGCompression", Bytes({0x02, 9})) +
                             Entry("JPEGQuality", Bytes({0x03, 0x2C, 0x01})));
  // Entries are matched by name, so order does not matter. JPEG2000Rate is missing from the stream
  // and keeps its value of 800.
  TIOParas io;
  ASSERT_TRUE(ReadRecord(reordered, io));
  EXPECT_EQ(io.PNGCompression, 9);
  EXPECT_EQ(io.JPEGQuality, 300);
  EXPECT_EQ(io.JPEG2000Rate, 800);

  // A double accepts an integer tag; a colour name matches without regard to case.
  const QByteArray mixed =
      Stream("TOptionsInfo", Entry("gamma", Bytes({0x02, 2})) + Entry("F1C", Ident("CLRED")) +
                                 Entry("TextStyle", Bytes({0x0B, 8}) + "FSITALIC" + char(0)));
  TOptionsInfo o;
  ASSERT_TRUE(ReadRecord(mixed, o));
  EXPECT_EQ(o.gamma, 2.0);
  EXPECT_EQ(o.F1C, 0x0000FFu);
  EXPECT_EQ(o.TextStyle, FontStyles(fsItalic));

  // Every string tag is accepted by every string property.
  const QByteArray strings[] = {Bytes({0x06, 2}) + "ab", Bytes({0x0C, 2, 0, 0, 0}) + "ab",
                                Bytes({0x12, 2, 0, 0, 0, 'a', 0, 'b', 0}),
                                Bytes({0x14, 2, 0, 0, 0}) + "ab"};
  // 0x06 has a one-byte length. 0x0C and 0x14 have a four-byte byte count. 0x12 has a four-byte
  // count of UTF-16 units, each stored as two bytes.
  for (const QByteArray& s : strings) {
    TOptionsInfo r;
    ASSERT_TRUE(ReadRecord(Stream("TOptionsInfo", Entry("CropRW", s)), r));
    EXPECT_EQ(r.CropRW, QStringLiteral("ab"));
  }
}

// A prefix byte such as 0xF0 may come before the class name. 0xF2 also needs an integer value
// after it (here 0x02, 5), so 0xF2 without one fails.
TEST(RecordStream, PrefixByteAndObjectName) {
  const QByteArray body = QByteArray(1, 8) + "TIOParas";
  // The end supplies the empty object name, since body stops at the class name, and then the two
  // closing zeros.
  const QByteArray end = QByteArray(1, 0) + char(0) + char(0);
  TIOParas io;
  // Flags without and with a child position.
  EXPECT_TRUE(ReadRecord(QByteArray("TPF0") + char(0xF0) + body + end, io));
  EXPECT_TRUE(ReadRecord(QByteArray("TPF0") + char(0xF2) + Bytes({0x02, 0x05}) + body + end, io));
  EXPECT_FALSE(ReadRecord(QByteArray("TPF0") + char(0xF2) + body + end, io));
  // A valid object name is accepted; one that is no identifier fails.
  EXPECT_TRUE(ReadRecord(QByteArray("TPF0") + body + char(3) + "Abc" + char(0) + char(0), io));
  // The object name must be an identifier, so one that starts with a digit is refused.
  EXPECT_FALSE(ReadRecord(QByteArray("TPF0") + body + char(3) + "1bc" + char(0) + char(0), io));
}

// In the "child object" and "no end markers" cases every entry parses, including CropW's fresh
// value. CropW still staying 12345 shows that no entry is applied until the whole stream is
// accepted.
TEST(RecordStream, FailuresFailTheWholeReadAndLeaveTheRecordAlone) {
  const QByteArray good = Write(TOptionsInfo{});
  QByteArray badSignature = good;
  // Replacing the fourth byte turns the signature into "TPF1".
  badSignature[3] = '1';
  struct Case {
    const char* why;
    QByteArray data;
  } cases[] = {
      {"signature", badSignature},
      {"another registered class", Write(TIOParas{})},
      {"unregistered class", Stream("TFoo", {})},
      {"extra property", Stream("TOptionsInfo", Entry("NewThing", Bytes({0x08})))},
      {"sub-record name", Stream("TResizerSettings", Entry("IOPara", Bytes({0x02, 0})))},
      {"integer gets a string", Stream("TOptionsInfo", Entry("CropW", Bytes({0x06, 1, '5'})))},
      {"integer gets a double",
       Stream("TOptionsInfo",
              Entry("CropW", Bytes({0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})))},
      {"Boolean gets an integer", Stream("TOptionsInfo", Entry("UseCrop", Bytes({0x02, 1})))},
      {"string gets an integer", Stream("TOptionsInfo", Entry("Text", Bytes({0x02, 1})))},
      {"unknown colour", Stream("TOptionsInfo", Entry("F1C", Ident("clPink")))},
      {"identifier for an integer", Stream("TOptionsInfo", Entry("CropW", Ident("clRed")))},
      {"unknown set member",
       Stream("TOptionsInfo", Entry("TextStyle", Bytes({0x0B, 6}) + "fsBald" + char(0)))},
      {"unknown tag",
       Stream("TOptionsInfo", Entry("CropW", Bytes({0x13, 1, 0, 0, 0, 0, 0, 0, 0})))},
      {"child object", good.left(good.size() - 1) + char(1)},
      {"no end markers", good.left(good.size() - 2)},
      {"negative string length",
       Stream("TOptionsInfo", Entry("Text", Bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF})))},
      {"huge UTF-16 count",
       Stream("TOptionsInfo", Entry("Text", Bytes({0x12, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0})))},
      {"empty", QByteArray()},
  };
  for (const Case& c : cases) {
    TOptionsInfo o;
    o.CropW = 12345;
    EXPECT_FALSE(ReadRecord(c.data, o)) << c.why;
    EXPECT_EQ(o.CropW, 12345) << c.why;
  }
}

// The extended form is 10 bytes, little-endian: a 64-bit mantissa with an explicit leading bit,
// then 16 bits of sign and exponent. Every finite double, from the smallest subnormal to the
// largest value, must survive the round trip. For 6.0 = 1.5·2^2 the mantissa starts 0xC0 and the
// exponent is 0x3FFF + 2 = 0x4001.
TEST(RecordStream, ExtendedPrecisionConversionIsExact) {
  const double values[] = {1.0,
                           -1.0,
                           6.0,
                           0.1,
                           1e300,
                           -1e-300,
                           4.9e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           123456.789};
  for (double v : values) {
    const auto x = DoubleToExtended(v);
    EXPECT_EQ(ExtendedToDouble(x.data()), v) << v;
  }
  EXPECT_EQ(DoubleToExtended(6.0),
            (std::array<std::uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0xC0, 1, 0x40}));
  // 1 + 2^-63 is not a double: rounds to 1; 1 + 2^-53 (a tie) rounds to even, 1 + 3*2^-53 up.
  const std::uint8_t tiny[10] = {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(ExtendedToDouble(tiny), 1.0);
  const std::uint8_t tie[10] = {0, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(ExtendedToDouble(tie), 1.0);
  const std::uint8_t up[10] = {0, 0x0C, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  // 1 + 3·2^-53 lies halfway between 1 + 2^-52 and 1 + 2^-51. The even one of these is 1 +
  // 4·2^-53.
  EXPECT_EQ(ExtendedToDouble(up), 1.0 + 4 * 0x1p-53);
  // Beyond the double range: infinity; far below: zero.
  const std::uint8_t huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};
  EXPECT_TRUE(std::isinf(ExtendedToDouble(huge)));
  const std::uint8_t small[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
  EXPECT_EQ(ExtendedToDouble(small), 0.0);
}

}  // namespace
}  // namespace bv
