/*
 * Tests ExpandTextVariables, which replaces "($X)" tokens in stamp text with values about the
 * picture. The values come from the source file's size and dates, the destination name and folder,
 * Exif tags and the first JPEG comment marker. Exif tags are taken from the image's in-memory
 * block or, in some cases, read again from the source file. The helpers build Exif blocks through
 * Exiv2 under LockExifLibrary. The fixture makes a source file with a fixed modification time, so
 * the file-date tokens and fallbacks have known values. ShortNumber and SplitTextLines are tested
 * beside it, and a final test compares the output against sample camera files when they are
 * installed.
 */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <exiv2/exiv2.hpp>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "engine/TextVariables.h"
#include "imaging/ImageIO.h"
#include "imaging/JpegSegments.h"
#include "imaging/Metadata.h"

namespace bv {
namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

// An Exif block (TIFF structure) holding the given tags; "Exif.CanonCs.*" tags make the library
// write a Canon maker note whose camera-settings array reaches the highest element given.
std::vector<std::uint8_t> ExifBlock(const Tags& tags) {
  // The guard is held until the function returns, so both building the data and encoding it run
  // under the lock.
  auto lock = LockExifLibrary();
  Exiv2::ExifData ed;
  for (const auto& [key, value] : tags) {
    // rfind with position 0 only matches at the start, so it tests whether the key begins with the
    // camera-settings prefix.
    if (key.rfind("Exif.CanonCs.", 0) == 0)
      ed[key] = std::uint16_t(std::stoi(value));
    else
      ed[key].setValue(value);  // an ASCII value keeps any NUL inside it
  }
  Exiv2::Blob blob;
  // The block is encoded as a little-endian TIFF structure, which is what the image's exif field
  // holds.
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
  return {blob.begin(), blob.end()};
}

// Canon camera settings with `count` elements and `iso` as element 16.
Tags CanonSettings(int count, int iso) {
  // The maker tag is added first.
  Tags t = {{"Exif.Image.Make", "Canon"}};
  // Elements 1 to count - 1 get one key each, so count 40 yields keys 0x0001 to 0x0027. Index 16,
  // formatted as "0x0010", carries iso, and every other element is 0.
  for (int i = 1; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Exif.CanonCs.0x%04x", i);
    t.emplace_back(key, std::to_string(i == 16 ? iso : 0));
  }
  return t;
}

// a is taken by value, so the caller's list is left unchanged and the extended copy is returned.
Tags With(Tags a, const Tags& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

QDateTime Local(int y, int mo, int d, int h, int mi, int s) {
  // Built in local time, because the expected date texts are compared as local wall-clock times.
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

class TextVariablesTest : public ::testing::Test {
 protected:
  // An existing source file with a known modification time, and a JPEG image carrying `tags`.
  void SetUp() override {
    // The source has one byte of content; what matters is that it exists and has a modification
    // time.
    source_ = dir_.filePath(QStringLiteral("src.png"));
    test::WriteBytes(source_, "x");
    QFile f(source_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The time is set after the write, because writing afterwards would replace it. 2004-09-30
    // 07:05:09 is the file date that tokens fall back to in the tests below.
    ASSERT_TRUE(f.setFileTime(Local(2004, 9, 30, 7, 5, 9), QFileDevice::FileModificationTime));
  }
  Image ImageWith(const Tags& tags, FileType type = FileType::JPEG) {
    Image img;
    // 40 by 30 is the size that ($A) and ($B) should report in the file-variable test.
    img.allocate(40, 30);
    img.params.fileType = type;
    // An empty tag list leaves exif empty, so the image carries no Exif at all rather than an
    // empty block.
    if (!tags.empty()) img.params.meta.exif = ExifBlock(tags);
    return img;
  }
  QString Expand(const QString& text, const Image& img, const QString& dest = QString()) {
    // The fixture's source is always used; the destination defaults to a null string.
    return ExpandTextVariables(text, img, source_, dest);
  }

  QTemporaryDir dir_;
  QString source_;
};

// One row per value rule of the Exif variables.
TEST_F(TextVariablesTest, ExifValueRules) {
  // Several rules yield a value only when an exposure time is present, so this tag is reused as
  // the base of those rows.
  const Tags t250 = {{"Exif.Photo.ExposureTime", "1/250"}};
  struct Row {
    const char* rule;
    Tags tags;
    const char* text;
    const char* expected;
  };
  // Some worked rows follow. An exposure of 2/5 s is 1/2.5 and 2/7 s is 1/3.5; rounding half to
  // even gives 1/2 and 1/4. A max aperture of 3 gives 1.4142³ ≈ 2.83. An unknown code, a zero
  // value or a missing prerequisite gives an empty text, as the "[...]" brackets show.
  const Row rows[] = {
      {"Make: trailing NULs dropped, inner NULs become spaces",
       {{"Exif.Image.Make", std::string("Can\0on\0\0", 8)}},
       "[($E)]",
       "[Can on]"},
      {"Model and Software as stored",
       {{"Exif.Image.Model", "QX 100 "}, {"Exif.Image.Software", "v1.0"}},
       "($F)/($G)",
       "QX 100 /v1.0"},
      {"exposure at most 1 s as a fraction", t250, "($J)", "1/250 sec"},
      {"exposure 0.4 s: 2.5 rounds to the even 2",
       {{"Exif.Photo.ExposureTime", "2/5"}},
       "($J)",
       "1/2 sec"},
      {"exposure 2/7 s: 3.5 rounds to the even 4",
       {{"Exif.Photo.ExposureTime", "2/7"}},
       "($J)",
       "1/4 sec"},
      {"exposure of 1 s", {{"Exif.Photo.ExposureTime", "1/1"}}, "($J)", "1/1 sec"},
      {"exposure above 1 s as a short number",
       {{"Exif.Photo.ExposureTime", "5/2"}},
       "($J)",
       "2.5 sec"},
      {"no exposure time", {{"Exif.Photo.ExposureTime", "0/1"}}, "[($J)]", "[]"},
      {"exposure program", {{"Exif.Photo.ExposureProgram", "6"}}, "($K)", "Action(high speed)"},
      {"unknown exposure program", {{"Exif.Photo.ExposureProgram", "9"}}, "[($K)]", "[]"},
      {"bias", With(t250, {{"Exif.Photo.ExposureBiasValue", "-2/3"}}), "($L)", "-0.67 EV"},
      {"bias of 0", With(t250, {{"Exif.Photo.ExposureBiasValue", "0/3"}}), "($L)", "0 EV"},
      {"bias needs an exposure time", {{"Exif.Photo.ExposureBiasValue", "1/3"}}, "[($L)]", "[]"},
      {"F number", {{"Exif.Photo.FNumber", "28/5"}}, "($M)", "F 5.6"},
      {"F number 0", {{"Exif.Photo.FNumber", "0/1"}}, "[($M)]", "[]"},
      {"max aperture with the base 1.4142", With(t250, {{"Exif.Photo.MaxApertureValue", "3/1"}}),
       "($N)", "F 2.83"},
      {"max aperture needs an exposure time",
       {{"Exif.Photo.MaxApertureValue", "3/1"}},
       "[($N)]",
       "[]"},
      {"no max aperture tag", t250, "[($N)]", "[]"},
      {"ISO speed", {{"Exif.Photo.ISOSpeedRatings", "200"}}, "($O)", "ISO 200"},
      {"Canon settings element 16 = 17", CanonSettings(40, 17), "($O)", "ISO 100"},
      {"Canon settings element 16 = 15", CanonSettings(40, 15), "($O)", "Auto"},
      {"Canon settings element 16 = 19", CanonSettings(40, 19), "($O)", "ISO 400"},
      {"Canon settings element 16 = 20", CanonSettings(40, 20), "[($O)]", "[]"},
      {"Canon settings of 32 elements are too short", CanonSettings(32, 17), "[($O)]", "[]"},
      {"ISO speed before the Canon settings",
       With(CanonSettings(40, 17), {{"Exif.Photo.ISOSpeedRatings", "800"}}), "($O)", "ISO 800"},
      {"flash 0 with an exposure time", With(t250, {{"Exif.Photo.Flash", "0"}}), "($P)",
       "Flash did not fire"},
      {"flash 0 without an exposure time", {{"Exif.Photo.Flash", "0"}}, "[($P)]", "[]"},
      {"flash 89", {{"Exif.Photo.Flash", "89"}}, "($P)", "Flash fired [auto, red eye reduction]"},
      {"flash 16", {{"Exif.Photo.Flash", "16"}}, "($P)", "Flash did not fire [off]"},
      {"unknown flash value", {{"Exif.Photo.Flash", "5"}}, "[($P)]", "[]"},
      {"no flash tag", t250, "[($P)]", "[]"},
      {"focal length", {{"Exif.Photo.FocalLength", "2333/100"}}, "($Q)", "23.33 mm"},
      {"metering 4 keeps its leading space",
       {{"Exif.Photo.MeteringMode", "4"}},
       "[($S)]",
       "[ Multi-spot]"},
      {"metering 2", {{"Exif.Photo.MeteringMode", "2"}}, "($S)", "Center weighted average"},
      {"unknown metering", {{"Exif.Photo.MeteringMode", "255"}}, "[($S)]", "[]"},
      {"tokens in any letter case; unknown tokens stay", t250, "($j) ($SN) ($Cx) ($Z)",
       "1/250 sec ($SN) ($Cx) ($Z)"},
  };
  // Each row builds a fresh JPEG-typed image, so no tag carries over from one row to the next.
  for (const Row& r : rows)
    EXPECT_EQ(Expand(QString::fromUtf8(r.text), ImageWith(r.tags)), QString::fromUtf8(r.expected))
        << r.rule;
}

TEST(ShortNumber, RoundsToTwoDecimalsHalvesToEven) {
  const std::pair<double, const char*> rows[] = {
      {5.6, "5.6"},     {35, "35"},        {0.333, "0.33"},
      {2.8284, "2.83"}, {-0.666, "-0.67"}, {0.125, "0.12"},
      {0.375, "0.38"},  {-0.001, "0"},     {1234567.891, "1234567.89"}};
  for (const auto& [value, text] : rows)
    EXPECT_EQ(ShortNumber(value), QLatin1String(text)) << value;
}

// Size, output name and file dates; a PNG without Exif leaves the Exif variables empty and takes
// the file time for the picture date.
TEST_F(TextVariablesTest, FileVariables) {
  // A PNG without an Exif block, so the Exif tokens stay empty and the picture date must come from
  // the file time.
  const Image png = ImageWith({}, FileType::PNG);
  const QString out = QDir::cleanPath(dir_.filePath(QStringLiteral("out/a.b.jpg")));
  // ($C1) is the destination's file name and ($C2) that name without its last extension. ($C3) is
  // its folder in native separators with a trailing separator.
  EXPECT_EQ(Expand(QStringLiteral("($A) x ($B)|($C1)|($C2)|($C3)"), png, out),
            QStringLiteral("40 x 30|a.b.jpg|a.b|") +
                QDir::toNativeSeparators(dir_.filePath(QStringLiteral("out/"))));
  // A leading dot is not taken as an extension, so ".hidden" stays whole.
  EXPECT_EQ(Expand(QStringLiteral("($C2)"), png, QStringLiteral("/x/.hidden")),
            QStringLiteral(".hidden"));
  // The D tokens split the source's modification time into fields. The lower-case "($d3)" shows
  // that token letters match in any case.
  EXPECT_EQ(Expand(QStringLiteral("($D1)|($D2)|($d3)|($D4)|($D5)|($D6)|($D7)"), png),
            QStringLiteral("2004-09-30 07:05|2004|09|30|07|05|09"));
  // Without an Exif date, ($H1) gives the same text as ($D1).
  EXPECT_EQ(Expand(QStringLiteral("[($E)($J)]($H1)"), png), QStringLiteral("[]2004-09-30 07:05"));
}

// A value inserted early that holds a later token is expanded again; the comment, replaced last,
// never is. The comment is the first comment marker, trimmed, and its line breaks add lines.
TEST_F(TextVariablesTest, ReplacementOrderAndComment) {
  // The Make value itself holds tokens. ($J) is replaced after ($E) and so is expanded inside it,
  // while ($A) was replaced before ($E) and stays literal.
  Image img = ImageWith({{"Exif.Image.Make", "($J) by ($A)"}, {"Exif.Photo.ExposureTime", "1/8"}});
  EXPECT_EQ(Expand(QStringLiteral("($E)"), img), QStringLiteral("1/8 sec by ($A)"));

  // The 0xE2 marker is not a comment, and only the first 0xFE marker is used. Its leading control
  // byte and space and its final newline are removed, so the text "($A)\r\nb" is left.
  img.params.meta.jpegMarkers = {{0xE2, {'x'}},
                                 {0xFE, {'\x01', ' ', '(', '$', 'A', ')', '\r', '\n', 'b', '\n'}},
                                 {0xFE, {'2'}}};
  const QString expanded = Expand(QStringLiteral("($I)|($i)"), img);
  // The "($A)" taken from the comment stays literal in both the upper- and lower-case forms,
  // because the comment is replaced last.
  EXPECT_EQ(expanded, QStringLiteral("($A)\r\nb|($A)\r\nb"));
  // "\r\n" counts as a single break, so the two comments joined by "|" give three lines.
  EXPECT_EQ(SplitTextLines(expanded),
            QStringList({QStringLiteral("($A)"), QStringLiteral("b|($A)"), QStringLiteral("b")}));
  // A lone "\r" is also a break, and "\n\n" gives an empty line between.
  EXPECT_EQ(
      SplitTextLines(QStringLiteral("a\rb\n\nc")),
      QStringList({QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
}

// A source that does not exist gathers nothing: size 0, no dates, no Exif; the output name still
// comes from the destination.
TEST_F(TextVariablesTest, MissingSourceGathersNothing) {
  // The image is 40 by 30 and carries a Make tag. With the source missing, the expected text still
  // shows 0x0, no dates and no Make.
  const Image img = ImageWith({{"Exif.Image.Make", "Cam"}});
  EXPECT_EQ(
      ExpandTextVariables(QStringLiteral("($A)x($B)[($D1)($H1)($E)]($C1)"), img,
                          dir_.filePath(QStringLiteral("gone.jpg")), QStringLiteral("/o/n.jpg")),
      QStringLiteral("0x0[]n.jpg"));
}

// The picture date: a JPEG takes the date taken of its file (Exif of .jpg/.jpeg files only), any
// other type the DateTimeOriginal of its block read by position, else the file time.
TEST_F(TextVariablesTest, PictureDateRules) {
  Image jpeg = test::MakeGradient(16, 16);
  // This block is inside the encoded JPEG bytes, so it can be found by reading the file again.
  jpeg.params.meta.exif = ExifBlock({{"Exif.Photo.DateTimeOriginal", "2010:01:02 03:04:05"}});
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeImage(jpeg, OutputFormat::JPEG, bytes));
  const QDateTime fileTime = Local(2020, 5, 6, 7, 8, 9);
  // Both files get the same bytes and the same modification time; only their extensions differ.
  for (const char* name : {"p.JPG", "p.jfif"}) {
    const QString path = dir_.filePath(QLatin1String(name));
    test::WriteBytes(
        path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(fileTime, QFileDevice::FileModificationTime));
  }
  Image loaded;
  ASSERT_TRUE(LoadImage(dir_.filePath(QStringLiteral("p.JPG")).toStdString(), loaded));
  // The .JPG file gives the Exif date with seconds (($H7) is 05), so the extension check ignores
  // case.
  EXPECT_EQ(ExpandTextVariables(QStringLiteral("($H1):($H7)"), loaded,
                                dir_.filePath(QStringLiteral("p.JPG")), QString()),
            QStringLiteral("2010-01-02 03:04:05"));
  // By content a JPEG, by extension not: the file time.
  EXPECT_EQ(ExpandTextVariables(QStringLiteral("($H1)"), loaded,
                                dir_.filePath(QStringLiteral("p.jfif")), QString()),
            QStringLiteral("2020-05-06 07:08"));

  // Other types: the block's text by position, separators unchecked; too short: the file time.
  EXPECT_EQ(
      Expand(QStringLiteral("($H1)"),
             ImageWith({{"Exif.Photo.DateTimeOriginal", " 2001-02-03T04:05:06 "}}, FileType::PNG)),
      QStringLiteral("2001-02-03 04:05"));
  // "2001:02:03" is too short to hold a time, so the fixture file's time is used instead.
  EXPECT_EQ(Expand(QStringLiteral("($H1)"),
                   ImageWith({{"Exif.Photo.DateTimeOriginal", "2001:02:03"}}, FileType::PNG)),
            QStringLiteral("2004-09-30 07:05"));
}

// The 35 mm equivalent is read again from a JPEG source; a TIFF's tags come from its file.
TEST_F(TextVariablesTest, ValuesReadFromTheSourceFile) {
  Image img = test::MakeGradient(16, 16);
  // ($R), the 35 mm equivalent, is expected only when the source is read again as a JPEG.
  img.params.meta.exif =
      ExifBlock({{"Exif.Photo.FocalLength", "50/1"}, {"Exif.Photo.FocalLengthIn35mmFilm", "75"}});
  const QString jpg = dir_.filePath(QStringLiteral("f.jpg"));
  ASSERT_TRUE(SaveImage(img, OutputFormat::JPEG, jpg.toStdString()));
  Image loaded;
  ASSERT_TRUE(LoadImage(jpg.toStdString(), loaded));
  EXPECT_EQ(ExpandTextVariables(QStringLiteral("($Q)/($R)"), loaded, jpg, QString()),
            QStringLiteral("50 mm/75 mm"));
  // Switching only the type makes ($R) come out empty while ($Q) is still found in the in-memory
  // block.
  loaded.params.fileType = FileType::PNG;  // not a JPEG: no second read
  EXPECT_EQ(ExpandTextVariables(QStringLiteral("($Q)/($R)"), loaded, jpg, QString()),
            QStringLiteral("50 mm/"));

  const QString tif = dir_.filePath(QStringLiteral("t.tif"));
  // The block is cleared so that the TIFF is saved without Exif; the tags are then written into
  // the file directly.
  img.params.meta.clear();
  ASSERT_TRUE(SaveImage(img, OutputFormat::TIFF, tif.toStdString()));
  {
    auto lock = LockExifLibrary();
    auto file = Exiv2::ImageFactory::open(tif.toStdString());
    file->readMetadata();
    Exiv2::ExifData ed = file->exifData();
    ed["Exif.Image.Model"] = "TiffCam";
    ed["Exif.Photo.DateTimeOriginal"] = "2003:04:05 06:07:08";
    file->setExifData(ed);
    file->writeMetadata();
  }
  // The tags checked below can come only from the TIFF file, because they were never put in the
  // in-memory block.
  ASSERT_TRUE(LoadImage(tif.toStdString(), loaded));
  ASSERT_EQ(loaded.params.fileType, FileType::TIFF);
  EXPECT_EQ(ExpandTextVariables(QStringLiteral("($F) ($H1)"), loaded, tif, QString()),
            QStringLiteral("TiffCam 2003-04-05 06:07"));
}

// Real camera files of several makers, from Debian packages when installed. The expected texts
// are what the Exif command-line tool reports for the same tags, formatted by the rules above.
// Files that hold only an Exif segment get a small image behind it so that they load.
TEST(TextVariablesRealFiles, AgreeWithTheExifTool) {
  const QString fotoxx = QStringLiteral("/usr/share/fotoxx/images/");
  const QString goexif = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/");
  // The test is skipped rather than failed when either sample folder is missing.
  if (!QFile::exists(fotoxx) || !QFile::exists(goexif))
    GTEST_SKIP() << "fotoxx-common or golang-github-rwcarlsen-goexif-dev is not installed";
  // Fourteen tokens joined by "|", so an empty value shows as "||" in the expected rows.
  const QString text = QStringLiteral(
      "($E)|($F)|($G)|($H1)|($J)|($K)|($L)|($M)|($N)|($O)|($P)|"
      "($Q)|($R)|($S)");
  // The first letter of each entry picks the folder. F and G files are loaded as they are, while S
  // files hold only an Exif segment and need an image added.
  const std::pair<const char*, const char*> rows[] = {
      {"F copy-pixels-1b.jpg",
       "Canon|Canon PowerShot A3100 IS||2015-06-04 18:51|1/1000 sec||0 EV|F 8|F 2.7|ISO 125||6.2 "
       "mm||Multi-segment"},
      {"F blur-background2.jpg",
       "Panasonic|DMC-FZ1000|Ver.2.1|2015-06-14 11:13|1/1300 sec|Normal|0 EV|F 3.9|F 3.9|ISO 125||"
       "43 mm|118 mm|Multi-segment"},
      {"F make-waves.jpg",
       "SONY|DSLR-A100|DSLR-A100 v1.04|2010-10-17 17:24|1/80 sec|Normal|0 EV|F 5.6|F 4|ISO 100||26 "
       "mm|39 mm|Multi-segment"},
      {"G sample1.jpg",
       "NIKON CORPORATION|NIKON D2H|Opanda PowerExif|2003-11-23 18:07|1/125 sec|Aperture "
       "priority|0 EV|F 4.5|F 2.83||Flash did not fire|23.33 mm|35 mm|Spot"},
      {"G samples/has-lens-info.jpg",
       "Apple|iPhone 4S|7.1.1|2014-09-01 15:03|1/1284 sec|Normal|0 EV|F 2.4||ISO 50|Flash did not "
       "fire [off]|4.28 mm|35 mm|Multi-segment"},
      {"S 2006-12-10-23-58-20-sep-2006-12-10-23-58-20a.jpg",
       "Canon|Canon PowerShot A80||2006-12-10 23:58|1/80 sec||0 EV|F 2.8|F 2.8|Auto|Flash did not "
       "fire [auto]|7.81 mm||Multi-segment"},
      {"S 2007-05-02-17-02-21-sep-2007-05-02-17-02-21a.jpg",
       "Canon|Canon IXY DIGITAL 55||2007-05-02 17:02|1/60 sec||0 EV|F 3.2|F 3.19|Auto|Flash fired "
       "[auto]|7.11 mm||Multi-segment"},
      {"S 2008-06-02-10-03-57-sep-2008-06-02-10-03-57a.jpg",
       "Polaroid|i533|00.00.1240a|2008-06-02 10:03|1/60 sec|Portrait|0 EV|F 2.8|F 2.8|ISO 100||6.2 "
       "mm|| Multi-spot"},
      {"S 2009-06-20-07-59-05-sep-2009-06-20-07-59-05a.jpg",
       "EASTMAN KODAK COMPANY|KODAK EASYSHARE Z710 ZOOM DIGITAL CAMERA||2009-06-20 07:59|1/500 "
       "sec|Normal|0 EV|F 3.5|F 3.48|ISO 160|Flash fired [auto, red eye reduction]|55.9 mm|337 "
       "mm|Multi-segment"},
      {"S 2006-12-21-15-55-26-sep-2006-12-21-15-55-26a.jpg",
       "SONY|DSC-W15||2006-12-21 15:55|1/40 sec|Normal|-2 EV|F 2.8|F 2.83|ISO 100||7.9 mm||Spot"},
      {"S 2004-01-11-22-45-15-sep-2004-01-11-22-45-15a.jpg",
       "Samsung Techwin|U-CA 501|M5011S-1031|2004-01-11 22:45|1/30 sec|Normal|9.5 EV|F 3.2|F "
       "3.03|ISO 150|Flash fired|7.45 mm||Center weighted average"},
      {"S 2011-08-07-19-22-57-sep-2011-08-07-19-22-57a.jpg",
       "NIKON CORPORATION|NIKON D200|Ver.1.00|2011-08-07 19:22|1/30 sec|Aperture priority|0.33 "
       "EV|F 4.5|F 4.44|ISO 400||62 mm|93 mm|Center weighted average"},
      {"S 2007-05-12-08-19-07-sep-2007-05-12-08-19-07a.jpg",
       "CASIO COMPUTER CO.,LTD.|EX-Z70     |1.00             |2007-05-12 08:19|1/50 sec|Normal|0 "
       "EV|F 3.1|F 3.14||Flash did not fire [off]|6.3 mm|38 mm|Multi-segment"},
  };
  QTemporaryDir dir;
  std::vector<std::uint8_t> small;
  // One small JPEG is encoded once and copied for each S file.
  ASSERT_TRUE(EncodeImage(test::MakeGradient(8, 8), OutputFormat::JPEG, small));
  for (const auto& [entry, expected] : rows) {
    const QString s = QString::fromUtf8(entry);
    // mid(2) drops the folder letter and the space after it.
    const QString name = s.mid(2);
    QString path = (s[0] == QLatin1Char('F')   ? fotoxx
                    : s[0] == QLatin1Char('G') ? goexif
                                               : goexif + QStringLiteral("samples/")) +
                   name;
    // The Exif block is cut out of the sample and placed into a copy of the small JPEG, which is
    // written under the same name in the temporary folder.
    if (s[0] == QLatin1Char('S')) {
      const QByteArray sample = test::ReadBytes(path);
      std::vector<std::uint8_t> exif, iptc, jpeg = small;
      ASSERT_TRUE(ExtractJpegMetadata(reinterpret_cast<const std::uint8_t*>(sample.data()),
                                      std::size_t(sample.size()), exif, iptc))
          << entry;
      ASSERT_TRUE(ReplaceJpegExif(jpeg, exif)) << entry;
      path = dir.filePath(name);
      test::WriteBytes(
          path, QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size())));
    }
    Image img;
    ASSERT_TRUE(LoadImage(path.toStdString(), img)) << entry;
    // The same path serves as source and destination, so the file tokens and the re-read of the
    // JPEG source both see this file.
    EXPECT_EQ(ExpandTextVariables(text, img, path, path), QString::fromUtf8(expected)) << entry;
  }

  // Corrupt Exif blocks: no crash, and no values but what the block does hold.
  for (const char* name : {"corrupt/infinite_loop_exif.jpg", "corrupt/max_uint32_exif.jpg",
                           "corrupt/huge_tag_exif.jpg"}) {
    // These files hold Exif structures that are damaged in different ways.
    const QByteArray bytes = test::ReadBytes(goexif + QLatin1String(name));
    Image img = test::MakeGradient(8, 8);
    // The type is set to JPEG so that the path that reads the source file again is also exercised
    // on the damaged file.
    img.params.fileType = FileType::JPEG;
    std::vector<std::uint8_t> iptc;
    // The return value is ignored, because a damaged block may not extract fully; whatever lands
    // in exif is then expanded.
    ExtractJpegMetadata(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        std::size_t(bytes.size()), img.params.meta.exif, iptc);
    EXPECT_EQ(ExpandTextVariables(QStringLiteral("[($J)($K)($M)($N)($O)($P)($Q)($R)($S)]"), img,
                                  goexif + QLatin1String(name), QString()),
              QStringLiteral("[]"))
        << name;
  }
}

}  // namespace
}  // namespace bv
