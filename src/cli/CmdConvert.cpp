/*
 * Runs the command-line convert command: it parses the arguments into ConvertArgs, lays them over
 * page settings built from settings files, options files and --set pairs, builds the Input List
 * from the paths, runs the start checks and hands the list to a BatchRun. The run works on its own
 * thread while this one polls it every 250 ms, advancing the progress display and turning a first
 * SIGINT into a cancel through the shared gInterrupts counter. One TerminalOutput carries the
 * duplicate question, the rows, the progress and the overwrite questions. After the run come the
 * totals, a note on skipped outputs and an optional report, and the exit status follows the run's
 * outcome.
 */
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cli/ArgScanner.h"
#include "cli/Commands.h"
#include "cli/ConvertTerminal.h"
#include "cli/PageSettingsArgs.h"
#include "engine/BatchRun.h"
#include "engine/OptionSteps.h"
#include "engine/OutputPaths.h"
#include "engine/RunChecks.h"
#include "engine/RunReport.h"
#include "engine/RunStatistics.h"
#include "imaging/FileSystem.h"
#include "imaging/NativePath.h"
#include "inputlist/FileNames.h"
#include "inputlist/InputList.h"
#include "inputlist/Sorting.h"
#include "options/Choices.h"
#include "options/ResizerSettings.h"

