/*
 * Tests the rename subcommand on a small tree: a dry run, a confirmed run with an undo log
 * followed by its undo, a refused pattern, escaped odd names and usage errors. Rows picks the
 * per-file lines out of standard output and strips the root, so rows compare as relative paths.
 * The fixture's Files lists what is on disk, sorted, so each test can prove that a run changed
 * only the files it reported, or nothing at all.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"

using namespace bv;

namespace {

// The per-file rows of the output: lines that start with a number and a tab.
QStringList Rows(const QString& out, const QString& root) {
  QStringList rows;
  for (QString line : out.split(QLatin1Char('\n'))) {
    // Only lines that start with a digit and hold a tab are rows, so summary and message lines
    // drop out. The empty check runs first, so at(0) is never read on an empty line.
    if (line.isEmpty() || !line.at(0).isDigit() || !line.contains(QLatin1Char('\t'))) continue;
    // Because line is a copy, replace can edit it in place; a row about root/a.jpg then reads
    // a.jpg.
    rows << line.replace(root + "/", QString());
  }
  return rows;
}

class RenameCli : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString root;

  // photos/ a.jpg  c.jpg  F/ f1.jpg f2.jpg
  void SetUp() override {
    root = tmp.filePath("photos");
    // Each file holds its own relative name as content, so after a rename the bytes show which
    // input a file came from.
    for (const char* f : {"a.jpg", "c.jpg", "F/f1.jpg", "F/f2.jpg"}) {
      QDir().mkpath(QFileInfo(root + "/" + f).absolutePath());
      test::WriteBytes(root + "/" + f, QByteArray(f));
    }
  }

  QStringList Files() const {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    // Sorting removes any dependence on the iterator's order.
    files.sort();
    return files;
  }

  // Folder F sits between the two files, so its files take row numbers 2 and 3.
  QStringList List() const { return {root + "/a.jpg", root + "/F", root + "/c.jpg"}; }
};

TEST_F(RenameCli, DryRunThenRenameWithAnUndoLogThenUndo) {
  // Numbering restarts at each folder: c.jpg follows folder F, so it counts from 01 again,
  // collides with a.jpg's new Image01.jpg and is skipped.
  const QStringList planned = {"1\ta.jpg\tImage01.jpg\tOK", "2\tF/f1.jpg\tF/Image01.jpg\tOK",
                               "3\tF/f2.jpg\tF/Image02.jpg\tOK",
                               "4\tc.jpg\tImage01.jpg\tExist,skip"};
  QString out, err;
  ASSERT_EQ(
      test::RunCli(QStringList{"rename", "--pattern", "Image##", "--dry-run"} + List(), &out, &err),
      0)
      << err.toStdString();
  EXPECT_EQ(Rows(out, root), planned);
  EXPECT_TRUE(
      out.contains("Dry run, nothing renamed: Number of Files Renamed: 3  Number of "
                   "Files Failed: 0  Number of Files Skipped: 1"));
  EXPECT_EQ(Files(), (QStringList{"F/f1.jpg", "F/f2.jpg", "a.jpg", "c.jpg"}));

  // Nobody at a terminal to ask: the run refuses and names the way out.
  EXPECT_EQ(test::RunCli(QStringList{"rename", "--pattern", "Image##"} + List(), &out, &err), 2);
  // With no --yes and nobody to answer, the run exits 2 and prints the confirmation question.
  EXPECT_TRUE(err.contains("Are you sure you want to rename the files in the Input List ?"));
  EXPECT_TRUE(err.contains("--yes"));
  EXPECT_EQ(Files(), (QStringList{"F/f1.jpg", "F/f2.jpg", "a.jpg", "c.jpg"}));

  const QString log = tmp.filePath("undo.json");
  ASSERT_EQ(
      test::RunCli(QStringList{"rename", "-p", "Image##", "--yes", "--undo-log", log} + List(),
                   &out, &err),
      0)
      << err.toStdString();
  EXPECT_EQ(Rows(out, root), planned);
  EXPECT_EQ(Files(), (QStringList{"F/Image01.jpg", "F/Image02.jpg", "Image01.jpg", "c.jpg"}));
  // The content proves that Image01.jpg is the renamed a.jpg, not c.jpg.
  EXPECT_EQ(test::ReadBytes(root + "/Image01.jpg"), QByteArray("a.jpg"));

  ASSERT_EQ(test::RunCli({"rename", "--undo", log, "--yes"}, &out, &err), 0) << err.toStdString();
  // Undo walks the log backwards, so F/Image02.jpg goes back before F/Image01.jpg.
  EXPECT_EQ(Rows(out, root),
            (QStringList{"1\tF/Image02.jpg\tF/f2.jpg\tOK", "2\tF/Image01.jpg\tF/f1.jpg\tOK",
                         "3\tImage01.jpg\ta.jpg\tOK"}));
  EXPECT_EQ(Files(), (QStringList{"F/f1.jpg", "F/f2.jpg", "a.jpg", "c.jpg"}));
  EXPECT_FALSE(QFileInfo::exists(log));  // every name is back
}

TEST_F(RenameCli, AFailedFileSaysWhyAndSetsTheExitStatus) {
  QString out, err;
  // A "/" in the pattern would move files to another folder: refused, the rest go on.
  EXPECT_EQ(
      test::RunCli({"rename", "-p", "F/*", "--yes", root + "/a.jpg", root + "/c.jpg"}, &out, &err),
      1);
  // The target cell still shows the refused path, and both files keep their names.
  EXPECT_EQ(Rows(out, root),
            (QStringList{"1\ta.jpg\tF/a.jpg\tFailed", "2\tc.jpg\tF/c.jpg\tFailed"}));
  EXPECT_TRUE(err.contains("would move the file to another folder")) << err.toStdString();
  EXPECT_EQ(Files(), (QStringList{"F/f1.jpg", "F/f2.jpg", "a.jpg", "c.jpg"}));
}

TEST_F(RenameCli, OddNamesAreEscapedSoThatEachRowKeepsItsFourCells) {
  const QString odd = tmp.filePath("odd");
  QDir().mkpath(odd);
  // The name holds a real tab and newline; rows print them as \t and \n so that splitting on tab
  // gives four cells.
  test::WriteBytes(odd + "/tab\there\nnew.jpg", "x");
  QString out, err;
  ASSERT_EQ(test::RunCli({"rename", "-p", "*_#", "--dry-run", odd}, &out, &err), 0)
      << err.toStdString();
  const QStringList rows = Rows(out, odd);
  ASSERT_EQ(rows.size(), 1);
  // The * keeps the stem and # adds the number, so new_1.jpg ends the new name.
  EXPECT_EQ(rows[0].split('\t'),
            (QStringList{"1", "tab\\there\\nnew.jpg", "tab\\there\\nnew_1.jpg", "OK"}));
}

TEST_F(RenameCli, UsageErrors) {
  QTemporaryDir empty;
  struct Case {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"rename", "-p", "$Y-$M-$D", "--yes", root}, "At least one # or a * should be used"},
      {{"rename", "-p", "x#", "--yes", empty.path()}, "Input List is empty."},
      {{"rename", "--yes", root}, "needs --pattern"},
      {{"rename", "-p", "x#", "--ext-case", "title", root}, "nochange, lower, upper"},
      {{"rename", "-p", "x#", "--dry-run", "--undo-log", tmp.filePath("u.json"), root},
       "writes no --undo-log"},
      {{"rename", "--undo", tmp.filePath("missing.json")}, "cannot read the undo log"},
      {{"rename", "--undo", tmp.filePath("u.json"), root}, "takes no PATH"},
  };
  // Every case must exit 2 and name its problem on standard error.
  for (const Case& c : cases) {
    QString err;
    EXPECT_EQ(test::RunCli(c.args, nullptr, &err), 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
  }
  // No usage error may rename a file, even with --yes given.
  EXPECT_EQ(Files(), (QStringList{"F/f1.jpg", "F/f2.jpg", "a.jpg", "c.jpg"}));
}

}  // namespace
