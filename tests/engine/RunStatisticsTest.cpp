/*
 * Tests two groups of helpers used when a conversion writes its results. OutputPaths builds output
 * names: a file name without its extension, the extension for a format index and a folder prefix.
 * RunStatistics formats each result row and keeps running totals for the run: kilobyte sizes,
 * ratio and saving, percent done, a clock text and the estimated time left. Finished builds a
 * FileResult with fixed number and names, so each case varies only the outcome and the two sizes.
 */
#include <gtest/gtest.h>

#include "engine/OutputPaths.h"
#include "engine/RunStatistics.h"

using namespace bv;

namespace {

// Only the outcome and the two byte sizes matter to the cells and totals tested here; the number
// and names stay the same for every call.
FileResult Finished(Outcome outcome, std::int64_t oldSize, std::int64_t newSize) {
  FileResult r;
  r.number = 1;
  r.outcome = outcome;
  r.input = QStringLiteral("in.jpg");
  r.output = QStringLiteral("out.png");
  r.oldSize = oldSize;
  r.newSize = newSize;
  return r;
}

}  // namespace

TEST(OutputPaths, NameWithoutExtension) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"photo.JPEG", "photo"},                  // the last extension goes, whatever its case
      {"a.b.c", "a.b"},                         // only the last one
      {".hidden", ".hidden"},                   // a leading dot is no extension
      {"noext", "noext"},         {"x.", "x"},  // an empty extension still goes
      {"dir/sub/a.b.jpg", "a.b"},               // the file-name part of a path
  };
  // Each case checks that only the text after the last dot of the file-name part is removed.
  for (const auto& c : cases)
    EXPECT_EQ(NameWithoutExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.want)) << c.name;
}

TEST(OutputPaths, ExtensionByFormatIndexIsLowerCaseAndJpegOutsideTheList) {
  const char* want[] = {".jpg", ".jpg", ".bmp", ".gif", ".png", ".jp2", ".tif", ".jpg"};
  // i runs from -1 to 6, and want[i + 1] holds its expected extension. Indexes 0 to 5 give jpg,
  // bmp, gif, png, jp2 and tif; both -1 and 6 lie outside the list and get ".jpg".
  for (int i = -1; i <= 6; ++i) EXPECT_EQ(OutputExtension(i), QString::fromUtf8(want[i + 1])) << i;
  // An index far outside the list also falls back to JPEG as a format, not only as an extension.
  EXPECT_EQ(OutputFormatFromIndex(9), OutputFormat::JPEG);
}

TEST(OutputPaths, FolderWithAndWithoutTrailingSeparatorGiveTheSamePrefix) {
  EXPECT_EQ(OutputFolderWithSeparator(QStringLiteral("/tmp/out")), QStringLiteral("/tmp/out/"));
  EXPECT_EQ(OutputFolderWithSeparator(QStringLiteral("/tmp/out/")), QStringLiteral("/tmp/out/"));
}

// KB divides by 1024 and takes the ceiling. For example, 1025 bytes is about 1.001 KB and gives 2,
// while -1536 bytes is -1.5 KB and gives -1.
TEST(RunStatistics, KilobytesRoundTowardPositiveInfinity) {
  struct Case {
    std::int64_t bytes, kb;
  } cases[] = {
      {0, 0},
      {1, 1},
      {1023, 1},
      {1024, 1},
      {1025, 2},
      {-512, 0},    // -0.5 KB: the ceiling is 0
      {-1536, -1},  // -1.5 KB gives -1
      {-1024, -1},
      {std::int64_t(5) * 1024 * 1024 * 1024 + 1, std::int64_t(5) * 1024 * 1024 + 1},  // > 4 GB
  };
  // The last case needs more than 32 bits: 5 GiB plus one byte comes to 5,242,881 KB.
  for (const auto& c : cases) EXPECT_EQ(KB(c.bytes), c.kb) << c.bytes;
  // 1234 × 1024 bytes is exactly 1234 KB. The English locale groups the thousands and the C locale
  // does not, so the grouping comes from the locale passed in.
  EXPECT_EQ(FormatKB(1234 * 1024, QLocale(QLocale::English)), QStringLiteral("1,234"));
  EXPECT_EQ(FormatKB(1234 * 1024, QLocale::c()), QStringLiteral("1234"));
}

