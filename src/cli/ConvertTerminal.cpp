#include "cli/ConvertTerminal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/RunStatistics.h"
#include "imaging/NativePath.h"

namespace bv::cli {

TerminalOutput::TerminalOutput(bool quiet)
    : quiet_(quiet), progressOnTerminal_(!quiet && ::isatty(STDERR_FILENO) != 0) {}

void TerminalOutput::EraseLocked() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void TerminalOutput::DrawLocked() {
  if (!progressOnTerminal_ || progress_.isEmpty()) return;
  std::fprintf(stderr, "\r%s\033[K", qPrintable(progress_));
  std::fflush(stderr);
  drawn_ = true;
}

void TerminalOutput::PrintRow(const QString& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
  DrawLocked();
}

void TerminalOutput::PrintError(const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  std::fprintf(stderr, "%s", text.toLocal8Bit().constData());
  if (!text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stderr);
  std::fflush(stderr);
  DrawLocked();
}

void TerminalOutput::SetProgress(const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (drawn_ && text == progress_) return;
  progress_ = text;
  DrawLocked();
}

void TerminalOutput::ClearProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  progress_.clear();
}

TerminalOutput::Reply TerminalOutput::Ask(const QString& prompt, QString& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
  std::fflush(stderr);
  char buf[256];
  errno = 0;
  const bool got = std::fgets(buf, sizeof buf, stdin) != nullptr;
  if (!got) {
    const bool interrupted = errno == EINTR;
    std::fputc('\n', stderr);
    clearerr(stdin);
    return interrupted ? Reply::Interrupted : Reply::EndOfInput;
  }
  answer = QString::fromLocal8Bit(buf).trimmed();
  DrawLocked();
  return Reply::Answered;
}

DuplicateAnswer TerminalDuplicateQuestion::Ask(const QString& text) {
  if (!interactive_) {
    // Nobody can be asked: the later path replaces the earlier one, and the user is told.
    if (!term_.quiet()) term_.PrintError(text + QStringLiteral(" Yes (no terminal to ask)"));
    return DuplicateAnswer::Yes;
  }
  for (;;) {
    QString a;
    if (term_.Ask(text + QStringLiteral(" [y Yes, n No, c Cancel, Y Yes to All] "), a) !=
        TerminalOutput::Reply::Answered)
      return DuplicateAnswer::Cancel;
    if (a == QLatin1String("y")) return DuplicateAnswer::Yes;
    if (a == QLatin1String("n")) return DuplicateAnswer::No;
    if (a == QLatin1String("c")) return DuplicateAnswer::Cancel;
    if (a == QLatin1String("Y")) return DuplicateAnswer::YesToAll;
  }
}

TerminalRunObserver::TerminalRunObserver(TerminalOutput& term, Answering answering, int totalFiles)
    : term_(term), answering_(answering), total_(totalFiles) {}

QString TerminalRunObserver::RowLine(const FileResult& result) {
  RowCells c = MakeRowCells(result, QLocale::c());
  // A name may hold a newline or a tab, or bytes that are not UTF-8: shown escaped, it can
  // neither split the row nor its cells.
  c.input = EscapedPath(result.input);
  c.output = EscapedPath(result.output);
  return QStringList{c.number,  c.input,   c.output, c.information,
                     c.oldSize, c.newSize, c.ratio,  c.save}
      .join(QLatin1Char('\t'));
}

void TerminalRunObserver::RowStarted(int, const QString&, const QString&) {
  {
    // The place in this run, not the row's number: a slice of a list numbers its rows over the
    // whole list.
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = int(rows_.size()) + 1;
  }
  Tick(-1);
}

void TerminalRunObserver::RowFinished(const FileResult& result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.push_back(result);
  }
  if (!term_.quiet()) term_.PrintRow(RowLine(result));
  // Why a file was not converted, or which option steps it was written without, is said where
  // the row is seen; a "Failed" row's reason follows in its error line (ShowError).
  if (!result.message.isEmpty() && result.outcome != Outcome::Failed) {
    term_.PrintError(
        QStringLiteral("brisvane-cli: %1: %2: %3")
            .arg(EscapedPath(result.input), OutcomeText(result.outcome), result.message));
  }
  Tick(-1);
}

OverwriteAnswer TerminalRunObserver::AskOverwrite(const QString&, const QString& question) {
  if (answering_ == Answering::SkipAll) return OverwriteAnswer::NoToAll;
  for (;;) {
    QString a;
    const auto reply = term_.Ask(
        question + QStringLiteral(" [y Yes, n No, c Cancel, N No to All, Y Yes to All] "), a);
    // Ctrl+C cancels; the end of the input skips this and every later existing output.
    if (reply == TerminalOutput::Reply::Interrupted) return OverwriteAnswer::Cancel;
    if (reply == TerminalOutput::Reply::EndOfInput) return OverwriteAnswer::NoToAll;
    if (a == QLatin1String("y")) return OverwriteAnswer::Yes;
    if (a == QLatin1String("n")) return OverwriteAnswer::No;
    if (a == QLatin1String("c")) return OverwriteAnswer::Cancel;
    if (a == QLatin1String("N")) return OverwriteAnswer::NoToAll;
    if (a == QLatin1String("Y")) return OverwriteAnswer::YesToAll;
  }
}

void TerminalRunObserver::ShowError(const QString& message) {
  // The box's text on one line: its paths escaped, its reason in brackets. The box follows the
  // "Failed" row it is about.
  QString text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!rows_.empty() && rows_.back().outcome == Outcome::Failed) {
      const FileResult& r = rows_.back();
      text = QStringLiteral("Failed to convert: %1 -> %2")
                 .arg(EscapedPath(r.input), EscapedPath(r.output));
      if (!r.message.isEmpty()) text += QStringLiteral(" (") + r.message + QLatin1Char(')');
    }
  }
  if (text.isEmpty()) text = EscapedPath(message.simplified());
  term_.PrintError(text);
}

void TerminalRunObserver::Tick(std::int64_t elapsedMs) {
  // The text is built and shown under one lock, so a slower caller never shows stale counts.
  std::lock_guard<std::mutex> lock(mutex_);
  if (elapsedMs >= 0) lastElapsed_ = elapsedMs;
  elapsedMs = lastElapsed_;
  const int finished = int(rows_.size());
  const int width = 24;
  const int filled = total_ > 0 ? std::min(width, finished * width / total_) : 0;
  QString bar = QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
                QString(width - filled, QLatin1Char('-')) + QStringLiteral("] ");
  bar += RunStatistics::FilesText(std::max(current_, finished), total_);
  bar += QStringLiteral("  Time Elapsed: ") + FormatClock(elapsedMs / 1000);
  if (const auto left = RemainingMs(elapsedMs, finished, total_))
    bar += QStringLiteral("  Time Left: ") + FormatClock(*left / 1000);
  term_.SetProgress(bar);
}

std::vector<FileResult> TerminalRunObserver::Rows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rows_;
}

QString TerminalRunObserver::CountsLine(bool cancelled) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<int, int> counts;
  for (const FileResult& r : rows_) ++counts[int(r.outcome)];
  QStringList parts;
  for (const auto& [outcome, n] : counts)
    parts << QStringLiteral("%1 %2").arg(n).arg(OutcomeText(Outcome(outcome)));
  QString line = QStringLiteral("%1 of %2 files").arg(rows_.size()).arg(total_);
  if (!parts.isEmpty()) line += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
  if (cancelled) line += QStringLiteral(" (run cancelled)");
  return line;
}

}  // namespace bv::cli
