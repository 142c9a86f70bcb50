#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "InputListFixtures.h"
#include "inputlist/InputList.h"
#include "inputlist/InputListWalk.h"

namespace bv {
namespace {

using test::WriteFile;

// Records the walk as lines: "+A" entering a folder, "-A" leaving it, "A/x.jpg=2" a file with
// the number it was given.
class Recorder : public IInputListVisitor {
 public:
  explicit Recorder(int stopAfterFiles = -1) : stopAfter_(stopAfterFiles) {}
  bool Cancelled() override { return stopAfter_ >= 0 && files_ >= stopAfter_; }
  void EnterFolder(const TInputNode&, const QString& rel) override { lines << "+" + rel; }
  void LeaveFolder(const TInputNode&, const QString& rel) override { lines << "-" + rel; }
  void VisitFile(const TInputNode& file, const QString& rel, int& sequence) override {
    ++sequence;
    ++files_;
    const QString where = rel.isEmpty() ? QString() : rel + "/";
    lines << where + file.data.displayName + "=" + QString::number(sequence);
  }
  QStringList lines;

 private:
  int stopAfter_;
  int files_ = 0;
};

class InputListWalkTest : public ::testing::Test {
 protected:
  // Top level: a.jpg, folder F1 (sub-folder G with g.jpg, then 1.jpg, 2.jpg), c.jpg, folder
  // F2 (x.jpg, y.jpg), then the empty folder E.
  void SetUp() override {
    const QString root = dir_.path();
    WriteFile(root + "/a.jpg");
    WriteFile(root + "/c.jpg");
    WriteFile(root + "/F1/G/g.jpg");
    WriteFile(root + "/F1/1.jpg");
    WriteFile(root + "/F1/2.jpg");
    WriteFile(root + "/F2/x.jpg");
    WriteFile(root + "/F2/y.jpg");
    QDir().mkpath(root + "/E");
    ASSERT_TRUE(list_.AddPathsToInputList(
        {root + "/a.jpg", root + "/F1", root + "/c.jpg", root + "/F2", root + "/E"}));
  }
  QTemporaryDir dir_;
  TInputList list_;
};

TEST_F(InputListWalkTest, VisitsInTreeOrderAndNumbersByTheResetRule) {
  struct Case {
    const char* what;
    WalkNumbering numbering;
    QStringList files;  // the file lines only
  } cases[] = {
      // Every folder counts from the start, and so do the files after a folder.
      {"reset",
       {1, true},
       {"a.jpg=1", "F1/G/g.jpg=1", "F1/1.jpg=1", "F1/2.jpg=2", "c.jpg=1", "F2/x.jpg=1",
        "F2/y.jpg=2"}},
      {"continuous",
       {1, false},
       {"a.jpg=1", "F1/G/g.jpg=2", "F1/1.jpg=3", "F1/2.jpg=4", "c.jpg=5", "F2/x.jpg=6",
        "F2/y.jpg=7"}},
      {"start 0",
       {0, true},
       {"a.jpg=0", "F1/G/g.jpg=0", "F1/1.jpg=0", "F1/2.jpg=1", "c.jpg=0", "F2/x.jpg=0",
        "F2/y.jpg=1"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    WalkInputList(list_.topLevel(), c.numbering, r);
    QStringList files;
    for (const QString& l : r.lines)
      if (!l.startsWith('+') && !l.startsWith('-')) files << l;
    EXPECT_EQ(files, c.files) << c.what;
    // Folders are entered before and left after their children, empty ones too.
    EXPECT_EQ(r.lines.filter(QRegularExpression("^[+-]")),
              (QStringList{"+F1", "+F1/G", "-F1/G", "-F1", "+F2", "-F2", "+E", "-E"}))
        << c.what;
  }
  EXPECT_EQ(CountFileNodes(list_.topLevel()), 7);
}

TEST_F(InputListWalkTest, CancelStopsBeforeTheNextNodeAndLeavesTheOpenFolders) {
  Recorder r(2);
  WalkInputList(list_.topLevel(), {1, true}, r);
  EXPECT_EQ(r.lines, (QStringList{"a.jpg=1", "+F1", "+F1/G", "F1/G/g.jpg=1", "-F1/G", "-F1"}));
}

}  // namespace
}  // namespace bv
