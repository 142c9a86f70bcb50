/*
 * Checks how the list's sorting orders records and rearranges a loaded input tree. A table first
 * pins the sign of `CompareRecords` for each `SortKey`, and a loop checks that keys round-trip
 * between indexes, words, texts and numbers. The `SortInputListTest` cases build real files in a
 * temporary directory, add them to a `TInputList`, and call `SortInputList`. They then read the
 * names back per level: files trade places only among file slots, and folders keep theirs. Further
 * cases cover date-taken caching, deleted files, cancelling through a `FakeProgress` part-way, and
 * a list with no files.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "InputListFixtures.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/Sorting.h"

namespace bv {
namespace {

using test::Names;
using test::WriteFile;

// `displayName` is the text after the last '/', so "/p/10.jpg" gives "10.jpg". A path without a
// slash gets -1 from `lastIndexOf`, so `mid(0)` keeps the whole path.
TMyFileObject Rec(const char* path, std::int64_t size = 0, double taken = 0) {
  TMyFileObject r;
  r.fullPath = QString::fromUtf8(path);
  r.displayName = r.fullPath.mid(r.fullPath.lastIndexOf('/') + 1);
  r.size = size;
  r.dateTaken = taken;
  return r;
}

// Reduces a comparator result to -1, 0 or 1, so the rows test only its sign and not its size.
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// `expected` is the sign of comparing `a` with `b`, and `rule` is printed when a row fails.
struct ComparatorRow {
  SortKey key;
  TMyFileObject a, b;
  int expected;
  const char* rule;
};

TEST(SortComparators, Table) {
  // The two large-size rows catch a difference narrowed to 32 bits. 3,000,000,000 - 1 exceeds
  // 2,147,483,647 and would turn negative. 4,294,967,297 - 1 is exactly 2^32 and would become 0.
  // Tie rows fall back to the name, so "/p/b" against "/p/a" gives 1 ascending and -1 for the
  // reversed keys.
  const ComparatorRow rows[] = {
      {SortKey::Name, Rec("/p/2.jpg"), Rec("/p/10.jpg"), -1, "Name: numbers by value"},
      {SortKey::Name, Rec("/p/a.jpg"), Rec("/p/B.jpg"), -1, "Name: upper-cased first"},
      {SortKey::Name, Rec("/c/B/a.jpg"), Rec("/d/A/z.jpg"), -1, "Name: whole paths compare"},
      {SortKey::NameDesc, Rec("/p/2.jpg"), Rec("/p/10.jpg"), 1, "(Name): exact reverse"},
      {SortKey::Size, Rec("/p/b", 5), Rec("/p/a", 7), -1, "Size: smaller first"},
      {SortKey::Size, Rec("/p/b", 5), Rec("/p/a", 5), 1, "Size: equal sizes by name"},
      {SortKey::SizeDesc, Rec("/p/b", 5), Rec("/p/a", 5), -1, "(Size): ties by reverse name"},
      {SortKey::Size, Rec("/p/a", 3'000'000'000LL), Rec("/p/b", 1), 1,
       "Size: a difference beyond 32 bits keeps its sign"},
      {SortKey::Size, Rec("/p/a", 1), Rec("/p/b", 4'294'967'297LL), -1,
       "Size: a difference of 2^32 is not zero"},
      {SortKey::DateTaken, Rec("/p/b", 0, 2.0), Rec("/p/a", 0, 1.5), 1, "Date Taken: older first"},
      {SortKey::DateTaken, Rec("/p/b", 0, 2.0), Rec("/p/a", 0, 2.0), 1, "Date Taken: ties by name"},
      {SortKey::DateTakenDesc, Rec("/p/b", 0, 2.0), Rec("/p/a", 0, 1.5), -1,
       "(Date Taken): newer first"},
      {SortKey::Type, Rec("/p/b.bmp"), Rec("/p/a.gif"), -1, "Type: extension first"},
      {SortKey::Type, Rec("/q/a.jpg"), Rec("/p/z.jpg"), 1, "Type: then the full path"},
      {SortKey::Type, Rec("/p/noext"), Rec("/p/a.bmp"), 1, "Type: no extension is the path"},
      {SortKey::TypeDesc, Rec("/p/b.bmp"), Rec("/p/a.gif"), 1, "(Type): exact reverse"},
      {SortKey::NoSort, Rec("/p/b"), Rec("/p/a"), 0, "No Sort: all equal"},
  };
  for (const ComparatorRow& row : rows) {
    // The rule text goes into the failure message, so a failing row names itself.
    EXPECT_EQ(Sign(CompareRecords(row.key, row.a, row.b)), row.expected) << row.rule;
  }
}

// Indexes 0 to 8 follow the order of `SortKeyTexts`. Each key must parse back from its word, its
// display text and its decimal index.
TEST(SortKeys, WordsTextsAndIndexes) {
  EXPECT_EQ(SortKeyTexts(), (QStringList{"No Sort", "Name", "Size", "Date Taken", "Type", "(Name)",
                                         "(Size)", "(Date Taken)", "(Type)"}));
  for (int i = 0; i <= 8; ++i) {
    // Every index in 0..8 is valid, so the optional is expected to hold a key here.
    const SortKey key = *SortKeyFromIndex(i);
    EXPECT_EQ(static_cast<int>(key), i);
    EXPECT_EQ(ParseSortKey(SortKeyWord(key)), key);
    EXPECT_EQ(ParseSortKey(SortKeyText(key)), key);
    EXPECT_EQ(ParseSortKey(QString::number(i)), key);
  }
  EXPECT_EQ(ParseSortKey("DATE-DESC"), SortKey::DateTakenDesc);
  // 9 is one past the last key, so it parses to nothing, just like -1 and unknown words.
  EXPECT_FALSE(ParseSortKey("9").has_value());
  EXPECT_FALSE(ParseSortKey("bogus").has_value());
  EXPECT_FALSE(SortKeyFromIndex(-1).has_value());
}

// Each test gets a fresh temporary directory, and `Path` puts relative names inside it.
class SortInputListTest : public ::testing::Test {
 protected:
  QString Path(const QString& rel) const { return dir_.filePath(rel); }
  QTemporaryDir dir_;
};

// The top level mixes files and folders: m.jpg, F, a.jpg, E, z.jpg. Under `NameDesc` the files z,
// m and a fill slots 0, 2 and 4, while F and E stay at 1 and 3. Inside F, folder G keeps slot 0
// and the files go 10, 2, 1 by numeric value.
TEST_F(SortInputListTest, FilesMoveOnlyAmongFilePositionsAndFoldersStay) {
  WriteFile(Path("F/10.jpg"));
  WriteFile(Path("F/1.jpg"));
  WriteFile(Path("F/2.jpg"));
  WriteFile(Path("F/G/b.jpg"));
  WriteFile(Path("F/G/a.jpg"));
  QDir().mkpath(Path("E"));
  TInputList list;
  ASSERT_TRUE(
      list.AddPathsToInputList({WriteFile(Path("m.jpg")), Path("F"), WriteFile(Path("a.jpg")),
                                Path("E"), WriteFile(Path("z.jpg"))}));

  // Cleared first, so the check after the sort proves that `SortInputList` itself set the flag.
  list.changed = false;
  ASSERT_TRUE(SortInputList(list, SortKey::NameDesc));
  EXPECT_TRUE(list.changed);  // copies of the list must follow the new order
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"z.jpg", "F", "m.jpg", "E", "a.jpg"}));
  // The pointer is reused after the second sort as well, since folder F keeps index 1 through both
  // sorts.
  const TInputNode* f = list.topLevel()[1].get();
  EXPECT_EQ(Names(f->children), (QStringList{"G", "10.jpg", "2.jpg", "1.jpg"}));
  EXPECT_EQ(Names(f->children[0]->children), (QStringList{"b.jpg", "a.jpg"}));
  // Moved children must still point at F as their parent.
  for (const auto& c : f->children) EXPECT_EQ(c->parent, f);

  // Sorting ascending over the already reversed tree puts the files back as a, m, z and 1, 2, 10.
  ASSERT_TRUE(SortInputList(list, SortKey::Name));
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"a.jpg", "F", "m.jpg", "E", "z.jpg"}));
  EXPECT_EQ(Names(f->children), (QStringList{"G", "1.jpg", "2.jpg", "10.jpg"}));
}

// The sizes here are 10, 5 and 10. Ascending gives c, then the tied a and b by name. Descending
// reverses the tie as well, giving b, a, c.
TEST_F(SortInputListTest, SizeTiesFallBackToName) {
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList(
      {WriteFile(Path("b.jpg"), 10), WriteFile(Path("c.jpg"), 5), WriteFile(Path("a.jpg"), 10)}));
  SortInputList(list, SortKey::Size);
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"c.jpg", "a.jpg", "b.jpg"}));
  SortInputList(list, SortKey::SizeDesc);
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
}

// The jpeg with an Exif stamp sorts by that stamp. The png and the jpeg without Exif sort by their
// modification times, which fall before and after the stamp.
TEST_F(SortInputListTest, DateTakenUsesExifForJpegsAndFileTimesOtherwiseAndCachesIt) {
  const QString jpeg = test::WriteJpeg(Path("taken.jpg"), "2004:09:30 12:00:00");
  const QString png = WriteFile(Path("old.png"));
  test::SetModified(png, QDateTime(QDate(2003, 5, 1), QTime(8, 0), Qt::LocalTime));
  const QString plain = test::WriteJpeg(Path("plain.jpg"));  // no Exif: its file time, 2005
  test::SetModified(plain, QDateTime(QDate(2005, 1, 1), QTime(8, 0), Qt::LocalTime));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({plain, jpeg, png}));

  ASSERT_TRUE(SortInputList(list, SortKey::DateTaken));
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"old.png", "taken.jpg", "plain.jpg"}));
  // The sort stores the Exif time in the record's `dateTaken`, encoded the same way as
  // `EncodeDateTime`.
  EXPECT_EQ(list.topLevel()[1]->data.dateTaken, EncodeDateTime(2004, 9, 30, 12, 0, 0));

  // The cached value is kept even when the file changes afterwards.
  test::SetModified(png, QDateTime(QDate(2010, 1, 1), QTime(8, 0), Qt::LocalTime));
  // old.png now has the latest file time, yet it still sorts last when descending, so the value
  // cached by the first sort is used.
  ASSERT_TRUE(SortInputList(list, SortKey::DateTakenDesc));
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"plain.jpg", "taken.jpg", "old.png"}));
}

// gone.png is deleted after it is added. It still sorts first by the earlier time it had when
// added, not by a failed lookup.
TEST_F(SortInputListTest, VanishedFileSortsByItsRecordedTime) {
  const QString gone = WriteFile(Path("gone.png"));
  test::SetModified(gone, QDateTime(QDate(2001, 1, 1), QTime(8, 0), Qt::LocalTime));
  const QString kept = WriteFile(Path("kept.png"));
  test::SetModified(kept, QDateTime(QDate(2002, 1, 1), QTime(8, 0), Qt::LocalTime));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({kept, gone}));
  // Deleted before sorting, so the sort cannot read this file's time from disk.
  QFile::remove(gone);
  SortInputList(list, SortKey::DateTaken);
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"gone.png", "kept.png"}));
}

// The files of A are reached and sorted to 2, 1 before the cancel. B's level is never reached and
// keeps its added order, 1, 2.
TEST_F(SortInputListTest, CancelLeavesLevelsNotYetReachedUnsorted) {
  WriteFile(Path("A/2.jpg"));
  WriteFile(Path("A/1.jpg"));
  WriteFile(Path("B/2.jpg"));
  WriteFile(Path("B/1.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("A"), Path("B")}));
  test::FakeProgress progress(2);  // cancel at the third file
  // A cancelled sort returns false.
  EXPECT_FALSE(SortInputList(list, SortKey::NameDesc, &progress));
  EXPECT_EQ(Names(list.topLevel()[0]->children), (QStringList{"2.jpg", "1.jpg"}));
  EXPECT_EQ(Names(list.topLevel()[1]->children), (QStringList{"1.jpg", "2.jpg"}));
  // One label for the whole run, naming the key by its display text.
  EXPECT_EQ(progress.labels, QStringList{"Sorting files by (Name)"});
  // Progress still ends at 100 after a cancel.
  EXPECT_EQ(progress.percents.back(), 100);
}

// The files a and b were gathered before the cancel, so the top level is sorted. Folder A is where
// the cancel happens and folder B comes later, so both keep 1, 2 instead of the 2, 1 that
// `NameDesc` would give.
TEST_F(SortInputListTest, LevelWhoseFilesCameBeforeTheCancelIsStillSorted) {
  // Top level: b.jpg, a.jpg, then folder A whose second file cancels; B comes later.
  WriteFile(Path("A/1.jpg"));
  WriteFile(Path("A/2.jpg"));
  WriteFile(Path("B/1.jpg"));
  WriteFile(Path("B/2.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList(
      {WriteFile(Path("a.jpg")), WriteFile(Path("b.jpg")), Path("A"), Path("B")}));
  test::FakeProgress progress(3);  // cancel at the fourth file, the second of A
  EXPECT_FALSE(SortInputList(list, SortKey::NameDesc, &progress));
  // The top level's files were gathered before the cancel: sorted. A and B stay as they were.
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"b.jpg", "a.jpg", "A", "B"}));
  EXPECT_EQ(Names(list.topLevel()[2]->children), (QStringList{"1.jpg", "2.jpg"}));
  EXPECT_EQ(Names(list.topLevel()[3]->children), (QStringList{"1.jpg", "2.jpg"}));
}

// A list with a folder and no files: the sort succeeds and never reports progress.
TEST(SortInputListEmpty, ListWithoutFilesOrNoSortChangesNothing) {
  TInputList list;
  list.CreateFolder(nullptr);
  test::FakeProgress progress;
  EXPECT_TRUE(SortInputList(list, SortKey::Name, &progress));
  EXPECT_TRUE(progress.labels.isEmpty());
}

}  // namespace
}  // namespace bv
