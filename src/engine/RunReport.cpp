/*
 * Writes a run's rows and totals as a report, JSON when the path ends in .json in any case and CSV
 * otherwise, and hands the bytes to an atomic write. Both formats format their size cells with the
 * C locale, so the numbers do not depend on the user's locale. They reuse the progress list's cell
 * texts with escaped paths. Raw byte counts are added only for outcomes that carry sizes.
 */
#include "engine/RunReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "imaging/AtomicWrite.h"
#include "imaging/NativePath.h"

namespace bv {

namespace {

bool IsJson(const QString& path) {
  return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

// Quotes a field only when it holds a comma, a quote or a line break, doubling the inner quotes:
// a,"b becomes "a,""b".
QString CsvField(const QString& s) {
  if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
      !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
    return s;
  QString q = s;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// The cells of a row with its names as rows show them everywhere: a name that is not UTF-8 or
// holds control characters is written escaped, never garbled.
RowCells ReportCells(const FileResult& r, const QLocale& c) {
  RowCells cells = MakeRowCells(r, c);
  cells.input = EscapedPath(r.input);
  cells.output = EscapedPath(r.output);
  return cells;
}

QString CsvLine(const QStringList& fields) {
  QStringList out;
  for (const QString& f : fields) out << CsvField(f);
  // Each line ends in CR LF, the usual CSV line ending, on every platform.
  return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QByteArray Csv(const std::vector<FileResult>& rows, const RunStatistics& stats,
               std::int64_t elapsedMs, bool cancelled) {
  const QLocale c = QLocale::c();
  QString text = CsvLine(
      {QStringLiteral("No."), QStringLiteral("Input Filename"), QStringLiteral("Output Filename"),
       QStringLiteral("Information"), QStringLiteral("Old Size"), QStringLiteral("New Size"),
       QStringLiteral("Ratio(%)"), QStringLiteral("Save(KB)"), QStringLiteral("Old Bytes"),
       QStringLiteral("New Bytes"), QStringLiteral("Message")});
  for (const FileResult& r : rows) {
    const RowCells cells = ReportCells(r, c);
    const bool sized = OutcomeCarriesSizes(r.outcome);
    // An unsized outcome leaves the two byte columns empty, so every row keeps the header's eleven
    // fields.
    text += CsvLine({cells.number, cells.input, cells.output, cells.information, cells.oldSize,
                     cells.newSize, cells.ratio, cells.save,
                     sized ? QString::number(r.oldSize) : QString(),
                     sized ? QString::number(r.newSize) : QString(), r.message});
  }
  // The totals line fills the same eleven columns: the file count under the input name, a Canceled
  // mark under Information, and the elapsed time under Message.
  text += CsvLine({QStringLiteral("Total"),
                   QString::number(stats.finished()) + QStringLiteral(" files"), QString(),
                   cancelled ? QStringLiteral("Canceled") : QString(), stats.totalOldText(c),
                   stats.totalNewText(c), stats.ratioText() + QLatin1Char('%'),
                   stats.saveText(c) + QStringLiteral("KB"), QString::number(stats.totalOld()),
                   QString::number(stats.totalNew()),
                   QStringLiteral("Time Elapsed: ") + FormatClock(elapsedMs / 1000)});
  // Encoded as UTF-8; toUtf8 adds no byte-order mark.
  return text.toUtf8();
}

QByteArray Json(const std::vector<FileResult>& rows, const RunStatistics& stats,
                std::int64_t elapsedMs, bool cancelled) {
  const QLocale c = QLocale::c();
  QJsonArray files;
  for (const FileResult& r : rows) {
    const RowCells cells = ReportCells(r, c);
    QJsonObject o;
    o[QStringLiteral("number")] = r.number;
    o[QStringLiteral("input")] = cells.input;
    o[QStringLiteral("output")] = cells.output;
    o[QStringLiteral("information")] = cells.information;
    o[QStringLiteral("oldSize")] = cells.oldSize;
    o[QStringLiteral("newSize")] = cells.newSize;
    o[QStringLiteral("ratio")] = cells.ratio;
    o[QStringLiteral("save")] = cells.save;
    // Unlike the CSV, the JSON leaves out the byte fields and an empty message instead of writing
    // empty values.
    if (OutcomeCarriesSizes(r.outcome)) {
      o[QStringLiteral("oldBytes")] = qint64(r.oldSize);
      o[QStringLiteral("newBytes")] = qint64(r.newSize);
    }
    if (!r.message.isEmpty()) o[QStringLiteral("message")] = r.message;
    files.append(o);
  }
  QJsonObject totals;
  totals[QStringLiteral("files")] = stats.finished();
  totals[QStringLiteral("oldSize")] = stats.totalOldText(c);
  totals[QStringLiteral("newSize")] = stats.totalNewText(c);
  totals[QStringLiteral("ratio")] = stats.ratioText();
  totals[QStringLiteral("save")] = stats.saveText(c);
  totals[QStringLiteral("oldBytes")] = qint64(stats.totalOld());
  totals[QStringLiteral("newBytes")] = qint64(stats.totalNew());
  // Milliseconds are truncated to whole seconds, so 59999 ms counts as 59 seconds.
  totals[QStringLiteral("elapsed")] = FormatClock(elapsedMs / 1000);
  totals[QStringLiteral("cancelled")] = cancelled;
  QJsonObject root;
  root[QStringLiteral("files")] = files;
  root[QStringLiteral("totals")] = totals;
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace

bool IsRunReportPath(const QString& path) {
  return IsJson(path) || path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}

bool WriteRunReport(const QString& path, const std::vector<FileResult>& rows,
                    const RunStatistics& stats, std::int64_t elapsedMs, bool cancelled,
                    QString* error) {
  // Any path that does not end in .json is written as CSV, including one that IsRunReportPath
  // would refuse.
  const QByteArray bytes = IsJson(path) ? Json(rows, stats, elapsedMs, cancelled)
                                        : Csv(rows, stats, elapsedMs, cancelled);
  // The result and the error text of WriteFileAtomically are passed back to the caller unchanged.
  return WriteFileAtomically(path, bytes, error);
}

}  // namespace bv
