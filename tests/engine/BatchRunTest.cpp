#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "CameraRawFixture.h"
#include "TestSupport.h"
#include "engine/BatchRun.h"
#include "imaging/ImageIO.h"
#include "inputlist/InputList.h"

using namespace bv;

namespace {

// Records what the run shows and answers the overwrite question from a script.
class Recorder : public IRunObserver {
 public:
  std::vector<OverwriteAnswer> answers;  // consumed in order; Yes when exhausted
  std::vector<QString> events;
  std::vector<FileResult> rows;
  std::vector<QString> questions;
  std::vector<QString> errors;
  std::function<void(const FileResult&)> onFinished;

  void RowStarted(int number, const QString& input, const QString& output) override {
    events.push_back(QStringLiteral("start %1 %2 %3").arg(number).arg(input, output));
  }
  void RowFinished(const FileResult& r) override {
    events.push_back(QStringLiteral("finish %1 %2").arg(r.number).arg(OutcomeText(r.outcome)));
    rows.push_back(r);
    if (onFinished) onFinished(r);
  }
  OverwriteAnswer AskOverwrite(const QString&, const QString& question) override {
    questions.push_back(question);
    events.push_back(QStringLiteral("ask ") + question);
    if (answers.empty()) return OverwriteAnswer::Yes;
    const OverwriteAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void ShowError(const QString& message) override {
    errors.push_back(message);
    events.push_back(QStringLiteral("error ") + message);
  }

  std::vector<QString> Words() const {
    std::vector<QString> w;
    for (const auto& r : rows) w.push_back(OutcomeText(r.outcome));
    return w;
  }
  std::vector<QString> Outputs(const QString& root) const {
    std::vector<QString> o;
    for (const auto& r : rows) o.push_back(QDir(root).relativeFilePath(r.output));
    return o;
  }
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(text);
}

// Stands in for the image conversion: "BAD..." is no image, "FAIL..." cannot be written, and
// anything else is "converted" by prefixing it. A small, input-dependent pause shuffles the
// order in which parallel workers finish.
ConvertResult FakeConvert(Image&, const QString& input, const QString& output,
                          const ConvertSettings&) {
  ConvertResult r;
  const QByteArray content = ReadAll(input);
  std::this_thread::sleep_for(std::chrono::milliseconds(qHash(input) % 7));
  if (content.startsWith("BAD")) return r;
  if (content.startsWith("FAIL")) {
    r.status = ConvertStatus::Failed;
    return r;
  }
  const QByteArray out = "converted:" + content;
  r.status = WriteFileAtomically(output.toStdString(),
                                 reinterpret_cast<const std::uint8_t*>(out.constData()),
                                 std::size_t(out.size()))
                 ? ConvertStatus::Written
                 : ConvertStatus::Failed;
  return r;
}

class BatchRunTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString src, out;
  TInputList list;

  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    src = tmp.filePath(QStringLiteral("src"));
    out = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
  }

  // A/ B/ b1.jpg  C/ c1.jpg  a1.jpg  a2.jpg   plus a top-level file x.jpg after A.
  void MakeTree() {
    WriteText(src + "/A/B/b1.jpg", "b1");
    WriteText(src + "/A/C/c1.jpg", "c1");
    WriteText(src + "/A/a1.jpg", "a1");
    WriteText(src + "/A/a2.jpg", "a2");
    WriteText(src + "/x.jpg", "x");
    list.AddPathsToInputList({src + "/A", src + "/x.jpg"});
  }

  RunConfig Config() const {
    RunConfig c;
    c.page.OutputFolder = out;
    c.page.OutputFormat = 3;  // PNG
    c.jobs = 1;
    return c;
  }

  void Run(const RunConfig& c, Recorder& rec) {
    BatchRun run(c, rec, FakeConvert);
    run.ConvertInputList(list.topLevel());
  }
};

TEST_F(BatchRunTest, FolderStructureOnMirrorsTheTreeAndOffFlattensIt) {
  MakeTree();
  RunConfig c = Config();
  Recorder on;
  Run(c, on);
  EXPECT_EQ(on.Outputs(out),
            (std::vector<QString>{"A/B/b1.png", "A/C/c1.png", "A/a1.png", "A/a2.png", "x.png"}));
  EXPECT_EQ(ReadAll(out + "/A/B/b1.png"), "converted:b1");
  EXPECT_EQ(on.Words(), std::vector<QString>(5, "OK"));

  QDir(out).removeRecursively();
  QDir().mkpath(out);
  c.page.UsefolderStructure = false;
  Recorder off;
  Run(c, off);
  EXPECT_EQ(off.Outputs(out),
            (std::vector<QString>{"b1.png", "c1.png", "a1.png", "a2.png", "x.png"}));
  EXPECT_FALSE(QFileInfo::exists(out + "/A"));
}

