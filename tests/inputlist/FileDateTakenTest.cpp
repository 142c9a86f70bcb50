/*
 * Checks three things: the conversion between local date-times and a day count whose zero is
 * 1899-12-30 at midnight, the parsing of Exif "YYYY:MM:DD HH:MM:SS" strings, and how FileDateTaken
 * picks a file's date. Each FileDateTaken case writes a file into a temporary folder and stamps it
 * with a fixed last-write time through Touch. It then expects either the embedded Exif date or
 * that file time, depending on the extension and the content. A missing file gives 0.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CameraRawFixture.h"
#include "InputListFixtures.h"
#include "TestSupport.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/FileDateTaken.h"

namespace bv {
namespace {

// 2004-09-30 at noon is 38260 whole days plus half a day, so 38260.5. For negative values the
// integer part picks the day and the fraction still runs forward from midnight: -1.25 gives
// 1899-12-29 at 06:00, not 1899-12-28. An impossible date such as February 30 encodes to 0.
TEST(DateTimeValue, DaysSince1899InLocalTime) {
  EXPECT_EQ(ToDateTimeValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime)), 0.0);
  EXPECT_EQ(ToDateTimeValue(QDateTime(QDate(2004, 9, 30), QTime(12, 0), Qt::LocalTime)), 38260.5);
  EXPECT_EQ(EncodeDateTime(2004, 9, 30, 12, 0, 0), 38260.5);
  EXPECT_EQ(EncodeDateTime(2004, 2, 30, 0, 0, 0), 0.0);
  EXPECT_EQ(FromDateTimeValue(38260.5), QDateTime(QDate(2004, 9, 30), QTime(12, 0), Qt::LocalTime));
  EXPECT_EQ(FromDateTimeValue(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime));
  EXPECT_EQ(ToDateTimeValue(QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime)), -1.25);
  EXPECT_EQ(FormatDateTimeDigits(0), "18991230000000");
  EXPECT_EQ(FormatDateTimeDigits(EncodeDateTime(2004, 9, 30, 13, 14, 15)), "20040930131415");
  // A value a hair below midnight rounds to the next day, not to 24:00.
  EXPECT_EQ(FormatDateTimeDigits(38260.9999999999), "20041001000000");
}

// A string that is not a full date and time gives 0. This covers all-zero, blank, date-only and
// empty strings.
TEST(ParseExifDateTime, Forms) {
  EXPECT_EQ(ParseExifDateTime("2004:09:30 13:14:15"), EncodeDateTime(2004, 9, 30, 13, 14, 15));
  EXPECT_EQ(ParseExifDateTime("0000:00:00 00:00:00"), 0.0);
  EXPECT_EQ(ParseExifDateTime("    :  :     :  :  "), 0.0);
  EXPECT_EQ(ParseExifDateTime("2004:09:30"), 0.0);
  EXPECT_EQ(ParseExifDateTime(""), 0.0);
}

class FileDateTakenTest : public ::testing::Test {
 protected:
  QString Path(const QString& rel) const { return dir_.filePath(rel); }
  // Gives a file a known last-write time and returns that time's value.
  double Touch(const QString& path) {
    // The year 2003 differs from every Exif date used below, so a matching result shows which
    // source won.
    const QDateTime when(QDate(2003, 5, 1), QTime(8, 30, 0), Qt::LocalTime);
    test::SetModified(path, when);
    return ToDateTimeValue(when);
  }
  QTemporaryDir dir_;
};

TEST_F(FileDateTakenTest, ExifDatesOfJpegsElseTheFileTime) {
  const double original = EncodeDateTime(2004, 9, 30, 10, 0, 0);
  const double digitized = EncodeDateTime(2005, 1, 2, 3, 4, 5);
  struct Row {
    const char* name;
    const char* original;
    const char* digitized;
    bool exifJpeg;
    double expected;  // 0: the file time
    const char* rule;
  } rows[] = {
      {"both.jpg", "2004:09:30 10:00:00", "2005:01:02 03:04:05", true, original,
       "DateTimeOriginal wins"},
      {"digitized.JPEG", nullptr, "2005:01:02 03:04:05", true, digitized,
       "DateTimeDigitized when the original tag is absent"},
      {"zero.jpg", "0000:00:00 00:00:00", "2005:01:02 03:04:05", true, 0,
       "a present but empty original counts as none: file time"},
      {"none.jpg", nullptr, nullptr, true, 0, "no Exif: file time"},
      {"fake.jpg", nullptr, nullptr, false, 0, "not a JPEG inside: file time"},
      {"exif.png", "2004:09:30 10:00:00", nullptr, false, 0,
       "other extensions never use embedded dates"},
  };
  // Each row writes one of three things: a JPEG with the row's Exif dates, a real JPEG with Exif
  // renamed so that only the extension differs, or 100 bytes that are not an image.
  for (const auto& row : rows) {
    const QString path = Path(row.name);
    if (row.exifJpeg) {
      test::WriteJpeg(path, row.original, row.digitized);
    } else if (row.original != nullptr) {
      test::WriteJpeg(Path("tmp.jpg"), row.original);
      QFile::rename(Path("tmp.jpg"), path);
    } else {
      test::WriteFile(path, 100);
    }
    // The time is set after the file is written, because writing or renaming would otherwise
    // change it.
    const double fileTime = Touch(path);
    EXPECT_EQ(FileDateTaken(path), row.expected > 0 ? row.expected : fileTime) << row.rule;
  }
}

// Phone and camera formats carry their date in Exif too and are read like a JPEG; the same
// camera raw file under an extension of the classic formats keeps the file time.
TEST_F(FileDateTakenTest, PhoneAndCameraFilesUseTheirExifDate) {
  // This is the date the expectation takes from the Exif inside MakeDngBytes.
  const double taken = EncodeDateTime(2021, 6, 15, 10, 20, 30);
  const struct {
    const char* name;
    bool exifDate;
  } rows[] = {{"shot.dng", true}, {"shot.NEF", true}, {"shot.tif", false}};
  for (const auto& row : rows) {
    const QString path = Path(row.name);
    // Every row gets identical bytes, so only the extension decides between the Exif date and the
    // file time.
    test::WriteBytes(path, test::MakeDngBytes());
    const double fileTime = Touch(path);
    EXPECT_EQ(FileDateTaken(path), row.exifDate ? taken : fileTime) << row.name;
  }
}

// A missing file gives 0 under any extension, not the time of the failed lookup.
TEST_F(FileDateTakenTest, MissingFileGivesZero) {
  EXPECT_EQ(FileDateTaken(Path("missing.jpg")), 0.0);
  EXPECT_EQ(FileDateTaken(Path("missing.png")), 0.0);
}

}  // namespace
}  // namespace bv
