/*
 * Implements the rename sub-command: it parses options into RenameArgs, builds an Input List from
 * the given paths, checks the pattern, and asks for confirmation. It then hands the list to
 * RenameRun on a worker thread while the main thread draws a progress bar. With --undo it instead
 * reads an undo log, runs RenameUndo the same way, and rewrites the log from the files not given
 * back. TerminalRenameObserver links the worker to the terminal: RowFinished prints each row and
 * records progress under a mutex, and Tick reads that progress to draw the bar. Ctrl+C reaches the
 * run through an atomic counter that the signal handler raises.
 */
#include <unistd.h>

#include <QDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/ArgScanner.h"
#include "cli/Commands.h"
#include "cli/ConvertTerminal.h"
#include "engine/RunChecks.h"
#include "imaging/FileSystem.h"
#include "imaging/NativePath.h"
#include "inputlist/FileNames.h"
#include "inputlist/InputList.h"
#include "inputlist/RenameRun.h"
#include "inputlist/Sorting.h"
#include "options/Choices.h"

namespace bv::cli {

namespace {

// Printed verbatim by -h or --help. The exit statuses it lists come from CmdRename and Undo below.
const char* kRenameHelp =
    "Usage: brisvane-cli rename --pattern P [options] PATH...\n"
    "       brisvane-cli rename --undo FILE [--yes] [--dry-run] [--quiet]\n"
    "Renames, in place, every file of the Input List that PATHs form (folders are expanded\n"
    "recursively with the accepted extensions, in natural order) to the name P gives it.\n"
    "\n"
    "  -p, --pattern P         # one digit of the sequence number, * original name,\n"
    "                          $P parent folder, $Y $M $D $H $N $S year, month, day, hour,\n"
    "                          minute, second the picture was taken; at least one # or *\n"
    "  --start N               first sequence number, 0..100000 (default 1)\n"
    "  --continuous            number continuously across folders (default: each folder, and\n"
    "                          the files that follow a folder, count from N again)\n"
    "  --ext-case CASE         nochange (default), lower or upper\n"
    "  --sort KEY              name, size, date, type, or name-desc, size-desc, date-desc,\n"
    "                          type-desc\n"
    "  --dry-run               print the names the run would give, and the outcomes it would\n"
    "                          have; no file is touched\n"
    "  -y, --yes               rename without asking first\n"
    "  --undo-log FILE         write the old and new name of every renamed file to FILE, so\n"
    "                          that the run can be undone\n"
    "  --undo FILE             give the files of an undo log their old names back, the last\n"
    "                          renamed first. A file whose new name is gone, which changed\n"
    "                          since, or whose old name is taken again is left alone and named;\n"
    "                          FILE then keeps only the files not restored (it is removed when\n"
    "                          every name is back).\n"
    "  -q, --quiet             no rows, progress or counts; errors still go to stderr\n"
    "\n"
    "Each file prints one line on stdout with tab-separated cells: No., input, new name,\n"
    "outcome. The outcome is OK, Exist,skip when a file already has the new name (nothing is\n"
    "ever overwritten), or Failed, whose reason goes to stderr. The counts follow. A new name\n"
    "containing \"/\" is refused: renaming never moves a file to another folder.\n"
    "Without --yes the run asks for confirmation on the terminal; without a terminal it needs\n"
    "--yes. Exit status: 0 when no file failed (files skipped because the name was taken\n"
    "included; for --undo, when every name was given back), 1 when any failed or was left\n"
    "alone by --undo, the question was answered no or the run was interrupted, 2 for a usage\n"
    "error.\n";

// Optional fields stay empty when their option is absent, so Undo can tell any naming option that
// was given from one left at its default.
struct RenameArgs {
  std::optional<QString> pattern;
  int start = 1;
  // start already defaults to 1, so only this flag shows that --start was given.
  bool haveStart = false;
  bool continuous = false;
  std::optional<int> extCase;
  std::optional<SortKey> sort;
  bool dryRun = false;
  bool yes = false;
  bool quiet = false;
  QString undoLog;
  QString undo;
  QStringList paths;
};

// Returns an empty string on success, or the usage message of the first bad option; arguments that
// are not options go into a.paths through scan.Next. Parsing stops at the first error, so -h is
// only seen if it comes before a bad option, and then CmdRename prints the help and ignores the
// message.
QString ParseArgs(const QStringList& args, RenameArgs& a, bool& help) {
  ArgScanner scan(args);
  while (scan.Next(a.paths)) {
    const QString& arg = scan.option();
    auto value = [&scan](QString& out) { return scan.Value(out); };
    const QString needs = scan.Needs();
    QString v;
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      help = true;
    } else if (arg == QLatin1String("-p") || arg == QLatin1String("--pattern")) {
      if (!value(v)) return needs;
      a.pattern = v;
    } else if (arg == QLatin1String("--start")) {
      if (!value(v)) return needs;
      bool ok = false;
      // Example: "007" gives 7; "-1", "100001" and "1e3" are refused.
      a.start = v.toInt(&ok);
      if (!ok || a.start < 0 || a.start > 100000)
        return QStringLiteral("--start takes a number from 0 to 100000, not '%1'").arg(v);
      a.haveStart = true;
    } else if (arg == QLatin1String("--continuous")) {
      a.continuous = true;
    } else if (arg == QLatin1String("--ext-case")) {
      if (!value(v)) return needs;
      // The word is looked up in the choice table, and the matching int is kept. CmdRename maps 1
      // to lower, 2 to upper, and anything else to no change.
      const Choice* c = FindChoiceByWord(RenameExtCaseChoices(), v);
      if (c == nullptr)
        return QStringLiteral("--ext-case takes %1, not '%2'")
            .arg(ChoiceWords(RenameExtCaseChoices(), QStringLiteral(", ")), v);
      a.extCase = c->value;
    } else if (arg == QLatin1String("--sort")) {
      if (!value(v)) return needs;
      a.sort = ParseSortKey(v);
      if (!a.sort) return QStringLiteral("unknown sort key '%1'").arg(v);
    } else if (arg == QLatin1String("--dry-run") || arg == QLatin1String("-n")) {
      a.dryRun = true;
    } else if (arg == QLatin1String("--yes") || arg == QLatin1String("-y")) {
      a.yes = true;
    } else if (arg == QLatin1String("--quiet") || arg == QLatin1String("-q")) {
      a.quiet = true;
    } else if (arg == QLatin1String("--undo-log")) {
      // An empty value is refused like a missing one, because an empty undoLog or undo means the
      // option was not given.
      if (!value(v) || v.isEmpty()) return needs;
      a.undoLog = v;
    } else if (arg == QLatin1String("--undo")) {
      if (!value(v) || v.isEmpty()) return needs;
      a.undo = v;
    } else {
      return QStringLiteral("unknown option '%1'").arg(arg);
    }
  }
  return QString();
}

// Counts SIGINTs. The handler raises it, and the progress loop in RunWithProgress reads it.
std::atomic<int> gInterrupts{0};

// _Exit ends the process without running destructors or atexit handlers. 130 is 128 plus the
// SIGINT number 2.
extern "C" void OnRenameInterrupt(int) {
  // A second Ctrl+C ends the program at once; the first stops the run before the next file.
  if (gInterrupts.fetch_add(1) >= 1) std::_Exit(130);
}

void InstallInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnRenameInterrupt;
  sigemptyset(&sa.sa_mask);
  // Leaving out SA_RESTART means system calls that the signal interrupts are not restarted.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}

// The rows of a rename run on the terminal: stdout for rows, stderr for reasons and progress.
class TerminalRenameObserver : public IRenameObserver {
 public:
  TerminalRenameObserver(TerminalOutput& term, int total) : term_(term), total_(total) {}