namespace bv::cli {

namespace {

// Printed as it stands for -h or --help; the options, ranges and defaults it names are the ones
// ParseArgs and CmdConvert enforce, so a change to either belongs in both.
const char* kConvertHelp =
    "Usage: brisvane-cli convert -o DIR [options] PATH...\n"
    "Converts every file of the Input List that PATHs form (folders are expanded recursively\n"
    "with the accepted extensions, in natural order) into DIR.\n"
    "\n"
    "  -o, --output DIR        output folder (made when missing)\n"
    "  -f, --format FMT        jpg (default), bmp, gif, png, jp2 or tif\n"
    "  --flat                  all outputs directly in DIR (default: mirror the folders)\n"
    "  --rename PATTERN        name outputs by PATTERN (# digits, * name, $P $Y $M $D $H $N $S)\n"
    "  --start N               first sequence number, 0..100000 (default 1)\n"
    "  --continuous            number continuously across folders\n"
    "  --ext-case lower|upper  case of the extension of renamed outputs (default lower)\n"
    "  --overwrite ask|yes|no  existing outputs: ask (default), overwrite, or skip. 'ask' asks\n"
    "                          on the terminal (y Yes, n No, c Cancel, N No to All, Y Yes to\n"
    "                          All) when stdin is a terminal; otherwise it skips them like 'no'.\n"
    "  --no-keep-date          do not give outputs the modification time of their inputs\n"
    "  --sort KEY              name, size, date, type, or name-desc, size-desc, date-desc,\n"
    "                          type-desc\n"
    "  --jobs N                files converted in parallel (default: one per core)\n"
    "  --memory-limit SIZE     memory the files converted at once may take together, as\n"
    "                          bytes or with K, M or G (default: half the physical memory);\n"
    "                          a file that would not fit waits for the others\n"
    "  --report FILE           write the rows and totals to FILE.csv or FILE.json\n"
    "  --shard K/N             convert only the K-th of N slices of the Input List (the files\n"
    "                          whose row number n has (n - 1) mod N = K - 1), with names,\n"
    "                          numbering and clashes reckoned over the whole list: N such runs,\n"
    "                          on one machine or many, write exactly the files of one run.\n"
    "                          Rows keep their whole-list numbers, so the reports of the slices\n"
    "                          merge by sorting their rows by number. A slice never asks the\n"
    "                          overwrite question: existing outputs are skipped unless\n"
    "                          --overwrite yes\n"
    "  --quiet                 no rows, progress or totals; errors still go to stderr\n"
    "  --settings FILE.db      start from the Batch Convert page settings of a settings file\n"
    "  --options FILE.ccf      advanced options from an options file\n"
    "  --set NAME=VALUE        any stored property of the page settings, output format or\n"
    "                          advanced options records, e.g. --set JPEGQuality=75\n"
    "\n"
    "Each finished file prints one line on stdout with tab-separated cells: No., input,\n"
    "output, outcome, old size, new size, ratio, saving; the totals follow. A progress bar\n"
    "goes to stderr when it is a terminal. A name already in the Input List replaces the\n"
    "earlier one (asked on a terminal); a PATH that names no file or folder is left out with a\n"
    "warning. Names are shown with control characters and bytes that are not UTF-8 escaped\n"
    "(\\n, \\xHH; a backslash doubled); why a file was not converted goes to stderr. Exit\n"
    "status: 0 when every file ended OK, Replaced or Skipped, 1 otherwise, 2 for a usage error.\n";

// Only what the command line said; anything left at its default here leaves the loaded page
// settings untouched.
struct ConvertArgs {
  QString outputFolder;
  // Separate from format so that an explicit choice can be told from "not given" whatever value
  // the first format has; haveExtCase plays the same part for extCase.
  bool haveFormat = false;
  int format = 0;
  bool flat = false;
  bool rename = false;
  QString pattern;
  int start = 1;
  bool continuous = false;
  bool haveExtCase = false;
  int extCase = 0;
  // Default keeps the AskBeforeOverwrite of the loaded settings; Ask, Yes and No override it.
  enum class Overwrite { Default, Ask, Yes, No } overwrite = Overwrite::Default;
  bool noKeepDate = false;
  QStringList optionsFiles, settingsFiles, sets;
  std::optional<SortKey> sort;
  // 0 means not given, and CmdConvert then takes one job per core.
  int jobs = 0;
  // 0 means --memory-limit was not given.
  std::int64_t memoryLimit = 0;
  QString report;
  // 1/1 is the whole list; --shard 2/3 stores shard 2 and shardCount 3.
  int shard = 1, shardCount = 1;
  bool quiet = false;
  QStringList paths;
};

// A size in bytes, or with a K, M or G suffix (powers of 1024); none when it is not one.
std::optional<std::int64_t> ParseMemorySize(const QString& v) {
  // The trailing "B" goes first, so "512MB", "512M" and "512m" all end as digits "512" with a
  // 20-bit shift.
  QString digits = v.trimmed().toUpper();
  if (digits.endsWith(QLatin1Char('B'))) digits.chop(1);
  int shift = 0;
  // Only the last character is tested, so at most one suffix applies; "1KM" leaves "1K" as digits,
  // which fails to parse.
  if (digits.endsWith(QLatin1Char('K'))) shift = 10;
  if (digits.endsWith(QLatin1Char('M'))) shift = 20;
  if (digits.endsWith(QLatin1Char('G'))) shift = 30;
  if (shift > 0) digits.chop(1);
  bool ok = false;
  const qlonglong n = digits.toLongLong(&ok);
  // The bound keeps the shifted value below 2^63: with "G" n may be at most 2^32, so "2G" passes
  // and gives 2 << 30 = 2147483648 bytes, while 0 or a negative size is refused.
  if (!ok || n < 1 || n > (qlonglong(1) << (62 - shift))) return std::nullopt;
  return std::int64_t(n) << shift;
}

std::optional<int> ParseFormat(const QString& v) {
  // "jpeg" and "tiff" are accepted as the long spellings of "jpg" and "tif".
  const QString f =
      v.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0   ? QStringLiteral("jpg")
      : v.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0 ? QStringLiteral("tif")
                                                                   : v;
  // The value returned is the choice's stored value, the same kind of number settings.OutputFormat
  // holds.
  const Choice* c = FindChoiceByWord(OutputFormatChoices(), f);
  return c != nullptr ? std::optional<int>(c->value) : std::nullopt;
}

// Parses the arguments; returns an empty string or the usage error's message.
QString ParseArgs(const QStringList& args, ConvertArgs& a, bool& help) {
  // The scanner appends every non-option word to a.paths as it moves to the next option.
  ArgScanner scan(args);
  while (scan.Next(a.paths)) {
    const QString& arg = scan.option();
    auto value = [&scan](QString& out) { return scan.Value(out); };
    QString v;
    // Parsing goes on after help, but CmdConvert checks help before the error: "-h --bogus" prints
    // the help, whereas "--bogus -h" stops at --bogus and never sees -h.
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      help = true;
    } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
      if (!value(v)) return scan.Needs();
      a.outputFolder = v;
    } else if (arg == QLatin1String("-f") || arg == QLatin1String("--format")) {
      if (!value(v)) return scan.Needs();
      const auto f = ParseFormat(v);
      if (!f)
        return QStringLiteral("unknown output format '%1' (%2)")
            .arg(v, ChoiceWords(OutputFormatChoices(), QStringLiteral(", ")));
      a.haveFormat = true;
      a.format = *f;
    } else if (arg == QLatin1String("--flat")) {
      a.flat = true;
    } else if (arg == QLatin1String("--rename")) {
      if (!value(v)) return scan.Needs();
      a.rename = true;
      a.pattern = v;
    } else if (arg == QLatin1String("--start")) {
      if (!value(v)) return scan.Needs();
      bool ok = false;
      // toInt's ok flag rejects "5x" and blanks, and the range check then refuses, for example, -1
      // or 100001.
      a.start = v.toInt(&ok);
      if (!ok || a.start < 0 || a.start > 100000)
        return QStringLiteral("--start takes a number from 0 to 100000, not '%1'").arg(v);
    } else if (arg == QLatin1String("--continuous")) {
      a.continuous = true;
    } else if (arg == QLatin1String("--ext-case")) {
      if (!value(v)) return scan.Needs();
      const Choice* c = FindChoiceByWord(ConvertExtCaseChoices(), v);
      if (c == nullptr)
        return QStringLiteral("--ext-case takes %1, not '%2'")
            .arg(ChoiceWords(ConvertExtCaseChoices(), QStringLiteral(" or ")), v);
      a.extCase = c->value;
      a.haveExtCase = true;
    } else if (arg == QLatin1String("--overwrite")) {
      if (!value(v)) return scan.Needs();
      if (v == QLatin1String("ask"))
        a.overwrite = ConvertArgs::Overwrite::Ask;
      else if (v == QLatin1String("yes"))
        a.overwrite = ConvertArgs::Overwrite::Yes;
      else if (v == QLatin1String("no"))
        a.overwrite = ConvertArgs::Overwrite::No;
      else
        return QStringLiteral("--overwrite takes ask, yes or no, not '%1'").arg(v);
    } else if (arg == QLatin1String("--no-keep-date")) {
      a.noKeepDate = true;
    } else if (arg == QLatin1String("--options")) {
      if (!value(v)) return scan.Needs();
      a.optionsFiles << v;
    } else if (arg == QLatin1String("--settings")) {
      if (!value(v)) return scan.Needs();
      a.settingsFiles << v;
    } else if (arg == QLatin1String("--set")) {
      if (!value(v)) return scan.Needs();
      a.sets << v;
    } else if (arg == QLatin1String("--sort")) {
      if (!value(v)) return scan.Needs();
      // The optional is tested right after, so a bad key is reported rather than leaving the list
      // unsorted.
      a.sort = ParseSortKey(v);
      if (!a.sort) return QStringLiteral("unknown sort key '%1'").arg(v);
    } else if (arg == QLatin1String("--jobs") || arg == QLatin1String("-j")) {
      if (!value(v)) return scan.Needs();
      bool ok = false;
      a.jobs = v.toInt(&ok);
      if (!ok || a.jobs < 1 || a.jobs > 256)
        return QStringLiteral("--jobs takes a number from 1 to 256, not '%1'").arg(v);
    } else if (arg == QLatin1String("--memory-limit")) {
      if (!value(v)) return scan.Needs();
      const auto size = ParseMemorySize(v);
      if (!size)
        return QStringLiteral("--memory-limit takes a size such as 2G or 512M, not '%1'").arg(v);
      a.memoryLimit = *size;
    } else if (arg == QLatin1String("--report")) {
      if (!value(v)) return scan.Needs();
      if (!IsRunReportPath(v))
        return QStringLiteral("--report writes FILE.csv or FILE.json, not '%1'").arg(v);
      a.report = v;
    } else if (arg == QLatin1String("--shard")) {
      if (!value(v)) return scan.Needs();
      // Exactly one "/" is required: "2/3" gives k 2 and n 3, while "2" or "1/2/3" fail the size
      // test and leave both ok flags false.
      const QStringList kn = v.split(QLatin1Char('/'));
      bool okK = false, okN = false;
      const int k = kn.size() == 2 ? kn[0].toInt(&okK) : 0;
      const int n = kn.size() == 2 ? kn[1].toInt(&okN) : 0;
      if (!okK || !okN || n < 1 || n > 100000 || k < 1 || k > n)
        return QStringLiteral("--shard takes K/N with 1 <= K <= N, such as 2/3, not '%1'").arg(v);
      a.shard = k;
      a.shardCount = n;
    } else if (arg == QLatin1String("--quiet") || arg == QLatin1String("-q")) {
      a.quiet = true;
    } else {
      // Any other word starting with "-" (other than "-" itself) is an error, so a path that
      // begins with "-" has to follow "--".
      return QStringLiteral("unknown option '%1'").arg(arg);
    }
  }
  return QString();
}