// Each row checks the four cells of one result. For the Replaced case, 1536 / 1024 gives 150%, and
// the saving KB(1024 - 1536) = KB(-512) rounds up to 0KB. For 1000 → 125, the ratio 12.5% rounds
// to the even 12 and the saving KB(875) is 1KB. A zero old size leaves the ratio and saving blank
// rather than dividing by zero.
TEST(RunStatistics, RowCells) {
  const QLocale c = QLocale::c();
  struct Case {
    Outcome outcome;
    std::int64_t oldSize, newSize;
    const char *oldCell, *newCell, *ratio, *save;
  } cases[] = {
      {Outcome::OK, 100 * 1024, 40 * 1024, "100KB", "40KB", "40%", "60KB"},
      {Outcome::Replaced, 1024, 1536, "1KB", "2KB", "150%", "0KB"},  // grew by 0.5 KB
      {Outcome::OK, 1000, 125, "1KB", "1KB", "12%", "1KB"},          // 12.5 rounds to even
      {Outcome::OK, 1000, 135, "1KB", "1KB", "14%", "1KB"},          // 13.5 rounds to even
      {Outcome::OK, 0, 500, "", "1KB", "", ""},                      // empty input
      {Outcome::Skipped, 100, 50, "", "", "", ""},                   // only written files count
      {Outcome::Failed, 100, 50, "", "", "", ""},
      {Outcome::NotExist, 0, 0, "", "", "", ""},
  };
  for (const auto& k : cases) {
    const RowCells cells = MakeRowCells(Finished(k.outcome, k.oldSize, k.newSize), c);
    // The information cell should always be the outcome's text, even for the outcomes whose size
    // cells stay empty.
    EXPECT_EQ(cells.information, OutcomeText(k.outcome));
    EXPECT_EQ(cells.oldSize, QString::fromUtf8(k.oldCell)) << k.oldSize << "/" << k.newSize;
    EXPECT_EQ(cells.newSize, QString::fromUtf8(k.newCell)) << k.oldSize << "/" << k.newSize;
    EXPECT_EQ(cells.ratio, QString::fromUtf8(k.ratio)) << k.oldSize << "/" << k.newSize;
    EXPECT_EQ(cells.save, QString::fromUtf8(k.save)) << k.oldSize << "/" << k.newSize;
  }
}

TEST(RunStatistics, OutcomeWords) {
  EXPECT_EQ(OutcomeText(Outcome::NotExist), QStringLiteral("Not Exist"));
  EXPECT_EQ(OutcomeText(Outcome::UnknownFormat), QStringLiteral("Unknown format"));
  EXPECT_EQ(OutcomeText(Outcome::Canceled), QStringLiteral("Canceled"));
  EXPECT_EQ(OutcomeText(Outcome::Processing), QStringLiteral("Processing"));
}

TEST(RunStatistics, TotalsCountOnlyWrittenFilesAndRatioKeepsItsText) {
  const QLocale c = QLocale::c();
  // The argument is the number of files in the run, which percent() divides by.
  RunStatistics s(4);
  EXPECT_EQ(s.ratioText(), QStringLiteral("0"));
  s.Add(Finished(Outcome::Skipped, 5000, 100));
  // Skipped results add nothing to the totals, so the ratio keeps its initial "0" text instead of
  // being recomputed.
  EXPECT_EQ(s.ratioText(), QStringLiteral("0"));  // no written file yet: text unchanged
  EXPECT_EQ(s.totalOldText(c), QStringLiteral("0KB"));
  s.Add(Finished(Outcome::OK, 100 * 1024, 40 * 1024));
  s.Add(Finished(Outcome::Replaced, 100 * 1024, 60 * 1024));
  // Failed is counted as finished, so percent reaches 100, but its sizes are left out of the
  // totals.
  s.Add(Finished(Outcome::Failed, 7, 7));
  EXPECT_EQ(s.finished(), 4);
  EXPECT_EQ(s.percent(), 100);
  EXPECT_EQ(s.totalOldText(c), QStringLiteral("200KB"));
  EXPECT_EQ(s.totalNewText(c), QStringLiteral("100KB"));
  // The totals are 200KB old and 100KB new, which gives 100 / 200 = 50. The ratio and saving texts
  // carry no unit or percent sign.
  EXPECT_EQ(s.ratioText(), QStringLiteral("50"));
  EXPECT_EQ(s.saveText(c), QStringLiteral("100"));
  // FilesText is static, so the caller supplies both counts.
  EXPECT_EQ(RunStatistics::FilesText(3, 12), QStringLiteral("3 of 12 files"));
}

TEST(RunStatistics, PercentRoundsHalfToEven) {
  RunStatistics s(8);
  // One of eight files is 12.5%, which rounds half to even to 12.
  s.Add(Finished(Outcome::OK, 1, 1));  // 12.5 % -> 12
  EXPECT_EQ(s.percent(), 12);
  // A run of zero files must report 0 rather than divide by zero.
  RunStatistics none(0);
  EXPECT_EQ(none.percent(), 0);
}

TEST(RunStatistics, ClockAndRemainingTime) {
  EXPECT_EQ(FormatClock(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(FormatClock(3 * 3600 + 25 * 60 + 7), QStringLiteral("03:25:07"));
  // 25 h 1 min 1 s is shown as 01:01:01, so the hours wrap at 24 with no day count.
  EXPECT_EQ(FormatClock(25 * 3600 + 61), QStringLiteral("01:01:01"));  // wraps at 24 hours
  EXPECT_FALSE(RemainingMs(10000, 1, 3).has_value());                  // 3 files: no "Time Left:"
  EXPECT_FALSE(RemainingMs(10000, 0, 10).has_value());                 // nothing finished yet
  EXPECT_FALSE(RemainingMs(0, 2, 10).has_value());                     // no time has passed
  // 10000 ms spread over 2 finished files is 5000 ms each; 8 of the 10 remain, giving 40000 ms.
  EXPECT_EQ(RemainingMs(10000, 2, 10).value(), 40000);                 // 5 s per file, 8 left
}