  // Called on the worker thread for each file. Output goes through TerminalOutput, whose own lock
  // keeps rows and errors from mixing with the progress line that Tick draws on the main thread.
  void RowFinished(const RenameRow& row) override {
    if (!term_.quiet()) {
      // A name may hold a newline or a tab, or bytes that are not UTF-8: shown escaped, it can
      // neither split the row nor its cells.
      term_.PrintRow(QStringList{QString::number(row.number), EscapedPath(row.source),
                                 EscapedPath(row.target), RenameOutcomeText(row.outcome)}
                         .join(QLatin1Char('\t')));
    }
    // A failed row's reason is printed even with --quiet, since errors always reach stderr. A
    // skipped row's reason is printed only when not quiet.
    if (!row.reason.isEmpty() && row.outcome == RenameOutcome::Failed) {
      term_.PrintError(
          QStringLiteral("brisvane-cli: %1 was not renamed to %2: %3")
              .arg(EscapedPath(row.source), EscapedPath(FileNameOf(row.target)), row.reason));
    }
    if (!row.reason.isEmpty() && row.outcome == RenameOutcome::ExistSkip && !term_.quiet()) {
      term_.PrintError(QStringLiteral("brisvane-cli: %1 was left alone: %2")
                           .arg(EscapedPath(row.source), row.reason));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Tick reads this as the number of files done.
    finished_ = row.number;
  }

  void Tick() {
    int finished = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished = finished_;
    }
    const int width = 24;
    // Example: with 5 of 12 files done, 5*24/12 = 10 gives 10 '#' and 14 '-'. A total of 0 gives
    // an empty bar instead of a division by zero, and min keeps an overshoot within the bar.
    const int filled = total_ > 0 ? std::min(width, finished * width / total_) : 0;
    term_.SetProgress(QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
                      QString(width - filled, QLatin1Char('-')) + QStringLiteral("] ") +
                      QStringLiteral("%1 of %2 files").arg(finished).arg(total_));
  }

