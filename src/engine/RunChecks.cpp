/*
 * Checks a Convert or Rename request before anything runs and returns the first refusal with its
 * message, focus target and box kind. CheckConvertStart resolves the output folder early, so that
 * even a later refusal carries it. It validates the rename pattern once and reports a bad pattern
 * before or after the folder step, as patternBeforeFolder says. It creates a missing folder only
 * after the injected question approves.
 */
#include "engine/RunChecks.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "imaging/FileSystem.h"
#include "imaging/NativePath.h"
#include "inputlist/RenamePattern.h"

namespace bv {

namespace {

// Takes the result by value so that fields already set, chiefly outputFolder, survive into the
// refusal.
ConvertCheckResult Refuse(ConvertCheckResult r, const QString& message, CheckFocus focus,
                          CheckMessageKind kind = CheckMessageKind::Information) {
  r.ok = false;
  r.message = message;
  r.focus = focus;
  r.kind = kind;
  return r;
}

QString ResolveFolder(const QString& text, const QString& baseFolder) {
  const QString typed = QDir::fromNativeSeparators(text);
  // A base that is empty or not an existing folder falls back to the process's current folder; a
  // typed absolute path ignores the base anyway, since absoluteFilePath returns it unchanged.
  const QString base = !baseFolder.isEmpty() && QFileInfo(baseFolder).isDir()
                           ? QDir::fromNativeSeparators(baseFolder)
                           : QDir::currentPath();
  return QDir::toNativeSeparators(QDir::cleanPath(QDir(base).absoluteFilePath(typed)));
}

}  // namespace

QString MissingFolderQuestion(const QString& folder) {
  return QStringLiteral("Output folder \"") + folder +
         QStringLiteral("\" does NOT exist.\n\nDo you want to create it?");
}

ConvertCheckResult CheckConvertStart(const ConvertCheckInput& in,
                                     IFolderCreationQuestion& question) {
  ConvertCheckResult r;
  if (in.fileCount <= 0)
    return Refuse(r, QString::fromUtf8(kInputListEmptyMessage), CheckFocus::None);

  const QString text = in.outputFolderText.trimmed();
  if (text.isEmpty())
    return Refuse(r, QString::fromUtf8(kOutputFolderNotSpecifiedMessage), CheckFocus::OutputFolder);
  r.outputFolder = ResolveFolder(text, in.baseFolder);

  const QString patternMessage = in.useRename ? ValidateRenamePattern(in.pattern) : QString();
  if (in.patternBeforeFolder && !patternMessage.isEmpty())
    return Refuse(r, patternMessage, CheckFocus::Pattern);

  // Through the file system's own names, so that a folder whose name is not UTF-8 is found.
  if (!StatPath(r.outputFolder).isDir) {
    if (!question.ConfirmCreate(MissingFolderQuestion(r.outputFolder)))
      return Refuse(r, QString(), CheckFocus::OutputFolder);
    std::error_code ec;
    // The error code is not read: the second stat alone decides success, so a folder that exists
    // by then counts as created.
    std::filesystem::create_directories(FsPath(r.outputFolder), ec);
    if (!StatPath(r.outputFolder).isDir) {
      return Refuse(r, QString::fromUtf8(kFailedToCreateFolderMessage), CheckFocus::OutputFolder,
                    CheckMessageKind::Error);
    }
  }

  if (!patternMessage.isEmpty()) return Refuse(r, patternMessage, CheckFocus::Pattern);
  r.ok = true;
  return r;
}

RenameCheckResult CheckRenameStart(int fileCount, const QString& pattern) {
  RenameCheckResult r;
  if (fileCount <= 0) {
    r.message = QString::fromUtf8(kInputListEmptyMessage);
    return r;
  }
  r.message = ValidateRenamePattern(pattern);
  if (!r.message.isEmpty()) {
    r.focus = CheckFocus::Pattern;
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace bv
