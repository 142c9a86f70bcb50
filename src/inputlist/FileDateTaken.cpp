#include "inputlist/FileDateTaken.h"

#include <QFile>
#include <QFileInfo>
#include <exiv2/exiv2.hpp>

#include "imaging/Metadata.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/FileNames.h"

namespace bv {

namespace {

// The Exif date of a JPEG: DateTimeOriginal when the tag is present, else DateTimeDigitized.
double ExifDateOf(const QString& path) {
  // The Exif library's global state is shared with the codecs: hold their one lock.
  const auto lock = LockExifLibrary();
  try {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (image.get() == nullptr) return 0;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    if (exif.empty()) return 0;
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    if (it == exif.end()) it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"));
    if (it == exif.end()) return 0;
    return ParseExifDateTime(QString::fromStdString(it->toString()));
  } catch (const Exiv2::AnyError&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

double ParseExifDateTime(const QString& text) {
  const QString t = text.trimmed();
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
  return EncodeDateTime(year, month, day, hour, minute, second);
}

double FileModifiedTime(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  return ToDateTimeValue(info.lastModified());
}

double FileDateTaken(const QString& path) {
  const QString ext = ExtensionOf(path).toUpper();
  if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG")) {
    const double taken = ExifDateOf(path);
    if (taken > 0) return taken;
  }
  return FileModifiedTime(path);
}

}  // namespace bv
