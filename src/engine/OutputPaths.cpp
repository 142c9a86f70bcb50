#include "engine/OutputPaths.h"

#include <QDir>

#include "imaging/FileSystem.h"
#include "options/Choices.h"

namespace bv {

OutputFormat OutputFormatFromIndex(int index) {
  if (index < 0 || index > 5) return OutputFormat::JPEG;
  return OutputFormat(index);
}

QString OutputExtension(int outputFormat) {
  const Choice* c = FindChoice(OutputFormatChoices(), int(OutputFormatFromIndex(outputFormat)));
  return QString::fromLatin1(c->extension);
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
  // Links, "." and ".." resolved, so that two spellings of one file compare equal: the file
  // itself when it exists, else the folder that will hold it.
  QString p = CanonicalPath(path);
  if (p.isEmpty()) {
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? CanonicalPath(absolute.left(slash)) : QString();
    p = folder.isEmpty() ? absolute : folder + absolute.mid(slash);
  }
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return p.toCaseFolded();  // names differing only in case are one file there
#else
  return p;
#endif
}

}  // namespace bv
