/*
 * Finds when a picture was taken, as a date/time value. For JPEG and phone or camera extensions it
 * asks ReadExifTexts for two Exif tags and parses the text with ParseExifDateTime. Any other file,
 * or one without a usable Exif date, falls back to the file's modification time through StatPath.
 */
#include "inputlist/FileDateTaken.h"

#include "imaging/FileSystem.h"
#include "imaging/Metadata.h"
#include "imaging/NativePath.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/ExtensionList.h"
#include "inputlist/FileNames.h"

namespace bv {

namespace {

// The Exif date of a JPEG: DateTimeOriginal when the tag is present, else DateTimeDigitized.
double ExifDateOf(const QString& path) {
  static const std::vector<std::string> kKeys = {"Exif.Photo.DateTimeOriginal",
                                                 "Exif.Photo.DateTimeDigitized"};
  std::map<std::string, std::string> texts;
  if (!ReadExifTexts(NativePath(path), kKeys, texts) || texts.empty()) return 0;
  const auto it = texts.find(kKeys[0]);
  // DateTimeOriginal is preferred; otherwise the first entry in the map is parsed.
  return ParseExifDateTime(
      QString::fromStdString(it != texts.end() ? it->second : texts.begin()->second));
}

}  // namespace

double ParseExifDateTime(const QString& text) {
  const QString t = text.trimmed();
  // Fields are read at fixed offsets and the separators are not checked. "2021:05:06 07:08:09"
  // gives 2021-05-06 07:08:09, while "0000:00:00 00:00:00" parses as numbers but yields an invalid
  // date, hence 0.
  if (t.size() < 19) return 0;
  bool ok[6] = {};
  const int year = t.mid(0, 4).toInt(&ok[0]);
  const int month = t.mid(5, 2).toInt(&ok[1]);
  const int day = t.mid(8, 2).toInt(&ok[2]);
  const int hour = t.mid(11, 2).toInt(&ok[3]);
  const int minute = t.mid(14, 2).toInt(&ok[4]);
  const int second = t.mid(17, 2).toInt(&ok[5]);
  for (bool b : ok) {
    if (!b) return 0;
  }
  // EncodeDateTime returns 0 for impossible fields such as month 13.
  return EncodeDateTime(year, month, day, hour, minute, second);
}

double FileModifiedTime(const QString& path) {
  const FileStatus status = StatPath(path);
  if (!status.exists) return 0;
  return ToDateTimeValue(status.modified);
}

double FileDateTaken(const QString& path) {
  // Upper-cased so that it matches the upper-case entries of PhoneAndCameraEntries.
  const QString ext = ExtensionOf(path).toUpper();
  // The phone and camera formats carry the same Exif dates as a JPEG and are read alike.
  if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG") ||
      ExtensionList::PhoneAndCameraEntries().contains(ext)) {
    const double taken = ExifDateOf(path);
    // Only a positive value counts as a taken date; 0 or below falls through to the file time.
    if (taken > 0) return taken;
  }
  return FileModifiedTime(path);
}

}  // namespace bv
