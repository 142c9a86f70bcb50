#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/Commands.h"
#include "imaging/AtomicWrite.h"
#include "imaging/MemoryTuning.h"
#include "imaging/NativePath.h"

namespace {

const char* kUsage =
    "Usage:\n"
    "  brisvane-cli convert -o DIR [-f jpg|bmp|gif|png|jp2|tif] [--flat] [--rename PATTERN]\n"
    "                       [--start N] [--continuous] [--ext-case lower|upper]\n"
    "                       [--overwrite ask|yes|no] [--no-keep-date] [--options FILE.ccf]\n"
    "                       [--settings FILE.db] [--set NAME=VALUE]... [--sort KEY]\n"
    "                       [--jobs N] [--memory-limit SIZE] [--report FILE.csv|FILE.json]\n"
    "                       [--shard K/N] [--quiet] PATH...\n"
    "  brisvane-cli rename --pattern P [--start N] [--continuous]\n"
    "                      [--ext-case nochange|lower|upper] [--sort KEY] [--dry-run] [--yes]\n"
    "                      [--undo-log FILE] [--quiet] PATH...\n"
    "  brisvane-cli rename --undo FILE [--yes] [--dry-run] [--quiet]\n"
    "  brisvane-cli options defaults -o FILE.ccf | show FILE.ccf | from-text FILE.txt -o FILE.ccf\n"
    "  brisvane-cli settings show FILE.db | defaults -o FILE.db\n"
    "  brisvane-cli info [--text TEMPLATE] FILE...\n"
    "      --text prints TEMPLATE with its variables, such as ($H1) or ($J), expanded for each\n"
    "      FILE as the text stamp would show them; the FILE itself stands for the output file,\n"
    "      and ($A) x ($B) is its size as loaded, before any option changes it.\n"
    "  brisvane-cli --help | --version\n";

// Drops the platform's note about a missing runtime folder, which the offscreen platform
// prints on every start and which says nothing about the user's files.
QtMessageHandler g_defaultHandler = nullptr;

void QuietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (type == QtWarningMsg && msg.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
    return;
  if (g_defaultHandler) g_defaultHandler(type, context, msg);
}

// The arguments as the file system spells names: a path that is not UTF-8 keeps its bytes
// (NativePath.h), where the application's own list would garble it. The platform may have
// taken some arguments for itself; then its list is used as it is.
QStringList NativeArguments(int argc, char** argv, const QStringList& appArguments) {
#ifdef _WIN32
  return appArguments;
#else
  if (appArguments.size() != argc) return appArguments;
  QStringList args;
  for (int i = 0; i < argc; ++i) args << bv::PathFromNative(argv[i]);
  return args;
#endif
}

}  // namespace

namespace bv::cli {

int UsageError(const QString& message) {
  std::fprintf(stderr, "brisvane-cli: %s\n%s", qPrintable(message), kUsage);
  return 2;
}

}  // namespace bv::cli

int main(int argc, char** argv) {
  // Large pages and large blocks given back at once: faster, and memory flat over many files.
  if (argc > 1 && std::strcmp(argv[1], "convert") == 0) bv::TuneMemoryForLargeImages(argv);
  // Text drawing needs a GUI application; the offscreen platform works without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QLocale::setDefault(QLocale::c());
  g_defaultHandler = qInstallMessageHandler(QuietMessageHandler);
  // A write beyond a file-size limit then fails that one file instead of ending the run.
  bv::IgnoreFileSizeSignal();
  QGuiApplication app(argc, argv);
  QStringList args = NativeArguments(argc, argv, app.arguments());
  args.removeFirst();
  if (args.isEmpty()) return bv::cli::UsageError(QStringLiteral("no command given"));
  const QString cmd = args.takeFirst();
  if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") ||
      cmd == QLatin1String("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cmd == QLatin1String("--version")) {
    std::printf("brisvane-cli %s\n", BRISVANE_VERSION);
    return 0;
  }
  if (cmd == QLatin1String("info")) return bv::cli::CmdInfo(args);
  if (cmd == QLatin1String("convert")) return bv::cli::CmdConvert(args);
  if (cmd == QLatin1String("rename")) return bv::cli::CmdRename(args);
  if (cmd == QLatin1String("options")) return bv::cli::CmdOptions(args);
  if (cmd == QLatin1String("settings")) return bv::cli::CmdSettings(args);
  return bv::cli::UsageError(QStringLiteral("unknown command '%1'").arg(cmd));
}
