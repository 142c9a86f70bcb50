/*
 * Implements the options sub-command, which writes a default TOptionsInfo record to a file, prints
 * a record file as text, or builds a record file from text. show prints the output of
 * RecordToText, and from-text parses text with TextToRecord before saving. Each action checks its
 * own argument count: bad arguments go to UsageError, while files that cannot be read, parsed or
 * written go to Failure with status 1.
 */
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "cli/Commands.h"
#include "options/OptionsFile.h"
#include "options/RecordIO.h"

namespace bv::cli {

namespace {

// Prints the file and the message on stderr after the program name, and returns exit status 1, the
// status for a file that could not be read or written.
int Failure(const QString& file, const QString& message) {
  std::fprintf(stderr, "brisvane-cli: %s: %s\n", qPrintable(file), qPrintable(message));
  return 1;
}

// The value of "-o FILE" among args, removed from them; empty when absent.
QString TakeOutput(QStringList& args) {
  // Only the first -o is taken. An -o that is the last argument has no value, so it returns empty
  // and leaves args unchanged, which both callers report as a usage error.
  const qsizetype at = args.indexOf(QStringLiteral("-o"));
  if (at < 0 || at + 1 >= args.size()) return {};
  const QString out = args.at(at + 1);
  // Removing the flag and its value together lets the caller check that exactly the expected
  // positional arguments remain.
  args.remove(at, 2);
  return out;
}

int Save(const QString& path, const TOptionsInfo& record) {
  QString error;
  if (!SaveOptionsFile(path, record, &error)) return Failure(path, error);
  return 0;
}

}  // namespace

// options defaults -o F.ccf | show F.ccf | from-text T -o F.ccf
int CmdOptions(const QStringList& arguments) {
  // A copy, because takeFirst and TakeOutput both remove items from the list.
  QStringList args = arguments;
  if (args.isEmpty()) return UsageError(QStringLiteral("options: no action given"));
  const QString action = args.takeFirst();
  if (action == QLatin1String("defaults")) {
    const QString out = TakeOutput(args);
    if (out.isEmpty() || !args.isEmpty())
      return UsageError(QStringLiteral("options defaults: expected -o FILE.ccf"));
    return Save(out, TOptionsInfo{});
  }
  if (action == QLatin1String("show")) {
    if (args.size() != 1) return UsageError(QStringLiteral("options show: expected one FILE.ccf"));
    TOptionsInfo record;
    QString message;
    if (!LoadOptionsFile(args.first(), record, &message)) return Failure(args.first(), message);
    const QByteArray text = RecordToText(record).toLatin1();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
  }
  if (action == QLatin1String("from-text")) {
    const QString out = TakeOutput(args);
    if (out.isEmpty() || args.size() != 1)
      return UsageError(QStringLiteral("options from-text: expected FILE.txt -o FILE.ccf"));
    const QString in = args.first();
    QFile file(in);
    // Checked before opening, so that a missing path or a folder gets the shared
    // kOptionsFileMissing message instead of the system's error string.
    if (!QFileInfo(in).isFile()) return Failure(in, kOptionsFileMissing);
    if (!file.open(QIODevice::ReadOnly)) return Failure(in, file.errorString());
    TOptionsInfo record;
    if (!TextToRecord(QString::fromUtf8(file.readAll()), record))
      return Failure(in, QStringLiteral("not the text form of a TOptionsInfo record"));
    return Save(out, record);
  }
  return UsageError(QStringLiteral("options: unknown action '%1'").arg(action));
}

}  // namespace bv::cli