TEST_F(BatchRunTest, SequenceNumbersAndTheirResets) {
  MakeTree();
  struct Case {
    bool structure, continuous;
    int start;
    int extCase;
    std::vector<QString> want;
  } cases[] = {
      // Each folder numbers from the start; a1 follows sub-folder C, so it restarts too, and
      // the top-level x.jpg follows folder A.
      {true,
       false,
       1,
       0,
       {"A/B/Image001.png", "A/C/Image001.png", "A/Image001.png", "A/Image002.png",
        "Image001.png"}},
      {true,
       true,
       1,
       0,
       {"A/B/Image001.png", "A/C/Image002.png", "A/Image003.png", "A/Image004.png",
        "Image005.png"}},
      // Flat output numbers continuously whatever the box says.
      {false,
       false,
       0,
       1,
       {"Image000.PNG", "Image001.PNG", "Image002.PNG", "Image003.PNG", "Image004.PNG"}},
  };
  for (const auto& k : cases) {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    RunConfig c = Config();
    c.page.UseRename = true;
    c.page.RenameFormatString = QStringLiteral("Image###");
    c.page.UsefolderStructure = k.structure;
    c.continuousNumbering = k.continuous;
    c.startNumber = k.start;
    c.page.CaseNo = k.extCase;
    Recorder rec;
    Run(c, rec);
    EXPECT_EQ(rec.Outputs(out), k.want) << k.structure << k.continuous;
    for (const auto& o : k.want) EXPECT_TRUE(QFileInfo::exists(out + "/" + o)) << o.toStdString();
  }
}

TEST_F(BatchRunTest, ExtensionIsLowerCaseWithoutRename) {
  WriteText(src + "/photo.JPEG", "p");
  list.AddPathsToInputList({src + "/photo.JPEG"});
  RunConfig c = Config();
  c.page.CaseNo = 1;  // applies only when renaming
  Recorder rec;
  Run(c, rec);
  EXPECT_EQ(rec.Outputs(out), std::vector<QString>{"photo.png"});
}

TEST_F(BatchRunTest, OutputFolderWithTrailingSeparatorGivesTheSamePaths) {
  WriteText(src + "/a.jpg", "a");
  list.AddPathsToInputList({src + "/a.jpg"});
  RunConfig c = Config();
  c.page.OutputFolder = out + "/";
  Recorder rec;
  Run(c, rec);
  ASSERT_EQ(rec.rows.size(), 1u);
  EXPECT_EQ(rec.rows[0].output, out + "/a.png");
}

TEST_F(BatchRunTest, OverwritePolicy) {
  using A = OverwriteAnswer;
  struct Case {
    const char* name;
    bool ask;
    std::vector<A> answers;
    std::vector<QString> words;
    int questions;
  } cases[] = {
      {"No, Yes, Yes", true, {A::No, A::Yes, A::Yes}, {"Skipped", "Replaced", "Replaced", "OK"}, 3},
      {"No to All", true, {A::NoToAll}, {"Skipped", "Skipped", "Skipped", "OK"}, 1},
      {"Yes to All", true, {A::YesToAll}, {"Replaced", "Replaced", "Replaced", "OK"}, 1},
      {"Yes then Cancel", true, {A::Yes, A::Cancel}, {"Replaced", "Canceled"}, 2},
      {"not asked", false, {}, {"Replaced", "Replaced", "Replaced", "OK"}, 0},
  };
  for (const auto& k : cases) {
    QDir(src).removeRecursively();
    QDir(out).removeRecursively();
    list.Clear();
    for (const char* n : {"f1", "f2", "f3", "f4"}) WriteText(src + "/" + n + ".jpg", n);
    for (const char* n : {"f1", "f2", "f3"}) WriteText(out + "/" + n + ".png", "old");
    list.AddPathsToInputList({src + "/f1.jpg", src + "/f2.jpg", src + "/f3.jpg", src + "/f4.jpg"});
    RunConfig c = Config();
    c.page.AskBeforeOverwrite = k.ask;
    c.jobs = 2;
    Recorder rec;
    rec.answers = k.answers;
    BatchRun run(c, rec, FakeConvert);
    run.ConvertInputList(list.topLevel());
    EXPECT_EQ(rec.Words(), k.words) << k.name;
    EXPECT_EQ(int(rec.questions.size()), k.questions) << k.name;
    if (!rec.questions.empty()) {
      EXPECT_EQ(rec.questions[0], "\"" + out + "/f1.png\" alreay exists , overwrite?");
    }
    // A skipped output keeps its content.
    EXPECT_EQ(ReadAll(out + "/f1.png"), k.words[0] == "Skipped" ? "old" : "converted:f1") << k.name;
    EXPECT_EQ(run.Cancelled(), k.words.back() == "Canceled") << k.name;
    EXPECT_EQ(QFileInfo::exists(out + "/f4.png"), !run.Cancelled()) << k.name;
  }
}

