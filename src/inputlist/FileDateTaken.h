#pragma once

#include <QString>

namespace bv {

// When the picture was taken, as a local date/time value: for .jpg and .jpeg files, and for the
// phone and camera formats (HEIF, AVIF, WebP, JPEG XL, camera raw: ExtensionList's
// PhoneAndCameraEntries), the Exif DateTimeOriginal (DateTimeDigitized when that tag is absent),
// else, or when that gives no date, the file's last-write time; 0 when nothing can be read.
// Thread-safe.
double FileDateTaken(const QString& path);

// Parses the 19-character Exif form "YYYY:MM:DD HH:MM:SS"; 0 when it is not a valid date.
double ParseExifDateTime(const QString& text);

// The file's last-write time as a local date/time value, 0 when it cannot be read.
double FileModifiedTime(const QString& path);

}  // namespace bv
