/*
 * Saves and loads an options record as a property-stream file. Saving serialises the whole record
 * in memory, then hands the bytes to one atomic write. Loading parses into a fresh record and
 * passes it to the caller only once every check has passed.
 */
#include "options/OptionsFile.h"

#include <QFile>
#include <QFileInfo>

#include "imaging/AtomicWrite.h"
#include "options/RecordIO.h"

namespace bv {

namespace {

// Options files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxOptionsFileSize = 16 * 1024 * 1024;

}  // namespace

bool SaveOptionsFile(const QString& path, const TOptionsInfo& record, QString* error) {
  QByteArray bytes;
  WriteRecord(record, bytes);
  return WriteFileAtomically(path, bytes, error);
}

bool LoadOptionsFile(const QString& path, TOptionsInfo& out, QString* message) {
  if (!QFileInfo(path).isFile()) {
    if (message) *message = kOptionsFileMissing;
    return false;
  }
  QFile file(path);
  TOptionsInfo read;
  // Failing to open the file, exceeding kMaxOptionsFileSize, or failing to parse all report the
  // same corrupt message.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxOptionsFileSize ||
      !ReadRecord(file.readAll(), read)) {
    if (message) *message = kOptionsFileCorrupt;
    return false;
  }
  out = std::move(read);
  return true;
}

}  // namespace bv
