/*
 * Helpers for the input list tests write placeholder files and JPEGs carrying chosen Exif dates,
 * and set modification times. They also flatten a TInputNode tree into the display names of one
 * level or an indented outline of the whole tree.
 */
#include "InputListFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <exiv2/exiv2.hpp>

namespace bv::test {

QString WriteFile(const QString& path, qint64 size) {
  // Parent folders are made first. If the open fails, nothing is written, but the path is still
  // returned.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QByteArray(static_cast<qsizetype>(size), 'x'));
  }
  return path;
}

void SetModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  // setFileTime needs an open file. ReadWrite keeps the existing content, whereas WriteOnly would
  // truncate it.
  if (f.open(QIODevice::ReadWrite)) f.setFileTime(when, QFileDevice::FileModificationTime);
}

QString WriteJpeg(const QString& path, const char* dateTimeOriginal,
                  const char* dateTimeDigitized) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  image.save(path, "JPEG");
  // With no dates at all, the JPEG stays exactly as Qt saved it.
  if (dateTimeOriginal == nullptr && dateTimeDigitized == nullptr) return path;
  auto exivImage = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
  exivImage->readMetadata();
  // A fresh ExifData replaces the file's whole Exif block, and it always holds a Make tag next to
  // whichever dates were given.
  Exiv2::ExifData exif;
  exif["Exif.Image.Make"] = "Test";
  if (dateTimeOriginal != nullptr) exif["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal;
  if (dateTimeDigitized != nullptr) exif["Exif.Photo.DateTimeDigitized"] = dateTimeDigitized;
  exivImage->setExifData(exif);
  exivImage->writeMetadata();
  return path;
}

QStringList Names(const std::vector<std::unique_ptr<TInputNode>>& level) {
  QStringList names;
  for (const auto& n : level) names.append(n->data.displayName);
  return names;
}

namespace {
// The walk is depth-first: each node's line comes before its children's lines. For example, a file
// at depth 1 inside folder "a" gives "a/" and then "  f".
void OutlineLevel(const std::vector<std::unique_ptr<TInputNode>>& level, int depth,
                  QStringList& out) {
  for (const auto& n : level) {
    out.append(QString(depth * 2, QLatin1Char(' ')) + n->data.displayName +
               (n->data.isFolder ? QStringLiteral("/") : QString()));
    OutlineLevel(n->children, depth + 1, out);
  }
}
}  // namespace

QStringList Outline(const TInputList& list) {
  QStringList out;
  OutlineLevel(list.topLevel(), 0, out);
  return out;
}

}  // namespace bv::test
