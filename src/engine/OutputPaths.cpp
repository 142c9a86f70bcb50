#include "engine/OutputPaths.h"

#include <QDir>
#include <QFileInfo>

namespace bv {

OutputFormat OutputFormatFromIndex(int index) {
  if (index < 0 || index > 5) return OutputFormat::JPEG;
  return OutputFormat(index);
}

QString OutputExtension(int outputFormat) {
  switch (OutputFormatFromIndex(outputFormat)) {
    case OutputFormat::JPEG: return QStringLiteral(".jpg");
    case OutputFormat::BMP: return QStringLiteral(".bmp");
    case OutputFormat::GIF: return QStringLiteral(".gif");
    case OutputFormat::PNG: return QStringLiteral(".png");
    case OutputFormat::JP2: return QStringLiteral(".jp2");
    case OutputFormat::TIFF: return QStringLiteral(".tif");
  }
  return QStringLiteral(".jpg");
}

namespace {

bool IsSeparator(QChar c) {
  return c == QLatin1Char('/') || c == QDir::separator();
}

}  // namespace

QString NameWithoutExtension(const QString& displayName) {
  qsizetype start = displayName.size();
  while (start > 0 && !IsSeparator(displayName[start - 1])) --start;
  const QString name = displayName.mid(start);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

QString OutputFolderWithSeparator(const QString& folder) {
  if (folder.isEmpty() || IsSeparator(folder.back())) return folder;
  return folder + QLatin1Char('/');
}

QString ComparablePath(const QString& path) {
  const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return p.toCaseFolded();  // names differing only in case are one file there
#else
  return p;
#endif
}

}  // namespace bv