TEST_F(BatchRunTest, NoToAllLastsOneRunOnly) {
  WriteText(src + "/f1.jpg", "f1");
  WriteText(out + "/f1.png", "old");
  list.AddPathsToInputList({src + "/f1.jpg"});
  RunConfig c = Config();
  Recorder first;
  first.answers = {OverwriteAnswer::NoToAll};
  Run(c, first);
  Recorder second;
  second.answers = {OverwriteAnswer::No};
  Run(c, second);
  EXPECT_EQ(second.questions.size(), 1u);  // a new run asks again
}

TEST_F(BatchRunTest, ANewRunOfTheSameObjectStartsUncancelled) {
  WriteText(src + "/f1.jpg", "f1");
  WriteText(src + "/f2.jpg", "f2");
  WriteText(out + "/f1.png", "old");
  list.AddPathsToInputList({src + "/f1.jpg", src + "/f2.jpg"});
  Recorder rec;
  rec.answers = {OverwriteAnswer::Cancel};
  BatchRun run(Config(), rec, FakeConvert);
  run.ConvertInputList(list.topLevel());
  EXPECT_TRUE(run.Cancelled());
  EXPECT_EQ(rec.Words(), std::vector<QString>{"Canceled"});

  rec.rows.clear();
  rec.answers = {OverwriteAnswer::Yes};
  run.ConvertInputList(list.topLevel());
  EXPECT_FALSE(run.Cancelled());
  EXPECT_EQ(rec.Words(), (std::vector<QString>{"Replaced", "OK"}));
  EXPECT_EQ(run.Statistics().finished(), 2);

  // The same through Start(), twice on one object.
  for (int i = 0; i < 2; ++i) {
    rec.rows.clear();
    rec.answers = {OverwriteAnswer::Yes, OverwriteAnswer::Yes};
    run.Start(list.topLevel());
    run.Wait();
    EXPECT_EQ(rec.Words(), (std::vector<QString>{"Replaced", "Replaced"})) << i;
  }
}

TEST_F(BatchRunTest, OutcomesSizesAndTheErrorBox) {
  WriteText(src + "/gone.jpg", "gone");
  WriteText(src + "/junk.jpg", "BAD");
  WriteText(src + "/nowrite.jpg", "FAIL");
  WriteText(src + "/good.jpg", QByteArray(3000, 'g'));
  list.AddPathsToInputList(
      {src + "/gone.jpg", src + "/junk.jpg", src + "/nowrite.jpg", src + "/good.jpg"});
  QFile::remove(src + "/gone.jpg");
  Recorder rec;
  BatchRun run(Config(), rec, FakeConvert);
  run.ConvertInputList(list.topLevel());
  EXPECT_EQ(rec.Words(), (std::vector<QString>{"Not Exist", "Unknown format", "Failed", "OK"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.rows[i].oldSize, 0);
    EXPECT_EQ(rec.rows[i].newSize, 0);
  }
  EXPECT_EQ(rec.rows[3].oldSize, 3000);
  EXPECT_EQ(rec.rows[3].newSize, 3010);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0],
            "Failed to convert: \n\n" + src + "/nowrite.jpg -> " + out + "/nowrite.png\n");
  // The error box follows the "Failed" row.
  const auto failed = std::find(rec.events.begin(), rec.events.end(), "finish 3 Failed");
  ASSERT_NE(failed, rec.events.end());
  EXPECT_TRUE((failed + 1)->startsWith("error "));
  EXPECT_EQ(run.Statistics().finished(), 4);
  EXPECT_EQ(run.Statistics().expected(), 4);  // the gauge's maximum: the files of the list
  EXPECT_EQ(run.Statistics().totalOld(), 3000);
  EXPECT_FALSE(run.AllSucceeded());
}

