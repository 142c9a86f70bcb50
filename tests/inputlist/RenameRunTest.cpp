/*
 * Tests RenameRun, which walks an input list, renames each file on disk by the pattern and reports
 * one RenameRow per file to an IRenameObserver. It also tests the undo built on it: the JSON undo
 * log written during a run, ReadUndoLog, RenameUndo and UpdateUndoLog. The Rows observer records
 * the rows and can cancel the run part-way. The fixture's Write stores each file's first name as
 * its content, so Disk() shows which file ended up under which name. The tests check that a dry
 * run predicts the real run, that no move overwrites an existing file, that undo refuses files
 * changed since the run, and that a name that is not valid text survives byte for byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "InputListFixtures.h"
#include "imaging/NativePath.h"
#include "inputlist/InputList.h"
#include "inputlist/RenameRun.h"

namespace bv {
namespace {

using test::WriteFile;

// Collects the rows and can cancel the run after a number of them.
class Rows : public IRenameObserver {
 public:
  // Cancel is called from inside the callback, so the run stops at its next file. A cancelAfter of
  // 0 never cancels.
  void RowFinished(const RenameRow& row) override {
    rows.push_back(row);
    if (cancelAfter > 0 && int(rows.size()) >= cancelAfter && run != nullptr) run->Cancel();
  }
  // "No. source-name -> target-name outcome", names relative to `root`.
  QStringList Lines(const QString& root) const {
    QStringList out;
    for (const RenameRow& r : rows) {
      // Outcomes print through RenameOutcomeText as "OK", "Exist,skip" or "Failed".
      out << QStringLiteral("%1 %2 -> %3 %4")
                 .arg(r.number)
                 .arg(QDir(root).relativeFilePath(r.source), QDir(root).relativeFilePath(r.target),
                      RenameOutcomeText(r.outcome));
    }
    return out;
  }
  std::vector<RenameRow> rows;
  // Cancel once this many rows have arrived; 0 means never.
  int cancelAfter = 0;
  // Set after the run is built, because RenameRun takes the observer in its constructor.
  RenameRun* run = nullptr;
};

class RenameRunTest : public ::testing::Test {
 protected:
  QString Path(const QString& rel) const { return dir_.filePath(rel); }
  // Every file below the folder with its content, "name:content", in name order.
  QStringList Disk() const {
    QStringList files;
    // Hidden files are included and subfolders searched. Folders themselves are not listed, so
    // empty ones never show.
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      QFile f(p);
      f.open(QIODevice::ReadOnly);
      files << QDir(dir_.path()).relativeFilePath(p) + ":" + QString::fromUtf8(f.readAll());
    }
    // QStringList::sort compares with case kept, so upper-case names such as "F/..." and
    // "Image..." come before lower-case ones.
    files.sort();
    return files;
  }
  QString Write(const QString& rel) {
    // Creates any missing parent folders first.
    QDir().mkpath(QFileInfo(Path(rel)).absolutePath());
    QFile f(Path(rel));
    f.open(QIODevice::WriteOnly);
    f.write(QFileInfo(rel).fileName().toUtf8());  // each file holds its first name
    return Path(rel);
  }
  QTemporaryDir dir_;
};

// With reset numbering the count restarts inside F and again after it, so c.jpg also wants
// Image01.jpg, which a.jpg has taken, and is skipped. Continuous numbering gives 1 to 4 with no
// clash.
TEST_F(RenameRunTest, NumberingRestartsAfterAFolderNodeAndTheClashIsSkipped) {
  // Top-level a.jpg, folder node F, then c.jpg from a.jpg's folder; pattern Image##.
  struct Case {
    bool continuous;
    QStringList rows;
    QStringList disk;
  } cases[] = {
      {false,
       {"1 a.jpg -> Image01.jpg OK", "2 F/f1.jpg -> F/Image01.jpg OK",
        "3 F/f2.jpg -> F/Image02.jpg OK", "4 c.jpg -> Image01.jpg Exist,skip"},
       {"F/Image01.jpg:f1.jpg", "F/Image02.jpg:f2.jpg", "Image01.jpg:a.jpg", "c.jpg:c.jpg"}},
      {true,
       {"1 a.jpg -> Image01.jpg OK", "2 F/f1.jpg -> F/Image02.jpg OK",
        "3 F/f2.jpg -> F/Image03.jpg OK", "4 c.jpg -> Image04.jpg OK"},
       {"F/Image02.jpg:f1.jpg", "F/Image03.jpg:f2.jpg", "Image01.jpg:a.jpg", "Image04.jpg:c.jpg"}},
  };
  for (const Case& c : cases) {
    // Start each case from an empty folder.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    Write("a.jpg");
    Write("c.jpg");
    Write("F/f1.jpg");
    Write("F/f2.jpg");
    TInputList list;
    ASSERT_TRUE(list.AddPathsToInputList({Path("a.jpg"), Path("F"), Path("c.jpg")}));

    // A dry run foresees exactly what the run does, and touches nothing.
    const QStringList before = Disk();
    RenameConfig config;
    config.pattern = "Image##";
    config.continuousNumbering = c.continuous;
    // The dry run reports the clash for c.jpg even though it never creates Image01.jpg, so it must
    // keep track of the names it would have used.
    config.dryRun = true;
    Rows planned;
    RenameRun(config, &planned).RenameInputList(list.topLevel());
    EXPECT_EQ(planned.Lines(dir_.path()), c.rows);
    EXPECT_EQ(Disk(), before);

    config.dryRun = false;
    Rows done;
    RenameRun run(config, &done);
    run.RenameInputList(list.topLevel());
    EXPECT_EQ(done.Lines(dir_.path()), c.rows) << c.continuous;
    EXPECT_EQ(Disk(), c.disk) << c.continuous;
    // Every file is either renamed or skipped; none fails here.
    EXPECT_EQ(run.counts().renamed + run.counts().skipped, 4);
    EXPECT_EQ(run.renamed().size(), std::size_t(run.counts().renamed));
  }
}

// Each case ends one file by one rule. The folder "sub" and a folder named "taken.jpg" are
// prepared for the cases that must fail.
TEST_F(RenameRunTest, EachFileEndsByItsOwnRuleAndTheRunGoesOn) {
  struct Case {
    const char* what;
    const char* file;
    const char* pattern;
    ExtCase extCase;
    const char* outcome;  // "" for no row
    const char* after;    // the file's name afterwards
  } cases[] = {
      {"same name", "a.jpg", "*", ExtCase::NoChange, "Exist,skip", "a.jpg"},
      // On this case-sensitive file system only the extension's case differs: a rename.
      {"case only", "B.JPG", "*", ExtCase::Lower, "OK", "B.jpg"},
      {"upper", "c.jpeg", "*_x", ExtCase::Upper, "OK", "c_x.JPEG"},
      {"no extension", "d", "D#", ExtCase::Upper, "OK", "D1"},
      {"a folder has the name", "e.jpg", "taken", ExtCase::NoChange, "Failed", "e.jpg"},
      {"separator", "f.jpg", "sub/*", ExtCase::NoChange, "Failed", "f.jpg"},
      {"name too long", "g.jpg", "", ExtCase::NoChange, "Failed", "g.jpg"},
  };
  for (const Case& c : cases) {
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(Path("sub"));
    // A folder holding the target name gives Failed, not the skip that a file with that name
    // gives.
    QDir().mkpath(Path("taken.jpg"));
    const QString source = Write(c.file);
    TInputList list;
    ASSERT_TRUE(list.AddPathsToInputList({source}));
    RenameConfig config;
    // An empty pattern marks the long-name case: 300 "n" plus the base name is longer than a file
    // name can be.
    config.pattern = *c.pattern != 0 ? QString(c.pattern) : QString(300, 'n') + "*";
    config.extCase = c.extCase;
    Rows rows;
    RenameRun(config, &rows).RenameInputList(list.topLevel());
    ASSERT_EQ(rows.rows.size(), 1u) << c.what;
    EXPECT_EQ(RenameOutcomeText(rows.rows[0].outcome), c.outcome) << c.what;
    EXPECT_TRUE(QFileInfo(Path(c.after)).isFile()) << c.what;
    // A reason is given exactly when the outcome is Failed.
    EXPECT_EQ(rows.rows[0].reason.isEmpty(), rows.rows[0].outcome != RenameOutcome::Failed)
        << c.what << ": " << rows.rows[0].reason.toStdString();
  }
  // Nothing was moved into the other folder.
  EXPECT_TRUE(QDir(Path("sub")).isEmpty());
}

// 2.jpg is deleted after the list was built. The run writes no row for it but still uses number 2,
// so 3.jpg becomes n3.jpg. Row numbers count the rows, not the files.
TEST_F(RenameRunTest, AVanishedFileGivesNoRowButUsesItsNumberAndCancelStopsAtTheNextFile) {
  for (const char* f : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}) Write(f);
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({dir_.path()}));
  QFile::remove(Path("2.jpg"));

  RenameConfig config;
  config.pattern = "n#";
  Rows rows;
  RenameRun run(config, &rows);
  rows.run = &run;
  // Cancel after the second row, which leaves 4.jpg and 5.jpg untouched.
  rows.cancelAfter = 2;
  run.RenameInputList(list.topLevel());
  EXPECT_EQ(rows.Lines(dir_.path()), (QStringList{"1 1.jpg -> n1.jpg OK", "2 3.jpg -> n3.jpg OK"}));
  EXPECT_TRUE(run.Cancelled());
  EXPECT_EQ(Disk(), (QStringList{"4.jpg:4.jpg", "5.jpg:5.jpg", "n1.jpg:1.jpg", "n3.jpg:3.jpg"}));
}

TEST_F(RenameRunTest, NoWayOfRenamingEverReplacesAFileThatHasTheName) {
  using Mover = MoveResult (*)(const QString&, const QString&, QString*);
  const std::pair<const char*, Mover> movers[] = {
      {"no-replace rename", &RenameNoReplace},
      {"link and unlink", &detail::RenameByLink},
      {"reserved name", &detail::RenameByReservation},
  };
  // Each mover must refuse an existing target, move to a free name, and fail with a reason when
  // the source is missing, without changing the disk when it does not move.
  for (const auto& [what, move] : movers) {
    QDir(dir_.path()).removeRecursively();
    Write("from.jpg");
    Write("to.jpg");
    QString reason;
    // The file that appeared at the new name after the existence test is left alone.
    EXPECT_EQ(move(Path("from.jpg"), Path("to.jpg"), &reason), MoveResult::TargetExists) << what;
    EXPECT_EQ(Disk(), (QStringList{"from.jpg:from.jpg", "to.jpg:to.jpg"})) << what;
    EXPECT_EQ(move(Path("from.jpg"), Path("new.jpg"), &reason), MoveResult::Moved) << what;
    EXPECT_EQ(Disk(), (QStringList{"new.jpg:from.jpg", "to.jpg:to.jpg"})) << what;
    EXPECT_EQ(move(Path("gone.jpg"), Path("other.jpg"), &reason), MoveResult::Failed) << what;
    EXPECT_FALSE(reason.isEmpty()) << what;
    EXPECT_EQ(Disk(), (QStringList{"new.jpg:from.jpg", "to.jpg:to.jpg"})) << what;
  }
}

// b.jpg would become Pic2.jpg, which exists, so the log holds only the four real renames. The undo
// goes through the log from its last entry to its first: Pic5, Pic4, Pic3, Pic1.
TEST_F(RenameRunTest, UndoRestoresEveryNameAndRefusesFilesChangedSinceWithoutTouchingTheRest) {
  for (const char* f : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "Pic2.jpg"}) Write(f);
  QTemporaryDir logs;
  const QString log = logs.filePath("undo.json");
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList(
      {Path("a.jpg"), Path("b.jpg"), Path("c.jpg"), Path("d.jpg"), Path("e.jpg")}));
  RenameConfig config;
  config.pattern = "Pic#";
  config.undoLogPath = log;
  Rows rows;
  RenameRun run(config, &rows);
  run.RenameInputList(list.topLevel());
  // b.jpg would become Pic2.jpg, which exists: skipped; the others renamed.
  EXPECT_EQ(
      rows.Lines(dir_.path()),
      (QStringList{"1 a.jpg -> Pic1.jpg OK", "2 b.jpg -> Pic2.jpg Exist,skip",
                   "3 c.jpg -> Pic3.jpg OK", "4 d.jpg -> Pic4.jpg OK", "5 e.jpg -> Pic5.jpg OK"}));
  std::vector<RenamedFile> logged;
  ASSERT_TRUE(ReadUndoLog(log, logged));
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0].from, Path("a.jpg"));
  EXPECT_EQ(logged[0].to, Path("Pic1.jpg"));

  // Undo of the untouched run restores every renamed name; the skipped files stay as they are.
  {
    const QStringList after = Disk();
    // With the third argument true, undo counts all four renames yet leaves the disk as it was.
    RenameUndo dry(logged, nullptr, true);
    dry.Run();
    EXPECT_EQ(dry.counts().renamed, 4);
    EXPECT_EQ(Disk(), after);
  }

  // Since the run: Pic3 changed, Pic4 was moved away, a new a.jpg took Pic1's old name.
  {
    QFile f(Path("Pic3.jpg"));
    f.open(QIODevice::Append);
    f.write("more");
  }
  // Moving Pic4.jpg away makes its undo fail, and appending to Pic3.jpg (above) makes its undo
  // fail too; the log keeps each file's size and modification time.
  QFile::rename(Path("Pic4.jpg"), Path("moved.jpg"));
  // A new a.jpg blocks the old name, so Pic1.jpg is skipped.
  Write("a.jpg");
  Rows undone;
  RenameUndo undo(logged, &undone);
  undo.Run();
  const QStringList lines = undone.Lines(dir_.path());
  EXPECT_EQ(lines, (QStringList{"1 Pic5.jpg -> e.jpg OK", "2 Pic4.jpg -> d.jpg Failed",
                                "3 Pic3.jpg -> c.jpg Failed", "4 Pic1.jpg -> a.jpg Exist,skip"}));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(undone.rows[i].reason.isEmpty());
  EXPECT_EQ(Disk(), (QStringList{"Pic1.jpg:a.jpg", "Pic2.jpg:Pic2.jpg", "Pic3.jpg:c.jpgmore",
                                 "a.jpg:a.jpg", "b.jpg:b.jpg", "e.jpg:e.jpg", "moved.jpg:d.jpg"}));

  // The log keeps what was not restored; once everything is back it goes away.
  ASSERT_TRUE(UpdateUndoLog(log, undo.remaining()));
  ASSERT_TRUE(ReadUndoLog(log, logged));
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].to, Path("Pic1.jpg"));
  QFile::remove(Path("a.jpg"));
  QFile::rename(Path("moved.jpg"), Path("Pic4.jpg"));
  // logged[0] and logged[2] are Pic1 and Pic4, now free to go back. The changed Pic3 is left out.
  RenameUndo again(std::vector<RenamedFile>{logged[0], logged[2]});
  again.Run();
  EXPECT_EQ(again.counts().renamed, 2);
  // Writing an empty list removes the log file.
  ASSERT_TRUE(UpdateUndoLog(log, {}));
  EXPECT_FALSE(QFileInfo::exists(log));
  EXPECT_TRUE(QFileInfo(Path("a.jpg")).isFile());
  EXPECT_TRUE(QFileInfo(Path("d.jpg")).isFile());
}

// The file is created with fopen so its name stays raw bytes rather than text. The rename and its
// undo must keep those bytes exactly, which access() on the byte paths confirms.
TEST_F(RenameRunTest, ANameThatIsNotValidTextIsRenamedAndGivenBackByteForByte) {
  // NativePath gives the folder as a byte string for the C calls.
  const std::string folder = NativePath(dir_.path());
  std::FILE* f = std::fopen((folder + "/\xff\xfe.jpg").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({dir_.path()}));
  ASSERT_EQ(list.fileCount(), 1);

  QTemporaryDir logs;
  RenameConfig config;
  config.pattern = "*_x";
  config.undoLogPath = logs.filePath("undo.json");
  Rows rows;
  RenameRun(config, &rows).RenameInputList(list.topLevel());
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].outcome, RenameOutcome::OK) << rows.rows[0].reason.toStdString();
  // access returns 0 when the path exists.
  EXPECT_EQ(::access((folder + "/\xff\xfe_x.jpg").c_str(), F_OK), 0);

  std::vector<RenamedFile> logged;
  ASSERT_TRUE(ReadUndoLog(config.undoLogPath, logged));
  RenameUndo undo(logged);
  undo.Run();
  EXPECT_EQ(undo.counts().renamed, 1);
  EXPECT_EQ(::access((folder + "/\xff\xfe.jpg").c_str(), F_OK), 0);
}

// A name with a newline, quotes, a backslash, a tab and non-ASCII characters must come back from
// the log unchanged, together with its size and millisecond time.
TEST_F(RenameRunTest, UndoLogKeepsAnyNameAndRefusesWhatIsNotALog) {
  const QString odd = QStringLiteral("/p/new\nline \"q\" \\ tab\t") + QChar(0xDC80) + "é.jpg";
  const std::vector<RenamedFile> files{{"/p/a.jpg", odd, 12, 1700000000123}};
  const QString log = Path("undo.json");
  ASSERT_TRUE(WriteUndoLog(log, files));
  std::vector<RenamedFile> back;
  ASSERT_TRUE(ReadUndoLog(log, back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].to, odd);
  EXPECT_EQ(back[0].size, 12);
  EXPECT_EQ(back[0].modifiedMs, 1700000000123);

  // Three bad inputs: plain text, an object without the key the third carries, and one whose "old"
  // entry is a bare name. Each must be refused with an error text.
  for (const QByteArray& bad :
       {QByteArray("not json"), QByteArray("{\"files\":[]}"),
        QByteArray(
            "{\"brisvane-rename-undo\":1,\"files\":[{\"old\":\"a.jpg\",\"new\":\"/b\"}]}")}) {
    test::WriteFile(log);
    QFile f(log);
    // WriteOnly truncates, so the file holds only the bad bytes.
    f.open(QIODevice::WriteOnly);
    f.write(bad);
    f.close();
    QString error;
    EXPECT_FALSE(ReadUndoLog(log, back, &error)) << bad.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
}  // namespace bv
