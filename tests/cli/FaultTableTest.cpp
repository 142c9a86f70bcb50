// Faults a user's disk, files and system can throw at a conversion run, one row each, run as a
// user would: brisvane-cli in its own process. Each row's comment names the rule it pins. Where
// the test runs as root it mounts a small tmpfs for a real full disk and drops to an unprivileged
// user where permissions matter; elsewhere an injected write failure stands in for the disk.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "imaging/AtomicWrite.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"

using namespace bv;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr uid_t kNobody = 65534;

bool IsRoot() {
  return ::geteuid() == 0;
}

void SaveJpeg(const QString& path, int w, int h) {
  QDir().mkpath(path.left(path.lastIndexOf('/')));
  std::string err;
  ASSERT_TRUE(SaveImage(test::MakeGradient(w, h), OutputFormat::JPEG, NativePath(path), &err))
      << err;
}

// The decoded size of a file, or 0 x 0 when it is not a whole image.
QSize Decoded(const QString& path) {
  Image img;
  return LoadImage(NativePath(path), img) ? QSize(img.width(), img.height()) : QSize();
}

QStringList TemporaryFilesUnder(const QString& dir) {
  QStringList found;
  QDirIterator it(dir, {QStringLiteral(".brisvane-*.tmp")}, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
}

// Gives everyone access below `dir`, so that an unprivileged child can work there.
void OpenUp(const QString& dir) {
  ::chmod(NativePath(dir).c_str(), 0777);
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) ::chmod(NativePath(it.next()).c_str(), 0777);
}

struct Ctx {
  QString root, in, out;
  QStringList args;                               // after "convert"
  QStringList env;                                // NAME=VALUE added to the child's environment
  bool unprivileged = false;                      // as root: run the child as nobody
  std::vector<std::pair<QString, mode_t>> modes;  // permissions set just before the run
  QByteArray kept;                                // what a file held before the run
  rlim_t fileSizeLimit = 0;                       // RLIMIT_FSIZE of the child, 0 for none
  rlim_t addressLimit = 0;                        // RLIMIT_AS of the child, 0 for none
  int code = -1;
  QString stdOut, stdErr;
  QString mounted;  // a tmpfs mounted for the case

  // The outcome column of the rows on stdout.
  QStringList Words() const {
    QStringList w;
    for (const QString& line : stdOut.split('\n'))
      if (!line.isEmpty() && line.at(0).isDigit() && line.contains('\t'))
        w << line.split('\t').value(3);
    return w;
  }