TEST_F(BatchRunTest, RowsStartAndFinishInWalkOrder) {
  for (int i = 0; i < 6; ++i) WriteText(src + QStringLiteral("/f%1.jpg").arg(i), "x");
  list.AddPathsToInputList({src});
  RunConfig c = Config();
  c.jobs = 3;
  Recorder rec;
  Run(c, rec);
  ASSERT_EQ(rec.events.size(), 12u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(rec.events[2 * i].startsWith(QStringLiteral("start %1 ").arg(i + 1)));
    EXPECT_EQ(rec.events[2 * i + 1], QStringLiteral("finish %1 OK").arg(i + 1));
  }
}

// Parallel conversion gives the rows and files of a one-at-a-time run, also when files touch:
// two inputs flattened onto one output, and an output that is another input of the run.
TEST_F(BatchRunTest, ParallelRunMatchesSequentialRun) {
  auto prepare = [&] {
    QDir(src).removeRecursively();
    QDir(out).removeRecursively();
    list.Clear();
    for (int i = 0; i < 12; ++i)
      WriteText(src + QStringLiteral("/D%1/p%2.jpg").arg(i % 3).arg(i), QByteArray::number(i));
    WriteText(src + "/D0/same.jpg", "s0");
    WriteText(src + "/D2/same.jpg", "s2");
    WriteText(src + "/D1/BAD.jpg", "BAD");
    // z.jpg would become z.png in place, which is the later z.png node's input.
    WriteText(out + "/z.jpg", "z");
    WriteText(out + "/z.png", "stale");
    list.AddPathsToInputList(
        {src + "/D0", src + "/D1", src + "/D2", out + "/z.jpg", out + "/z.png"});
  };
  auto runWith = [&](int jobs, std::vector<QString>& rows, std::map<QString, QByteArray>& files) {
    prepare();
    RunConfig c = Config();
    c.page.UsefolderStructure = false;
    c.page.AskBeforeOverwrite = false;
    c.jobs = jobs;
    Recorder rec;
    Run(c, rec);
    for (const auto& r : rec.rows)
      rows.push_back(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(r.number)
                         .arg(r.input, r.output, OutcomeText(r.outcome))
                         .arg(r.newSize));
    for (const QFileInfo& f : QDir(out).entryInfoList(QDir::Files))
      files[f.fileName()] = ReadAll(f.filePath());
  };
  std::vector<QString> rows1, rows4;
  std::map<QString, QByteArray> files1, files4;
  runWith(1, rows1, files1);
  runWith(4, rows4, files4);
  EXPECT_EQ(rows1, rows4);
  EXPECT_EQ(files1, files4);
  EXPECT_EQ(files1["same.png"], "converted:s0");
  EXPECT_EQ(files1["z.png"], "converted:stale");
}

TEST_F(BatchRunTest, CancelStopsRowsBeforeTheNextFile) {
  for (int i = 0; i < 8; ++i) WriteText(src + QStringLiteral("/f%1.jpg").arg(i), "x");
  list.AddPathsToInputList({src});
  RunConfig c = Config();
  c.jobs = 2;
  Recorder rec;
  BatchRun run(c, rec, FakeConvert);
  rec.onFinished = [&](const FileResult& r) {
    if (r.number == 2) run.Cancel();
  };
  run.Start(list.topLevel());
  run.Wait();
  EXPECT_TRUE(run.Cancelled());
  EXPECT_FALSE(run.AllSucceeded());
  // Only files already admitted (running on the two workers or waiting for them) may follow,
  // and every written file has its row.
  EXPECT_GE(rec.rows.size(), 2u);
  EXPECT_LE(rec.rows.size(), 6u);
  std::vector<QString> written;
  for (const auto& r : rec.rows) written.push_back(QFileInfo(r.output).fileName());
  QStringList files = QDir(out + "/src").entryList(QDir::Files);
  EXPECT_EQ(std::size_t(files.size()), written.size());
  for (const QString& f : files)
    EXPECT_NE(std::find(written.begin(), written.end(), f), written.end()) << f.toStdString();
}

