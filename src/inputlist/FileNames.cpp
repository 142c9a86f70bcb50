/*
 * Splits paths purely as text, around the last "/" and the last "." of the name part. The
 * exceptions are IsExistingFile, which asks the file system, and ParentFolderName, which first
 * resolves a relative path against the current folder.
 */
#include "inputlist/FileNames.h"

#include <QDir>

#include "imaging/FileSystem.h"

namespace bv {

bool IsExistingFile(const QString& path) {
  if (path.isEmpty()) return false;
  // Regular files only: a pipe or device named like a picture would block the reader.
  return StatPath(path).isFile;
}

QString FileNameOf(const QString& path) {
  // With no "/" lastIndexOf gives -1, so the +1 yields 0 and the whole path is the name.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString BaseNameOf(const QString& path) {
  const QString name = FileNameOf(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return name;
  return name.left(dot);
}

QString ExtensionOf(const QString& path) {
  const QString name = FileNameOf(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  return name.mid(dot);
}

QString ParentFolderName(const QString& path) {
  QString full = path;
  if (QDir::isRelativePath(full)) full = QDir::current().absoluteFilePath(full);
  const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
  // full.left(slash) is the folder's own path; its name part is the last folder component.
  if (slash <= 0) return QString();
  return FileNameOf(full.left(slash));
}

QString DisplayNameFor(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const QString name = FileNameOf(p);
  if (!name.isEmpty()) return name;
  const QString trimmed = path.trimmed();
  return trimmed.isEmpty() ? QString() : trimmed.left(1);
}

}  // namespace bv
