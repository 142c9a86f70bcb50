#include "ui/browser/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace bv {

bool MoveToTrash(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // Qt uses the home trash only when its folder exists already, which on a fresh account it may
  // not; it then falls back to a folder that can be a relative "files/" in the current folder.
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!dataHome.isEmpty()) {
    QDir().mkpath(dataHome + QStringLiteral("/Trash/files"));
    QDir().mkpath(dataHome + QStringLiteral("/Trash/info"));
  }
#endif
  QString inTrash;
  if (!QFile::moveToTrash(path, &inTrash)) return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // Trust the move only when the item landed in a trash folder; otherwise put it back.
  const QFileInfo landed(inTrash);
  const QString where = QDir::cleanPath(landed.absoluteFilePath());
  const bool inATrash =
      QDir::isAbsolutePath(inTrash) && (where.contains(QStringLiteral("/Trash/files/")) ||
                                        where.contains(QStringLiteral("/.Trash")));
  if (inATrash) return true;
  if (QFileInfo::exists(where) && !QFileInfo::exists(path)) {
    const bool back = landed.isDir() ? QDir().rename(where, path) : QFile::rename(where, path);
    if (back) {
      // The record the move wrote beside the stray folder goes too.
      QFile::remove(QFileInfo(landed.absolutePath() + QStringLiteral("/../info/") +
                              landed.fileName() + QStringLiteral(".trashinfo"))
                        .absoluteFilePath());
    }
  }
  return false;
#else
  return true;
#endif
}

}  // namespace bv