// A mirrored folder that cannot be made (a file in the way, or a path too long for the file
// system) gives each file below it a "Failed" row with the reason; the rest of the run goes on.
TEST_F(BatchRunTest, FolderThatCannotBeCreatedFailsEachFileBelowIt) {
  const QString longName(200, QLatin1Char('L'));
  WriteText(src + "/A/a.jpg", "a");
  WriteText(src + "/A/Sub/s.jpg", "s");
  WriteText(src + "/" + longName + "/l.jpg", "l");
  WriteText(src + "/C/c.jpg", "c");
  list.AddPathsToInputList({src + "/A", src + "/" + longName, src + "/C"});
  // An output folder so deep that a 200-character folder below it passes the path limit.
  QString deep = out;
  while (deep.size() + 151 < 3950) deep += "/" + QString(150, QLatin1Char('d'));
  ASSERT_TRUE(QDir().mkpath(deep));
  WriteText(deep + "/A", "a file where the folder should go");
  RunConfig c = Config();
  c.page.OutputFolder = deep;
  Recorder rec;
  BatchRun run(c, rec, FakeConvert);
  run.ConvertInputList(list.topLevel());
  EXPECT_EQ(rec.Words(), (std::vector<QString>{"Failed", "Failed", "Failed", "OK"}));
  ASSERT_EQ(rec.rows.size(), 4u);
  for (int i : {0, 1}) EXPECT_TRUE(rec.rows[i].message.contains("Not a directory")) << i;
  EXPECT_TRUE(rec.rows[2].message.contains("File name too long"))
      << rec.rows[2].message.toStdString();
  EXPECT_EQ(rec.rows[0].output.toStdString(), (deep + "/A/Sub/s.png").toStdString());
  EXPECT_EQ(rec.errors.size(), 3u);  // each "Failed" row has its error box
  EXPECT_FALSE(run.AllSucceeded());
  EXPECT_EQ(ReadAll(deep + "/C/c.png"), "converted:c");
}

// Files enter the pool against one memory budget for the run: files that would not fit
// together are converted one after the other, small ones side by side, and a file larger than
// the whole budget still runs, alone.
TEST_F(BatchRunTest, MemoryBudgetKeepsHugeFilesApart) {
  for (int i = 0; i < 6; ++i) WriteText(src + QStringLiteral("/f%1.jpg").arg(i), "x");
  list.AddPathsToInputList({src});
  struct Case {
    std::int64_t cost;
    int maxTogether;  // at most
    int minTogether;  // at least, with four workers and slow conversions
  } cases[] = {{700, 1, 1}, {1500, 1, 1}, {100, 4, 2}};
  for (const Case& k : cases) {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    std::atomic<int> running{0}, most{0};
    auto slow = [&](Image& work, const QString& in, const QString& o, const ConvertSettings& s) {
      const int now = ++running;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      --running;
      return FakeConvert(work, in, o, s);
    };
    RunConfig c = Config();
    c.jobs = 4;
    c.memoryLimit = 1000;
    Recorder rec;
    BatchRun run(c, rec, slow, [&](const QString&) { return k.cost; });
    run.ConvertInputList(list.topLevel());
    EXPECT_EQ(rec.Words(), std::vector<QString>(6, "OK")) << k.cost;
    EXPECT_LE(most.load(), k.maxTogether) << k.cost;
    EXPECT_GE(most.load(), k.minTogether) << k.cost;
  }
  // The real reckoning comes from the header: a 300 x 200 picture costs at least its pixels.
  std::string err;
  ASSERT_TRUE(SaveImage(test::MakeGradient(300, 200), OutputFormat::PNG,
                        (src + "/p.png").toStdString(), &err));
  EXPECT_GE(EstimateConversionMemory(src + "/p.png"), 300 * 200 * 4);
  // A camera raw file also counts the library's demosaicing buffers (sensor data and four
  // 16-bit channels), beyond what a picture of its size takes.
  test::WriteBytes(src + "/r.dng", test::MakeDngBytes({.width = 300, .height = 200}));
  EXPECT_GE(EstimateConversionMemory(src + "/r.dng"), 300 * 200 * (8 + 10));
  EXPECT_GT(DefaultMemoryBudget(), 0);
}

TEST(KeepDate, TimeIsKeptAtTwoSecondResolution) {
  QTemporaryDir tmp;
  const QString a = tmp.filePath("a"), b = tmp.filePath("b");
  WriteText(a, "a");
  WriteText(b, "b");
  const QDateTime odd = QDateTime::fromSecsSinceEpoch(1100000001, Qt::UTC);
  ASSERT_TRUE(SetModificationTime(a, odd));
  const auto kept = ReadKeptModificationTime(a);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->toSecsSinceEpoch(), 1100000000);
  ASSERT_TRUE(SetModificationTime(b, *kept));
  EXPECT_EQ(QFileInfo(b).lastModified().toSecsSinceEpoch(), 1100000000);
  EXPECT_FALSE(ReadKeptModificationTime(tmp.filePath("missing")).has_value());
}

}  // namespace
