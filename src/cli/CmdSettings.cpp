/*
 * Implements the settings sub-command, which either prints a program settings file as text or
 * writes a file holding a default TProgramSettings record. A missing or unreadable file goes to
 * Failure with status 1 and the shared kOptionsFileMissing or kOptionsFileCorrupt message. Wrong
 * arguments go to UsageError with status 2.
 */
#include <QFileInfo>
#include <cstdio>

#include "app/SettingsStore.h"
#include "cli/Commands.h"
#include "options/OptionsFile.h"
#include "options/RecordIO.h"

namespace bv::cli {

namespace {

// Same format as in the options command: program name, file and message on stderr, then status 1.
int Failure(const QString& file, const QString& message) {
  std::fprintf(stderr, "brisvane-cli: %s: %s\n", qPrintable(file), qPrintable(message));
  return 1;
}

}  // namespace

// settings show F.db | defaults -o F.db
int CmdSettings(const QStringList& args) {
  if (args.isEmpty()) return UsageError(QStringLiteral("settings: no action given"));
  // args is not consumed, so each action's own arguments start at index 1.
  const QString action = args.first();
  if (action == QLatin1String("show")) {
    if (args.size() != 2) return UsageError(QStringLiteral("settings show: expected one FILE.db"));
    const QString path = args.at(1);
    // Checked first, so a missing file is told apart from one that exists but cannot be read as
    // settings.
    if (!QFileInfo(path).isFile()) return Failure(path, kOptionsFileMissing);
    TProgramSettings record;
    if (!ReadProgramSettingsFile(path, record)) return Failure(path, kOptionsFileCorrupt);
    const QByteArray text = RecordToText(record).toLatin1();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
  }
  if (action == QLatin1String("defaults")) {
    // Unlike options defaults, -o must come right after the action: exactly "defaults -o FILE".
    if (args.size() != 3 || args.at(1) != QLatin1String("-o"))
      return UsageError(QStringLiteral("settings defaults: expected -o FILE.db"));
    QString error;
    if (!WriteProgramSettingsFile(args.at(2), TProgramSettings{}, &error))
      return Failure(args.at(2), error);
    return 0;
  }
  return UsageError(QStringLiteral("settings: unknown action '%1'").arg(action));
}

}  // namespace bv::cli
