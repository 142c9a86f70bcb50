/*
 * Applies command-line page settings to s in a fixed order: each settings file replaces s whole,
 * then options files load into its advanced options, then each NAME=VALUE pair sets one property,
 * so later steps override earlier ones; the first failure stops and reports the argument.
 */
#include "app/PageSettingsArgs.h"

#include <QFileInfo>

#include "app/SettingsStore.h"
#include "options/OptionsFile.h"
#include "options/SetProperty.h"

namespace bv {

namespace {

bool Fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool ApplyPageSettingsArgs(const QStringList& optionsFiles, const QStringList& settingsFiles,
                           const QStringList& setArgs, TResizerSettings& s, QString* error) {
  for (const QString& file : settingsFiles) {
    if (!QFileInfo(file).isFile())
      return Fail(error, QStringLiteral("--settings '%1': %2").arg(file, kOptionsFileMissing));
    TProgramSettings program;
    if (!ReadProgramSettingsFile(file, program))
      return Fail(error, QStringLiteral("--settings '%1': %2").arg(file, kOptionsFileCorrupt));
    // Each file replaces s entirely, so with several files only the last one counts.
    s = RestorePageRecords(program);
  }
  for (const QString& file : optionsFiles) {
    QString message;
    if (!LoadOptionsFile(file, s.AdvancedOptions, &message))
      return Fail(error, QStringLiteral("--options '%1': %2").arg(file, message));
  }
  for (const QString& arg : setArgs) {
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    // A result of -1 (no '=') or 0 (empty name, as in "=5") is rejected; the split is at the first
    // '=', so "a=b=c" sets a to "b=c".
    if (eq <= 0) return Fail(error, QStringLiteral("--set '%1': expected NAME=VALUE").arg(arg));
    QString why;
    if (!SetPropertyFromText(s, arg.left(eq).trimmed(), arg.mid(eq + 1).trimmed(), &why))
      return Fail(error, QStringLiteral("--set '%1': %2").arg(arg, why));
  }
  return true;
}

}  // namespace bv
