/*
 * End-to-end tests of the convert command, run through test::RunCli with a list of arguments. Each
 * test builds images under a temporary photos folder, runs the command and reads its stdout
 * through Rows and Column: cell 0 is the row number, 1 the input path, 2 the output path and 3 the
 * outcome. The exit status is 0 for a clean run, 1 when a file fails and 2 for a usage error. The
 * tests also cover reports, modification times, --set and stored settings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/SettingsStore.h"
#include "engine/ConvertFile.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"

using namespace bv;

namespace {

// The parent folders are made first because SaveImage gets a path that may not exist yet. If the
// ASSERT fails, only this helper returns; the calling test goes on.
void SaveFixture(int w, int h, OutputFormat f, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  std::string err;
  ASSERT_TRUE(SaveImage(test::MakeGradient(w, h), f, path.toStdString(), &err)) << err;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that is missing or unreadable gives an empty array, so comparisons of file contents
  // fail rather than stop the test.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The per-file rows of the output: lines that start with a number and a tab.
QStringList Rows(const QString& out) {
  QStringList rows;
  for (const QString& line : out.split(QLatin1Char('\n')))
    if (!line.isEmpty() && line.at(0).isDigit() && line.contains(QLatin1Char('\t'))) rows << line;
  return rows;
}

// The cell `i` of each row.
QStringList Column(const QString& out, int i) {
  QStringList cells;
  // value(i) returns an empty string for a row with fewer cells, instead of indexing out of range.
  for (const QString& row : Rows(out)) cells << row.split(QLatin1Char('\t')).value(i);
  return cells;
}

class ConvertCli : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString src, out;

  // Neither folder is created here. SaveFixture makes the folders under src, and out is left to
  // the command.
  void SetUp() override {
    src = tmp.filePath("photos");
    out = tmp.filePath("out");
  }

  // photos/ trip/ day1/ a.jpg  b.png    trip/ c.jpg d.jpg     top.jpg
  void MakeTree() {
    SaveFixture(30, 20, OutputFormat::JPEG, src + "/trip/day1/a.jpg");
    SaveFixture(20, 30, OutputFormat::PNG, src + "/trip/day1/b.png");
    SaveFixture(16, 16, OutputFormat::JPEG, src + "/trip/c.jpg");
    // The tree test expects "OK" for this file, so the command must read it despite the mismatched
    // extension.
    SaveFixture(16, 8, OutputFormat::BMP, src + "/trip/d.jpg");  // a BMP under a .jpg name
    SaveFixture(12, 12, OutputFormat::JPEG, src + "/top.jpg");
  }

  int Run(QStringList args, QString* o = nullptr, QString* e = nullptr) {
    // Every call runs the convert subcommand, so Run({"--help"}) becomes "convert --help".
    args.prepend(QStringLiteral("convert"));
    return test::RunCli(args, o, e);
  }

  QStringList Relative(const QStringList& paths) const {
    QStringList r;
    // Paths are made relative to out, so the expected lists do not depend on where the temporary
    // folder lives.
    for (const QString& p : paths) r << QDir(out).relativeFilePath(p);
    return r;
  }
};

TEST_F(ConvertCli, UsageErrorsExitWithTwo) {
  MakeTree();
  const QString x = tmp.filePath("x");
  struct Case {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"-o", x}, "PATH"},
      {{src}, "Output folder is not specified."},
      {{"-o", x, "-f", "webp", src}, "webp"},
      {{"-o", x, "--start", "100001", src}, "--start"},
      {{"-o", x, "--start", "ten", src}, "--start"},
      {{"-o", x, "--ext-case", "title", src}, "--ext-case"},
      {{"-o", x, "--overwrite", "maybe", src}, "--overwrite"},
      {{"-o", x, "--sort", "colour", src}, "colour"},
      {{"-o", x, "--jobs", "0", src}, "--jobs"},
      {{"-o", x, "--report", "r.txt", src}, "r.txt"},
      {{"-o", x, "--report", tmp.filePath("nodir/r.csv"), src}, "its folder does not exist"},
      {{"-o", x, "--rename", "plain", src}, "At least one # or a * should be used"},
      {{"-o", x, "--bogus", src}, "--bogus"},
      {{"-o", x, "-f"}, "needs a value"},
      {{"-o", x, tmp.filePath("nothing-here")}, "Input List is empty."},
  };
  for (const auto& c : cases) {
    QString o, e;
    EXPECT_EQ(Run(c.args, &o, &e), 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(e.contains(QString::fromUtf8(c.message))) << e.toStdString();
    // All cases share x, so the first case that created the folder would also fail the check in
    // every later case.
    EXPECT_FALSE(QFileInfo::exists(x)) << "a usage error makes no output folder";
  }
  QString help;
  EXPECT_EQ(Run({"--help"}, &help), 0);
  EXPECT_TRUE(help.contains("--overwrite ask|yes|no"));
}

TEST_F(ConvertCli, FolderTreeWithAndWithoutStructure) {
  MakeTree();
  QString o, e;
  // Without --flat, the output mirrors the input folder's own name, photos, and its subfolders.
  // Files of a subfolder come before those of its parent: day1, then trip, then top.
  ASSERT_EQ(Run({"-o", out, "-f", "png", src}, &o, &e), 0) << e.toStdString();
  EXPECT_EQ(Relative(Column(o, 2)),
            (QStringList{"photos/trip/day1/a.png", "photos/trip/day1/b.png", "photos/trip/c.png",
                         "photos/trip/d.png", "photos/top.png"}));
  // Row numbers run 1 to 5 across all folders.
  EXPECT_EQ(Column(o, 0), (QStringList{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Column(o, 3), QStringList(5, "OK"));
  const Image a = [&] {
    Image i;
    LoadImage((out + "/photos/trip/day1/a.png").toStdString(), i);
    return i;
  }();
  EXPECT_EQ(a.params.fileType, FileType::PNG);
  EXPECT_EQ(a.width(), 30);
  EXPECT_TRUE(o.contains("5 of 5 files: 5 OK"));
  EXPECT_TRUE(o.contains("Old Size: "));
  EXPECT_TRUE(o.contains("Time Elapsed: "));

  QDir(out).removeRecursively();
  // With --flat, every output lands directly in out.
  ASSERT_EQ(Run({"-o", out, "-f", "gif", "--flat", src}, &o), 0);
  EXPECT_EQ(Relative(Column(o, 2)), (QStringList{"a.gif", "b.gif", "c.gif", "d.gif", "top.gif"}));
}

TEST_F(ConvertCli, NumberingPerFolderOrContinuous) {
  MakeTree();
  QString o;
  // With no -f every output is a .jpg, b.png included, and --ext-case upper turns it into .JPG.
  // Numbering restarts at 01 in each folder, and ## pads it to two digits.
  ASSERT_EQ(Run({"-o", out, "--rename", "Img##", "--ext-case", "upper", src}, &o), 0);
  EXPECT_EQ(Relative(Column(o, 2)),
            (QStringList{"photos/trip/day1/Img01.JPG", "photos/trip/day1/Img02.JPG",
                         "photos/trip/Img01.JPG", "photos/trip/Img02.JPG", "photos/Img01.JPG"}));
  QDir(out).removeRecursively();
  // With --continuous and --start 7, one counter runs across the folders: 07 to 11.
  ASSERT_EQ(Run({"-o", out, "--rename", "Img##", "--continuous", "--start", "7", src}, &o), 0);
  EXPECT_EQ(Relative(Column(o, 2)),
            (QStringList{"photos/trip/day1/Img07.jpg", "photos/trip/day1/Img08.jpg",
                         "photos/trip/Img09.jpg", "photos/trip/Img10.jpg", "photos/Img11.jpg"}));
}

TEST_F(ConvertCli, TwoJobsGiveTheRowsAndFilesOfOne) {
  MakeTree();
  // The eight extra inputs give two jobs work to split, for 5 + 8 + 1 = 14 rows.
  for (int i = 0; i < 8; ++i)
    SaveFixture(40 + i, 30, OutputFormat::JPEG, src + QStringLiteral("/trip/day1/p%1.jpg").arg(i));
  // Two inputs with one flat output name: the earlier one is written and the later one is
  // skipped, in both runs.
  SaveFixture(9, 9, OutputFormat::PNG, src + "/trip/top.png");
  auto run = [&](const char* jobs, QStringList& rows, std::map<QString, QByteArray>& files) {
    // Each run starts from an empty out, so the first run's files cannot make the second run skip
    // or replace anything.
    QDir(out).removeRecursively();
    QString o;
    ASSERT_EQ(
        Run({"-o", out, "-f", "png", "--flat", "--overwrite", "yes", "--jobs", jobs, src}, &o), 0);
    rows = Rows(o);
    for (const QFileInfo& f : QDir(out).entryInfoList(QDir::Files))
      files[f.fileName()] = ReadAll(f.filePath());
  };
  QStringList rows1, rows2;
  std::map<QString, QByteArray> files1, files2;
  run("1", rows1, files1);
  run("2", rows2, files2);
  EXPECT_EQ(rows1.size(), 14);
  // Equal rows mean the order and the outcomes do not depend on the job count.
  EXPECT_EQ(rows1, rows2);
  EXPECT_EQ(files1, files2);
  EXPECT_EQ(Column(rows1.join('\n'), 3).count("Skipped"), 1);
  // Even with --overwrite yes, an output from earlier in the same run is skipped, not replaced.
  EXPECT_EQ(Column(rows1.join('\n'), 3).count("Replaced"), 0);
}

TEST_F(ConvertCli, InPlaceJpegAndTheOverwritePolicy) {
  SaveFixture(33, 21, OutputFormat::JPEG, src + "/a.jpg");
  SaveFixture(10, 10, OutputFormat::PNG, src + "/b.png");
  QString o, e;
  // Without a terminal, "ask" skips existing outputs and says so.
  ASSERT_EQ(Run({"-o", src, "-f", "jpg", src + "/a.jpg"}, &o, &e), 0);
  EXPECT_EQ(Column(o, 3), QStringList{"Skipped"});
  EXPECT_TRUE(e.contains("1 existing output(s) skipped")) << e.toStdString();
  EXPECT_TRUE(e.contains("--overwrite yes")) << e.toStdString();
  ASSERT_EQ(Run({"-o", src, "-f", "jpg", "--overwrite", "no", src + "/a.jpg"}, &o, &e), 0);
  EXPECT_EQ(Column(o, 3), QStringList{"Skipped"});
  EXPECT_FALSE(e.contains("skipped")) << "asked for, so no hint";
  ASSERT_EQ(Run({"-o", src, "-f", "jpg", "--overwrite", "yes", src + "/a.jpg", src + "/b.png"}, &o),
            0);
  // a.jpg is replaced in place and keeps its 33 pixel width. b.png gains a new b.jpg beside it.
  EXPECT_EQ(Column(o, 3), (QStringList{"Replaced", "OK"}));
  Image a;
  ASSERT_TRUE(LoadImage((src + "/a.jpg").toStdString(), a));
  EXPECT_EQ(a.width(), 33);
  // Three files means no temporary files were left behind.
  EXPECT_EQ(QDir(src).entryList(QDir::Files).size(), 3) << "a.jpg, b.png, b.jpg and nothing else";
}

TEST_F(ConvertCli, FailuresGiveExitOneAndTheReportHoldsTheRows) {
  SaveFixture(100, 80, OutputFormat::BMP, src + "/a.bmp");
  QDir().mkpath(src);
  QFile junk(src + "/junk.png");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  QString o, e;
  const QString csv = tmp.filePath("r.csv"), json = tmp.filePath("r.json");
  // junk.png holds text, so its row reads "Unknown format" and the run exits with 1.
  EXPECT_EQ(Run({"-o", out, "-f", "png", "--report", csv, src}, &o, &e), 1);
  EXPECT_EQ(Column(o, 3), (QStringList{"OK", "Unknown format"}));
  const QString csvText = QString::fromUtf8(ReadAll(csv));
  EXPECT_TRUE(
      csvText.startsWith("No.,Input Filename,Output Filename,Information,Old Size,"
                         "New Size,Ratio(%),Save(KB)"));
  EXPECT_TRUE(csvText.contains(",Unknown format,"));
  // The CSV ends its lines with CRLF and closes with a Total row.
  EXPECT_TRUE(csvText.contains("\r\nTotal,2 files,"));

  QDir(out).removeRecursively();
  // --quiet empties stdout, but the report is still written.
  EXPECT_EQ(Run({"-o", out, "-f", "png", "--quiet", "--report", json, src}, &o), 1);
  EXPECT_TRUE(o.isEmpty());
  const QJsonObject root = QJsonDocument::fromJson(ReadAll(json)).object();
  const QJsonArray files = root["files"].toArray();
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(files[0].toObject()["information"].toString(), "OK");
  EXPECT_EQ(files[0].toObject()["oldBytes"].toInteger(), QFileInfo(src + "/a.bmp").size());
  // The sizes in the report are the real byte sizes of the input and output files on disk.
  EXPECT_EQ(files[0].toObject()["newBytes"].toInteger(), QFileInfo(out + "/photos/a.png").size());
  EXPECT_EQ(files[1].toObject()["information"].toString(), "Unknown format");
  EXPECT_EQ(root["totals"].toObject()["files"].toInt(), 2);
}

TEST_F(ConvertCli, OutputsKeepTheInputDateUnlessTold) {
  SaveFixture(8, 8, OutputFormat::PNG, src + "/d.png");
  ASSERT_TRUE(
      SetModificationTime(src + "/d.png", QDateTime::fromSecsSinceEpoch(1200000000, Qt::UTC)));
  ASSERT_EQ(Run({"-o", out, "-f", "bmp", src + "/d.png"}), 0);
  // By default the output takes the input's modification time.
  EXPECT_EQ(QFileInfo(out + "/d.bmp").lastModified().toSecsSinceEpoch(), 1200000000);
  ASSERT_EQ(Run({"-o", out, "-f", "tif", "--no-keep-date", src + "/d.png"}), 0);
  // With --no-keep-date, the output keeps the time it was written, which is later.
  EXPECT_GT(QFileInfo(out + "/d.tif").lastModified().toSecsSinceEpoch(), 1200000000);
}

TEST_F(ConvertCli, NameAlreadyInTheListIsReplaced) {
  SaveFixture(10, 10, OutputFormat::PNG, src + "/one/same.png");
  SaveFixture(12, 12, OutputFormat::PNG, src + "/two/same.png");
  QString o, e;
  ASSERT_EQ(Run({"-o", out, "-f", "bmp", src + "/one/same.png", src + "/two/same.png"}, &o, &e), 0);
  // The two inputs share a file name, so the second replaces the first in the list and only one
  // row remains.
  EXPECT_EQ(Column(o, 1), QStringList{src + "/two/same.png"});
  // Without a terminal the question is answered Yes, and the user sees that it was.
  EXPECT_TRUE(
      e.contains("\"same.png\" is already in the Input List, replace ? Yes (no terminal to ask)"))
      << e.toStdString();
}

TEST_F(ConvertCli, PathThatNamesNothingIsLeftOutWithAWarning) {
  SaveFixture(10, 10, OutputFormat::PNG, src + "/real.png");
  QString o, e;
  // A path that names nothing only gives a warning, so the run still exits with 0.
  ASSERT_EQ(Run({"-o", out, src + "/real.png", src + "/typo.png"}, &o, &e), 0);
  EXPECT_EQ(Column(o, 3), QStringList{"OK"});
  EXPECT_TRUE(e.contains(src + "/typo.png is not an existing file or folder")) << e.toStdString();
}

}  // namespace

namespace {

TEST_F(ConvertCli, SetReachesTheWriterAndABadSetIsAUsageError) {
  SaveFixture(64, 64, OutputFormat::PNG, src + "/q.png");
  // Without --set this is the default JPEG output, used for the size comparison at 363.
  ASSERT_EQ(Run({"-o", out + "/hi", src + "/q.png"}), 0);
  ASSERT_EQ(Run({"-o", out + "/lo", "--set", "JPEGQuality=10", src + "/q.png"}), 0);
  const QByteArray lo = ReadAll(out + "/lo/q.jpg");
  EXPECT_LT(lo.size(), ReadAll(out + "/hi/q.jpg").size());
  // EstimateJpegQuality reads the quality back from the file, which must be within 1 of 10.
  EXPECT_NEAR(EstimateJpegQuality(reinterpret_cast<const std::uint8_t*>(lo.constData()),
                                  std::size_t(lo.size())),
              10, 1);
  QString e;
  // An unknown property name is a usage error, so the exit status is 2.
  EXPECT_EQ(Run({"-o", out, "--set", "NoSuchProperty=1", src + "/q.png"}, nullptr, &e), 2);
  EXPECT_TRUE(e.contains("NoSuchProperty")) << e.toStdString();
}

}  // namespace

TEST_F(ConvertCli, StoredOutputFolderThatNoLongerExistsIsNotRecreated) {
  MakeTree();
  // The stored output folder does not exist yet. StorePageRecords puts it into the program
  // settings, which are written to s.db and passed with --settings and no -o.
  TResizerSettings page;
  page.OutputFolder = out;
  TProgramSettings program;
  StorePageRecords(page, program);
  const QString db = tmp.filePath("s.db");
  ASSERT_TRUE(WriteProgramSettingsFile(db, program));
  QString e;
  EXPECT_EQ(Run({"--settings", db, src}, nullptr, &e), 2);
  EXPECT_TRUE(e.contains("Output folder is not specified.")) << e.toStdString();
  // The command neither uses nor creates a stored folder that is gone.
  EXPECT_FALSE(QFileInfo::exists(out));
  // While it exists it is used.
  ASSERT_TRUE(QDir().mkpath(out));
  EXPECT_EQ(Run({"--settings", db, src}, nullptr, &e), 0) << e.toStdString();
  EXPECT_TRUE(QFileInfo::exists(out + "/photos/top.jpg"));
}