  QProcess* Start(const QStringList& cliArgs) {
    auto* p = new QProcess;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p->setProcessEnvironment(e);
    const bool drop = unprivileged && IsRoot();
    const rlim_t fsize = fileSizeLimit, as = addressLimit;
    p->setChildProcessModifier([drop, fsize, as] {
      if (fsize) {
        const rlimit l{fsize, fsize};
        ::setrlimit(RLIMIT_FSIZE, &l);
      }
      if (as) {
        const rlimit l{as, as};
        ::setrlimit(RLIMIT_AS, &l);
      }
      if (drop && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
    });
    QStringList all = cliArgs;
    all.prepend(QStringLiteral("convert"));
    p->start(QStringLiteral(BRISVANE_CLI), all);
    p->waitForStarted();
    return p;
  }

  void Run() {
    if (unprivileged && IsRoot()) OpenUp(root);
    for (const auto& [path, mode] : modes) ::chmod(NativePath(path).c_str(), mode);
    std::unique_ptr<QProcess> p(Start(args));
    p->waitForFinished(120000);
    stdOut = QString::fromUtf8(p->readAllStandardOutput());
    stdErr = QString::fromUtf8(p->readAllStandardError());
    code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  }
};

// Mounts a tmpfs of `kb` kilobytes at dir when the test may; false otherwise.
bool MountSmallDisk(Ctx& c, const QString& dir, int kb) {
  if (!IsRoot()) return false;
  QDir().mkpath(dir);
  const std::string opts = "size=" + std::to_string(kb) + "k";
  if (::mount("tmpfs", NativePath(dir).c_str(), "tmpfs", 0, opts.c_str()) != 0) return false;
  c.mounted = dir;
  return true;
}

// Fills a file system to the last byte.
void FillDisk(const QString& dir) {
  QFile f(dir + "/filler");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray block(4096, '\0');
  while (f.write(block) == block.size() && f.flush()) {
  }
  // The last partial block.
  for (int i = 0; i < 4096 && f.write("x", 1) == 1 && f.flush(); ++i) {
  }
}

struct FaultCase {
  const char* name;
  std::function<void(Ctx&)> arrange;  // makes the files and the fault, sets the arguments
  int exitCode;
  QStringList words;                 // the outcome column, row by row
  QString stderrHas;                 // a fragment stderr must hold ("" for none)
  std::function<void(Ctx&)> verify;  // what must hold on disk afterwards
  std::function<void(Ctx&)> act = [](Ctx& c) { c.Run(); };
};

class FaultTable : public ::testing::Test {};

TEST_F(FaultTable, EveryFaultEndsWithTheRightRowAndNothingLost) {
  static const QByteArray kTinyGif(
      "GIF89a\x20\x4E\x20\x4E\x80\0\0"  // a 20000 x 20000 screen
      "\0\0\0\xFF\xFF\xFF"              // two colours
      ",\0\0\0\0\x01\0\x01\0\0"         // one 1 x 1 frame
      "\x02\x02\x44\x01\0;",
      35);

  const FaultCase cases[] = {
      // Full disk: an in-place conversion whose write fails keeps the original byte for byte,
      // the row is "Failed" with the system's reason, and no temporary file is left.
      {"full disk keeps the original",
       [](Ctx& c) {
         const QString disk = c.root + "/disk";
         const bool real = MountSmallDisk(c, disk, 1024);
         if (!real) QDir().mkpath(disk);
         SaveJpeg(disk + "/small.jpg", 120, 80);
         if (real)
           FillDisk(disk);
         else
           c.env << QStringLiteral("BRISVANE_TEST_WRITE_FAULT=write:%1").arg(ENOSPC);
         c.kept = test::ReadBytes(disk + "/small.jpg");
         c.args = {"-o", disk, "-f", "jpg", "--flat", "--overwrite", "yes", disk + "/small.jpg"};
       },
       1,
       {"Failed"},
       "No space left on device",
       [](Ctx& c) {
         const QString disk = c.root + "/disk";
         EXPECT_EQ(test::ReadBytes(disk + "/small.jpg"), c.kept);
         EXPECT_TRUE(TemporaryFilesUnder(disk).isEmpty());
       }},
      // Full disk for the other files the program writes: the report, an options file and a
      // settings file each fail with the reason and leave the earlier file as it was.
      {"full disk keeps the report, options and settings files",
       [](Ctx& c) {
         SaveJpeg(c.in + "/a.jpg", 20, 20);
         for (const char* f : {"/r.csv", "/o.ccf", "/s.db"}) test::WriteBytes(c.root + f, "old");
         c.env << QStringLiteral("BRISVANE_TEST_WRITE_FAULT=sync:%1").arg(ENOSPC);
         c.args = {"-o", c.out, "--report", c.root + "/r.csv", c.in};
       },
       1,
       {"Failed"},
       "cannot write the report",
       [](Ctx& c) {
         for (const QStringList& cmd :
              {QStringList{"options", "defaults", "-o", c.root + "/o.ccf"},
               QStringList{"settings", "defaults", "-o", c.root + "/s.db"}}) {
           QProcess p;
           QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
           e.insert("BRISVANE_TEST_WRITE_FAULT", c.env.first().section('=', 1));
           p.setProcessEnvironment(e);
           p.start(QStringLiteral(BRISVANE_CLI), cmd);
           p.waitForFinished();
           EXPECT_EQ(p.exitCode(), 1) << cmd.join(' ').toStdString();
           EXPECT_TRUE(p.readAllStandardError().contains("No space left on device"));
         }
         for (const char* f : {"/r.csv", "/o.ccf", "/s.db"})
           EXPECT_EQ(test::ReadBytes(c.root + f), "old") << f;
         EXPECT_TRUE(TemporaryFilesUnder(c.root).isEmpty());
       }},
      // In-place name clash: a.jpg would become a.png, another input of the same run; it is
      // skipped naming a.png, which is converted from its own picture. Two inputs with one
      // flat output: the second is skipped naming the first, and the output counts once.
      {"no output replaces another input or an earlier output",
       [](Ctx& c) {
         SaveJpeg(c.in + "/a.jpg", 30, 20);
         std::string err;
         ASSERT_TRUE(SaveImage(test::MakeGradient(7, 5), OutputFormat::PNG,
                               NativePath(c.in + "/a.png"), &err));
         SaveJpeg(c.in + "/d1/x.jpg", 11, 11);
         SaveJpeg(c.in + "/d2/x.jpg", 12, 12);
         c.args = {"-o", c.in, "-f", "png", "--flat", "--overwrite", "yes", c.in};
       },
       0,
       {"OK", "Skipped", "Skipped", "Replaced"},
       "an input of this run",
       [](Ctx& c) {
         EXPECT_EQ(Decoded(c.in + "/a.png"), QSize(7, 5));  // still its own picture
         EXPECT_EQ(Decoded(c.in + "/x.png"), QSize(11, 11));
         EXPECT_TRUE(c.stdErr.contains("d1/x.jpg earlier in this run")) << c.stdErr.toStdString();
         EXPECT_TRUE(c.stdErr.contains(c.in + "/a.png, an input")) << c.stdErr.toStdString();
         EXPECT_TRUE(c.stdOut.contains("4 of 4 files: 2 Skipped, 1 Replaced, 1 OK"))
             << c.stdOut.toStdString();
       }},
      // Odd names: a name that is not UTF-8 is converted like any other, from a folder or as
      // an argument, and shown escaped; a newline in a name cannot split its row.
      {"names that are not UTF-8 or hold control characters",
       [](Ctx& c) {
         SaveJpeg(PathFromNative(NativePath(c.in) + "/caf\xE9.jpg"), 16, 16);
         SaveJpeg(c.in + "/new\nline.jpg", 16, 16);
         SaveJpeg(PathFromNative(NativePath(c.root) + "/arg\xFF.jpg"), 8, 8);
       },
       0,
       {"OK", "OK", "OK"},
       "",
       [](Ctx& c) {
         EXPECT_EQ(Decoded(PathFromNative(NativePath(c.out) + "/caf\xE9.png")), QSize(16, 16));
         EXPECT_EQ(Decoded(PathFromNative(NativePath(c.out) + "/arg\xFF.png")), QSize(8, 8));
         EXPECT_EQ(Decoded(c.out + "/new\nline.png"), QSize(16, 16));
         EXPECT_TRUE(c.stdOut.contains("caf\\xE9.jpg")) << c.stdOut.toStdString();
         EXPECT_TRUE(c.stdOut.contains("arg\\xFF.png")) << c.stdOut.toStdString();
         EXPECT_TRUE(c.stdOut.contains("new\\nline.png")) << c.stdOut.toStdString();
       },
       [](Ctx& c) {
         // The argument's byte goes through a shell, as a user's would; Qt would re-encode it.
         QProcess p;
         QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
         e.insert("BV", QStringLiteral(BRISVANE_CLI));
         e.insert("ROOT", c.root);
         p.setProcessEnvironment(e);
         p.start("/bin/sh", {"-c",
                             "exec \"$BV\" convert -o \"$ROOT/out\" -f png --flat \"$ROOT/in\" "
                             "\"$ROOT/$(printf 'arg\\377.jpg')\""});
         p.waitForFinished(120000);
         c.stdOut = QString::fromUtf8(p.readAllStandardOutput());
         c.stdErr = QString::fromUtf8(p.readAllStandardError());
         c.code = p.exitCode();
       }},
      // A mirrored sub-folder that cannot be made: each file below it is "Failed" with the
      // reason, the others go on, and the exit status says the run was not clean.
      {"uncreatable sub-folder",
       [](Ctx& c) {
         SaveJpeg(c.in + "/trip/sub/a.jpg", 10, 10);
         SaveJpeg(c.in + "/trip/sub/b.jpg", 10, 10);
         SaveJpeg(c.in + "/trip/c.jpg", 10, 10);
         QDir().mkpath(c.out + "/trip");
         test::WriteBytes(c.out + "/trip/sub", "a file in the way");
         c.args = {"-o", c.out, "-f", "png", c.in + "/trip"};
       },
       1,
       {"Failed", "Failed", "OK"},
       "Not a directory",
       [](Ctx& c) { EXPECT_EQ(Decoded(c.out + "/trip/c.png"), QSize(10, 10)); }},
      // A file-size limit fails the one output that passes it ("File too large"); the run,
      // its later files and its totals go on.
      {"file-size limit",
       [](Ctx& c) {
         SaveJpeg(c.in + "/big.jpg", 1200, 1000);  // 3.6 MB as BMP
         SaveJpeg(c.in + "/small.jpg", 40, 30);
         c.fileSizeLimit = 3000000;
         c.args = {"-o", c.out, "-f", "bmp", "--jobs", "1", c.in};
       },
       1,
       {"Failed", "OK"},
       "File too large",
       [](Ctx& c) {
         EXPECT_EQ(Decoded(c.out + "/in/small.bmp"), QSize(40, 30));
         EXPECT_FALSE(QFile::exists(c.out + "/in/big.bmp"));
         EXPECT_TRUE(c.stdOut.contains("2 of 2 files")) << c.stdOut.toStdString();
         EXPECT_TRUE(TemporaryFilesUnder(c.out).isEmpty());
       }},
      // An unreadable input says why where its row is seen.
      {"unreadable input",
       [](Ctx& c) {
         SaveJpeg(c.in + "/locked.jpg", 10, 10);
         c.unprivileged = true;
         c.modes = {{c.in + "/locked.jpg", 0}};
         c.args = {"-o", c.out, "-f", "png", c.in + "/locked.jpg"};
       },
       1,
       {"Unknown format"},
       "Permission denied",
       [](Ctx&) {}},
      // A hostile GIF (35 bytes, a 20000 x 20000 screen around one pixel) costs next to
      // nothing, also two at once on two workers under an address-space limit.
      {"hostile GIF",
       [](Ctx& c) {
         QDir().mkpath(c.in);
         test::WriteBytes(c.in + "/g1.gif", kTinyGif);
         test::WriteBytes(c.in + "/g2.gif", kTinyGif);
         if (!kSanitized) c.addressLimit = rlim_t(1) << 30;
         c.args = {"-o", c.out, "-f", "png", "--flat", "--jobs", "2", c.in};
       },
       0,
       {"OK", "OK"},
       "",
       [](Ctx& c) { EXPECT_EQ(Decoded(c.out + "/g2.png"), QSize(1, 1)); }},
      // A read-only output folder: each file "Failed" with the reason, earlier outputs intact.
      {"read-only output folder",
       [](Ctx& c) {
         SaveJpeg(c.in + "/a.jpg", 10, 10);
         SaveJpeg(c.in + "/b.jpg", 10, 10);
         QDir().mkpath(c.out);
         test::WriteBytes(c.out + "/a.png", "earlier");
         c.unprivileged = true;
         c.modes = {{c.out, 0555}};
         c.args = {"-o", c.out, "-f", "png", "--flat", "--overwrite", "yes", c.in};
       },
       1,
       {"Failed", "Failed"},
       "Permission denied",
       [](Ctx& c) {
         ::chmod(NativePath(c.out).c_str(), 0755);
         EXPECT_EQ(test::ReadBytes(c.out + "/a.png"), "earlier");
         EXPECT_TRUE(TemporaryFilesUnder(c.out).isEmpty());
       }},
      // An input deleted while the run goes on ends with a row of its own; the others convert.
      {"input deleted mid-run",
       [](Ctx& c) {
         for (int i = 0; i < 4; ++i) SaveJpeg(c.in + QStringLiteral("/p%1.jpg").arg(i), 1500, 1200);
         SaveJpeg(c.in + "/zz.jpg", 10, 10);
         c.args = {"-o", c.out, "-f", "png", "--flat", "--jobs", "1", c.in};
       },
       1,
       {"OK", "OK", "OK", "OK", "*"},
       "",
       [](Ctx& c) {
         const QString last = c.Words().value(4);
         EXPECT_TRUE(last == "Not Exist" || last == "Unknown format") << last.toStdString();
         EXPECT_FALSE(QFile::exists(c.out + "/zz.png"));
       },
       [](Ctx& c) {
         std::unique_ptr<QProcess> p(c.Start(c.args));
         // Deleted once the first file is done, well before its own turn.
         while (!p->canReadLine() && p->state() == QProcess::Running) p->waitForReadyRead(100);
         QFile::remove(c.in + "/zz.jpg");
         p->waitForFinished(120000);
         c.stdOut = QString::fromUtf8(p->readAllStandardOutput());
         c.stdErr = QString::fromUtf8(p->readAllStandardError());
         c.code = p->exitCode();
       }},
      // Killed mid-run while converting in place: every original is still a whole picture
      // (old or new, never cut short), and a rerun completes.
      {"kill mid-run and a rerun",
       [](Ctx& c) {
         for (int i = 0; i < 6; ++i) SaveJpeg(c.in + QStringLiteral("/p%1.jpg").arg(i), 1500, 1200);
         c.args = {"-o", c.in, "-f", "jpg", "--flat", "--overwrite", "yes", "--jobs", "2", c.in};
       },
       0,
       {"Replaced", "Replaced", "Replaced", "Replaced", "Replaced", "Replaced"},
       "",
       [](Ctx& c) {
         for (int i = 0; i < 6; ++i)
           EXPECT_EQ(Decoded(c.in + QStringLiteral("/p%1.jpg").arg(i)), QSize(1500, 1200)) << i;
       },
       [](Ctx& c) {
         std::unique_ptr<QProcess> p(c.Start(c.args));
         while (!p->canReadLine() && p->state() == QProcess::Running) p->waitForReadyRead(50);
         p->kill();
         p->waitForFinished();
         for (int i = 0; i < 6; ++i)
           EXPECT_EQ(Decoded(c.in + QStringLiteral("/p%1.jpg").arg(i)), QSize(1500, 1200)) << i;
         c.Run();
       }},
      // Two runs into one folder at once: each output is written whole by one of them.
      {"two concurrent runs into one folder",
       [](Ctx& c) {
         for (int i = 0; i < 6; ++i) SaveJpeg(c.in + QStringLiteral("/p%1.jpg").arg(i), 600, 400);
         c.args = {"-o", c.out, "-f", "png", "--flat", "--overwrite", "yes", c.in};
       },
       0,
       {"*", "*", "*", "*", "*", "*"},
       "",
       [](Ctx& c) {
         for (int i = 0; i < 6; ++i)
           EXPECT_EQ(Decoded(c.out + QStringLiteral("/p%1.png").arg(i)), QSize(600, 400)) << i;
         EXPECT_TRUE(TemporaryFilesUnder(c.out).isEmpty());
       },
       [](Ctx& c) {
         std::unique_ptr<QProcess> other(c.Start(c.args));
         c.Run();
         other->waitForFinished(120000);
         EXPECT_EQ(other->exitCode(), 0);
       }},
  };

  for (const FaultCase& k : cases) {
    SCOPED_TRACE(k.name);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    Ctx c;
    c.root = tmp.path();
    c.in = c.root + "/in";
    c.out = c.root + "/out";
    k.arrange(c);
    k.act(c);
    EXPECT_EQ(c.code, k.exitCode) << c.stdErr.toStdString();
    const QStringList words = c.Words();
    ASSERT_EQ(words.size(), k.words.size()) << c.stdOut.toStdString();
    for (qsizetype i = 0; i < words.size(); ++i) {
      if (k.words[i] != "*") {
        EXPECT_EQ(words[i].toStdString(), k.words[i].toStdString()) << i;
      }
    }
    if (!k.stderrHas.isEmpty()) {
      EXPECT_TRUE(c.stdErr.contains(k.stderrHas)) << c.stdErr.toStdString();
    }
    k.verify(c);
    if (!c.mounted.isEmpty()) ::umount2(NativePath(c.mounted).c_str(), MNT_DETACH);
    // Names that are not UTF-8 are beyond QTemporaryDir's clean-up.
    std::error_code ec;
    std::filesystem::remove_all(FsPath(c.root), ec);
  }
}

}  // namespace