 private:
  TerminalOutput& term_;
  int total_;
  std::mutex mutex_;
  int finished_ = 0;
};

// Runs `work` on a thread of its own while this one draws the progress and turns Ctrl+C into
// `cancel`.
template <class Work, class Cancel>
void RunWithProgress(TerminalRenameObserver& observer, Work work, Cancel cancel) {
  // The handler is installed only for the run; after the worker is joined, SIGINT gets its default
  // action back.
  InstallInterruptHandler();
  std::atomic<bool> done{false};
  // The lambda captures by reference. The join below keeps done, work and the caller's objects
  // alive until the thread ends.
  std::thread worker([&] {
    work();
    done = true;
  });
  bool cancelled = false;
  // Wakes every 100 ms, so the bar and the reaction to Ctrl+C lag by at most that much. cancel is
  // called only once, however many interrupts arrive.
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (gInterrupts.load() > 0 && !cancelled) {
      cancel();
      cancelled = true;
    }
    observer.Tick();
  }
  worker.join();
  signal(SIGINT, SIG_DFL);
}

// Asks a yes/no question on the terminal; false for anything but yes.
bool AskYes(TerminalOutput& term, const QString& question) {
  QString answer;
  // An interrupt or the end of input counts as no.
  if (term.Ask(question + QStringLiteral(" [y/N] "), answer) != TerminalOutput::Reply::Answered)
    return false;
  return answer.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
         answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

// Shared wording for the rename run and the undo run.
QString CountsLine(const RenameCounts& c) {
  return QStringLiteral(
             "Number of Files Renamed: %1  Number of Files Failed: %2  Number of Files "
             "Skipped: %3")
      .arg(c.renamed)
      .arg(c.failed)
      .arg(c.skipped);
}

QString AbsolutePath(const QString& path) {
  // Resolved against the current folder and cleaned: "a/../b.txt" run from /tmp/x gives
  // /tmp/x/b.txt.
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Checks that a file can be written at `path` later: its folder exists.
bool FolderOfExists(const QString& path) {
  const QString full = AbsolutePath(path);
  // Example: /tmp/log.txt checks /tmp. For /log.txt the slash is at 0, so the root folder is
  // checked.
  const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
  return StatPath(slash <= 0 ? QStringLiteral("/") : full.left(slash)).isDir;
}

// Refuses any naming option or PATH, and asks first unless --dry-run or --yes is given. It then
// runs RenameUndo with progress and rewrites the log from remaining(). The exit status is 0 only
// when every entry got its name back.
int Undo(const RenameArgs& a) {
  if (a.pattern || a.haveStart || a.continuous || a.extCase || a.sort || !a.undoLog.isEmpty() ||
      !a.paths.isEmpty())
    return UsageError(QStringLiteral("--undo takes no PATH and no naming options"));
  std::vector<RenamedFile> entries;
  QString error;
  const QString log = AbsolutePath(a.undo);
  if (!ReadUndoLog(log, entries, &error))
    return UsageError(
        QStringLiteral("cannot read the undo log %1: %2").arg(EscapedPath(a.undo), error));
  TerminalOutput term(a.quiet);
  // An empty log counts as success: nothing is asked or renamed, and the log is left as it is.
  if (entries.empty()) {
    if (!a.quiet)
      std::printf("Nothing to undo: %s lists no file.\n",
                  EscapedPath(a.undo).toLocal8Bit().constData());
    return 0;
  }
  if (!a.dryRun && !a.yes) {
    // Without a terminal on stdin nobody can answer, so the run stops with a usage error instead
    // of reading an answer from a pipe.
    if (::isatty(STDIN_FILENO) == 0)
      return UsageError(
          QStringLiteral("undo asks before renaming; without a terminal to ask, "
                         "add --yes"));
    if (!AskYes(
            term,
            QStringLiteral("Give %1 renamed files their old names back ?").arg(entries.size()))) {
      term.PrintError(QStringLiteral("brisvane-cli: nothing was renamed."));
      return 1;
    }
  }

  TerminalRenameObserver observer(term, int(entries.size()));
  RenameUndo undo(entries, &observer, a.dryRun);
  RunWithProgress(
      observer, [&] { undo.Run(); }, [&] { undo.Cancel(); });
  term.ClearProgress();
  const RenameCounts& c = undo.counts();
  if (!a.quiet) {
    std::printf("%s%s%s\n", a.dryRun ? "Dry run, nothing renamed: " : "", qPrintable(CountsLine(c)),
                undo.Cancelled() ? " (run interrupted)" : "");
    std::fflush(stdout);
  }
  // A dry run changes no name and keeps the log. It succeeds only when every row would be renamed,
  // with none failed or left alone, and no interrupt came.
  if (a.dryRun) return c.rows() == c.renamed && !undo.Cancelled() ? 0 : 1;
  const std::vector<RenamedFile> left = undo.remaining();
  // Every run that is not a dry run rewrites the log from remaining(), interrupted runs included.
  if (!UpdateUndoLog(log, left, &error)) {
    term.PrintError(QStringLiteral("brisvane-cli: cannot update the undo log %1: %2")
                        .arg(EscapedPath(a.undo), error));
    return 1;
  }
  if (!left.empty() && !a.quiet) {
    term.PrintError(QStringLiteral("brisvane-cli: %1 now lists the %2 file(s) not given back.")
                        .arg(EscapedPath(a.undo))
                        .arg(left.size()));
  }
  return left.empty() ? 0 : 1;
}

}  // namespace

// Checks run in this order before any file is listed or touched: help, option errors, --undo,
// pattern and paths, the dry-run/undo-log conflict, then the log folder. Any failure among them
// returns 2 through UsageError.
int CmdRename(const QStringList& args) {
  RenameArgs a;
  bool help = false;
  const QString usage = ParseArgs(args, a, help);
  if (help) {
    std::fputs(kRenameHelp, stdout);
    return 0;
  }
  if (!usage.isEmpty()) return UsageError(usage);
  if (!a.undo.isEmpty()) return Undo(a);
  if (!a.pattern) return UsageError(QStringLiteral("rename needs --pattern"));
  if (a.paths.isEmpty()) return UsageError(QStringLiteral("rename needs at least one PATH"));
  if (a.dryRun && !a.undoLog.isEmpty())
    return UsageError(QStringLiteral("a dry run renames nothing, so it writes no --undo-log"));
  // Checked up front, so a missing folder is reported before any file is renamed instead of after
  // the run.
  if (!a.undoLog.isEmpty() && !FolderOfExists(a.undoLog)) {
    return UsageError(QStringLiteral("cannot write the undo log %1: its folder does not exist")
                          .arg(EscapedPath(a.undoLog)));
  }

  // Read once: both the duplicate question while the list is built and the confirmation below
  // depend on it.
  const bool interactive = ::isatty(STDIN_FILENO) != 0;
  TerminalOutput term(a.quiet);

  // The Input List, built as "Add =>" builds it, one path at a time.
  TInputList list;
  // Without a terminal, TerminalDuplicateQuestion answers Yes to a duplicate path and says so on
  // stderr.
  TerminalDuplicateQuestion duplicates(term, interactive);
  for (const QString& p : a.paths) {
    const QString full = AbsolutePath(p);
    // The list skips a path that names nothing; on the command line that is most likely a typo.
    const FileStatus status = StatPath(full);
    if (!status.isDir && !status.isFile) {
      std::fprintf(stderr, "brisvane-cli: %s is not an existing file or folder; left out.\n",
                   EscapedPath(p).toLocal8Bit().constData());
      continue;
    }
    list.AddPathsToInputList({full}, nullptr, &duplicates);
  }
  if (a.sort) SortInputList(list, *a.sort);

  // The checks of "Rename", in the page's order.
  const RenameCheckResult checked = CheckRenameStart(list.fileCount(), *a.pattern);
  if (!checked.ok) return UsageError(checked.message);
  if (!a.dryRun && !a.yes) {
    if (!interactive) {
      return UsageError(QStringLiteral("rename asks \"%1\" first; without a terminal to ask, "
                                       "add --yes")
                            .arg(QString::fromUtf8(kRenameConfirmation)));
    }
    if (!AskYes(term, QString::fromUtf8(kRenameConfirmation))) {
      term.PrintError(QStringLiteral("brisvane-cli: nothing was renamed."));
      return 1;
    }
  }

  RenameConfig config;
  config.pattern = *a.pattern;
  config.startNumber = a.start;
  config.continuousNumbering = a.continuous;
  // 0 when --ext-case was absent. Of the stored choice values, 1 gives lower, 2 gives upper, and
  // any other value gives no change.
  const int extCase = a.extCase.value_or(0);
  config.extCase = extCase == 1   ? ExtCase::Lower
                   : extCase == 2 ? ExtCase::Upper
                                  : ExtCase::NoChange;
  config.dryRun = a.dryRun;
  // Made absolute here, so the run gets a full path to the log instead of the relative one typed
  // on the command line.
  config.undoLogPath = a.undoLog.isEmpty() ? QString() : AbsolutePath(a.undoLog);

  // The list's file count is also what the bar divides by.
  TerminalRenameObserver observer(term, list.fileCount());
  RenameRun run(config, &observer);
  RunWithProgress(
      observer, [&] { run.RenameInputList(list.topLevel()); }, [&] { run.Cancel(); });
  term.ClearProgress();

  const RenameCounts& c = run.counts();
  if (!a.quiet) {
    std::printf("%s%s%s\n", a.dryRun ? "Dry run, nothing renamed: " : "", qPrintable(CountsLine(c)),
                run.Cancelled() ? " (run interrupted)" : "");
    std::fflush(stdout);
  }
  // A log that could not be written fails the whole run even when every file was renamed, because
  // the run cannot then be undone from it.
  if (!run.undoLogError().isEmpty()) {
    term.PrintError(QStringLiteral("brisvane-cli: cannot write the undo log %1: %2")
                        .arg(EscapedPath(a.undoLog), run.undoLogError()));
    return 1;
  }
  // Skipped files do not count against success; any failure or an interrupt gives 1.
  return c.failed == 0 && !run.Cancelled() ? 0 : 1;
}

}  // namespace bv::cli
