#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/FileResult.h"
#include "engine/RunObserver.h"
#include "inputlist/InputListInterfaces.h"

namespace bv::cli {

// The terminal of brisvane-cli: rows on stdout, a progress line and questions on stderr, all
// serialised so that the progress line never tears a row.
class TerminalOutput {
 public:
  explicit TerminalOutput(bool quiet);

  bool quiet() const { return quiet_; }
  void PrintRow(const QString& line);
  void PrintError(const QString& text);
  // Replaces the progress line (only when stderr is a terminal and not quiet).
  void SetProgress(const QString& text);
  void ClearProgress();
  // Shows a prompt on stderr and reads one line from stdin.
  enum class Reply { Answered, EndOfInput, Interrupted };
  Reply Ask(const QString& prompt, QString& answer);

 private:
  void EraseLocked();
  void DrawLocked();

  std::mutex mutex_;
  bool quiet_;
  bool progressOnTerminal_;
  QString progress_;
  bool drawn_ = false;
};

// Duplicate names while the paths form the Input List: asked on a terminal, else replaced.
class TerminalDuplicateQuestion : public IDuplicateQuestion {
 public:
  TerminalDuplicateQuestion(TerminalOutput& term, bool interactive)
      : term_(term), interactive_(interactive) {}
  DuplicateAnswer Ask(const QString& text) override;

 private:
  TerminalOutput& term_;
  bool interactive_;
};

// Prints the rows of a conversion run as the progress dialog shows them and answers the
// overwrite question on the terminal.
class TerminalRunObserver : public IRunObserver {
 public:
  enum class Answering { Ask, SkipAll };
  TerminalRunObserver(TerminalOutput& term, Answering answering, int totalFiles);

  void RowStarted(int number, const QString& input, const QString& output) override;
  void RowFinished(const FileResult& result) override;
  OverwriteAnswer AskOverwrite(const QString& outputPath, const QString& question) override;
  void ShowError(const QString& message) override;

  // Redraws the progress line with the elapsed and remaining time.
  void Tick(std::int64_t elapsedMs);
  // The finished rows, in walk order (for the report).
  std::vector<FileResult> Rows() const;
  // "12 files: 10 OK, 1 Skipped, 1 Failed".
  QString CountsLine(bool cancelled) const;

  // One row as a tab-separated line of its cells.
  static QString RowLine(const FileResult& result);

 private:
  TerminalOutput& term_;
  Answering answering_;
  int total_;
  mutable std::mutex mutex_;
  int current_ = 0;
  std::vector<FileResult> rows_;
  std::int64_t lastElapsed_ = 0;
};

}  // namespace bv::cli