// An absolute, cleaned path, made by string operations alone so that a name which is not UTF-8
// keeps its bytes.
QString AbsolutePath(const QString& path) {
  // Relative paths are taken from the current folder, and "." and ".." parts are folded away, so
  // "a/../b.csv" becomes "<current>/b.csv".
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// For an absolute path "/r/x.csv" this gives "/r"; a name straight under the root ("/x.csv", slash
// at 0) gives "/".
QString FolderOf(const QString& absolutePath) {
  const qsizetype slash = absolutePath.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : absolutePath.left(slash);
}

// Makes the output folder with its missing parents; says why on stderr when it cannot.
std::atomic<int> gInterrupts{0};

extern "C" void OnInterrupt(int) {
  // A second Ctrl+C ends the program at once; the first cancels the run before the next file.
  if (gInterrupts.fetch_add(1) >= 1) std::_Exit(130);
}

void InstallInterruptHandler() {
  // The mask is emptied so that no further signals are blocked while the handler runs.
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a pending terminal question returns and counts as Cancel
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

int CmdConvert(const QStringList& args) {
  ConvertArgs a;
  bool help = false;
  // A usage error stops parsing at once, so a.paths and the other fields may be only partly filled
  // when usage is not empty.
  const QString usage = ParseArgs(args, a, help);
  if (help) {
    std::fputs(kConvertHelp, stdout);
    return 0;
  }
  if (!usage.isEmpty()) return UsageError(usage);

  // The page settings of --settings, the advanced options of --options and each --set
  // NAME=VALUE, in that order; the flags below then win over them.
  TResizerSettings settings;
  QString settingsError;
  // Errors in these files or pairs count as usage errors and stop before anything is listed or
  // converted.
  if (!ApplyPageSettingsArgs(a.optionsFiles, a.settingsFiles, a.sets, settings, &settingsError))
    return UsageError(settingsError);

  // Flags given on the command line win over the loaded page settings.
  if (!a.outputFolder.isEmpty()) settings.OutputFolder = a.outputFolder;
  if (a.haveFormat) settings.OutputFormat = a.format;
  if (a.flat) settings.UsefolderStructure = false;
  if (a.rename) {
    settings.UseRename = true;
    settings.RenameFormatString = a.pattern;
  }
  if (a.haveExtCase) settings.CaseNo = a.extCase;
  if (a.noKeepDate) settings.KeepOriginalDate = false;
  if (a.overwrite == ConvertArgs::Overwrite::Yes) settings.AskBeforeOverwrite = false;
  // Both Ask and No turn asking on: "no" is carried out later by answering every question with
  // Skip, not by the settings.
  if (a.overwrite == ConvertArgs::Overwrite::Ask || a.overwrite == ConvertArgs::Overwrite::No)
    settings.AskBeforeOverwrite = true;
  // This comes after the settings are applied, so a broken --settings file is reported before a
  // missing PATH.
  if (a.paths.isEmpty()) return UsageError(QStringLiteral("convert needs at least one PATH"));

  // Only a terminal on stdin can answer the duplicate and overwrite questions; without one both
  // are settled without asking.
  const bool interactive = ::isatty(STDIN_FILENO) != 0;
  TerminalOutput term(a.quiet);

  // The Input List, built as "Add =>" builds it, one path at a time.
  TInputList list;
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
    // Adding one path per call makes a later path that names a file already listed replace the
    // earlier one, through the duplicates question.
    list.AddPathsToInputList({full}, nullptr, &duplicates);
  }
  // Sorting follows all additions, so the sort key orders the finished list rather than each
  // path's contribution.
  if (a.sort) SortInputList(list, *a.sort);

  // A report that cannot be written is found out now, not after a long run.
  if (!a.report.isEmpty() && !StatPath(FolderOf(AbsolutePath(a.report))).isDir) {
    return UsageError(
        QStringLiteral("cannot write the report %1: its folder does not exist").arg(a.report));
  }
  // The checks "Convert" makes; a missing output folder is made without asking, after the
  // pattern has been checked, so that a usage error leaves no trace.
  struct : IFolderCreationQuestion {
    // Always yes: the folder is created without a question.
    bool ConfirmCreate(const QString&) override { return true; }
  } createMissing;
  ConvertCheckInput check;
  check.fileCount = list.fileCount();
  check.outputFolderText = settings.OutputFolder;
  check.baseFolder = QDir::currentPath();
  check.useRename = settings.UseRename;
  check.pattern = settings.RenameFormatString;
  // patternBeforeFolder makes the pattern check run before the folder is created.
  check.patternBeforeFolder = true;
  const ConvertCheckResult checked = CheckConvertStart(check, createMissing);
  // A check that failed with an Error kind exits with status 1 and names the folder; any other
  // failure is a usage error.
  if (!checked.ok && checked.kind == CheckMessageKind::Error) {
    std::fprintf(stderr, "brisvane-cli: %s %s\n", qPrintable(checked.message),
                 qPrintable(checked.outputFolder));
    return 1;
  }
  if (!checked.ok) return UsageError(checked.message);
  // The checked folder may come back in native form; the run works with "/" separators.
  settings.OutputFolder = QDir::fromNativeSeparators(checked.outputFolder);

  // Steps whose operations are not built yet are named rather than silently left out.
  if (settings.UseAdvancedOptions) {
    // Only looked at when advanced options are on; otherwise none of the steps would run anyway.
    for (const std::string& step : UnbuiltActiveSteps(settings.AdvancedOptions)) {
      std::fprintf(stderr,
                   "brisvane-cli: warning: the %s step is not available yet; it is left "
                   "out of this run.\n",
                   step.c_str());
    }
  }

  // The start number and continuous numbering are not page settings, so they go to the run config
  // alongside the settings.
  RunConfig config = RunConfigFromSettings(settings, a.start, a.continuous);
  // An explicit --jobs wins; otherwise one job per core.
  config.jobs = a.jobs > 0 ? a.jobs : QThread::idealThreadCount();
  config.memoryLimit = a.memoryLimit;
  config.shard = a.shard;
  config.shardCount = a.shardCount;

  // A slice cannot ask: the answers given on one machine could not reach the others.
  const bool sharded = a.shardCount > 1;
  TerminalRunObserver::Answering answering = TerminalRunObserver::Answering::Ask;
  // Any of three reasons (--overwrite no, no terminal on stdin, or a slice) makes every overwrite
  // question answer Skip.
  if (a.overwrite == ConvertArgs::Overwrite::No || !interactive || sharded)
    answering = TerminalRunObserver::Answering::SkipAll;
  // The observer counts only this slice's files; with 10 files and --shard 1/3 that is rows 1, 4,
  // 7 and 10, four files.
  TerminalRunObserver observer(term, answering,
                               ShardFileCount(list.fileCount(), a.shard, a.shardCount));

  // Installed only now, so a Ctrl+C while the list is built or checked still ends the program the
  // default way.
  InstallInterruptHandler();
  QElapsedTimer clock;
  clock.start();
  BatchRun run(config, observer);
  run.Start(list.topLevel());
  // The driver runs on its own thread; this one keeps the progress clock going and turns a
  // Ctrl+C into a cancel.
  while (!run.WaitFor(std::chrono::milliseconds(250))) {
    // Cancel is called at most once, however many Ctrl+C presses came before the next poll.
    if (gInterrupts.load() > 0 && !run.Cancelled()) run.Cancel();
    observer.Tick(clock.elapsed());
  }
  run.Wait();
  const std::int64_t elapsed = clock.elapsed();
  // From here on Ctrl+C again ends the program at once, also while the totals or the report are
  // written.
  signal(SIGINT, SIG_DFL);

  // The progress line is cleared before the totals so they do not share a line with it.
  term.ClearProgress();
  if (!a.quiet) {
    // The C locale omits group separators, so the totals print as plain digits such as "12345".
    const QLocale c = QLocale::c();
    const RunStatistics& s = run.Statistics();
    std::printf("%s\n", qPrintable(observer.CountsLine(run.Cancelled())));
    std::printf("Old Size: %s  New Size: %s  Ratio (%%): %s%%  Save (KB): %sKB  Time Elapsed: %s\n",
                qPrintable(s.totalOldText(c)), qPrintable(s.totalNewText(c)),
                qPrintable(s.ratioText()), qPrintable(s.saveText(c)),
                qPrintable(FormatClock(elapsed / 1000)));
    std::fflush(stdout);
  }
  // Without a terminal the overwrite question cannot be asked; say why outputs were left alone
  // unless the user chose that with --overwrite no.
  if (answering == TerminalRunObserver::Answering::SkipAll &&
      a.overwrite != ConvertArgs::Overwrite::No) {
    const char* why = sharded ? "a slice (--shard) never asks the overwrite question"
                              : "the overwrite question needs a terminal";
    // Counts only skips with an empty message, that is the outputs left alone because nobody could
    // be asked.
    qsizetype skipped = 0;
    // Files skipped for a name clash say why on their own (their message).
    for (const FileResult& r : observer.Rows())
      skipped += r.outcome == Outcome::Skipped && r.message.isEmpty() ? 1 : 0;
    if (skipped > 0) {
      std::fprintf(stderr,
                   "brisvane-cli: %lld existing output(s) skipped: %s; --overwrite yes "
                   "replaces them.\n",
                   static_cast<long long>(skipped), why);
    }
  }
  // The report is written even after a cancel, with the cancel flag passed along.
  if (!a.report.isEmpty()) {
    QString error;
    if (!WriteRunReport(a.report, observer.Rows(), run.Statistics(), elapsed, run.Cancelled(),
                        &error)) {
      std::fprintf(stderr, "brisvane-cli: cannot write the report %s: %s\n",
                   EscapedPath(a.report).toLocal8Bit().constData(), qPrintable(error));
      // A report that cannot be written gives status 1 even when every file converted.
      return 1;
    }
  }
  // Status 1 here covers failed files as well as a cancelled run's leftovers, as the run itself
  // decides.
  return run.AllSucceeded() ? 0 : 1;
}

}  // namespace bv::cli
