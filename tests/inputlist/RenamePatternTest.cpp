/*
 * Tests ExpandRenamePattern, which builds a new file name from a pattern. "*" stands for the
 * source base name, "$" tokens (any case) for the parent folder and the parts of the date, and the
 * first run of "#" for the counter, zero-padded to the run's width. The chosen extension is then
 * appended in the chosen case. Every call raises the caller's counter by one, whether or not the
 * pattern holds "#". The other tests cover the helpers behind it (extension case, padding,
 * splitting a path into base name, extension and parent), the pattern check and the fixed help and
 * preset texts.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "InputListFixtures.h"
#include "inputlist/RenamePattern.h"

namespace bv {
namespace {

using test::WriteFile;

class RenamePatternTest : public ::testing::Test {
 protected:
  // John.jpg carries an Exif date taken for the date tokens. The other files have pattern
  // characters in their base or folder names to show what happens when "*" or "$P" brings them in.
  void SetUp() override {
    test::WriteJpeg(Path("ABC/John.jpg"), "2004:09:30 13:14:15");
    WriteFile(Path("ABC/photo#1.jpg"));
    WriteFile(Path("ABC/$D.jpg"));
    WriteFile(Path("ABC/$P.jpg"));
    WriteFile(Path("$Y/f.jpg"));
    WriteFile(Path("ABC/x.JPEG"));
    WriteFile(Path("ABC/noext"));
    WriteFile(Path("ABC/a.b.c.png"));
  }
  QString Path(const QString& rel) const { return dir_.filePath(rel); }
  QTemporaryDir dir_;
};

// One expansion per row, with the counter value before the call and the expected name.
struct PatternRow {
  const char* file;  // relative to the temporary folder
  const char* pattern;
  // The number used is this value plus one, so 31 gives 00032.
  int counterBefore;
  // May lack its leading dot; the expansion adds it.
  const char* extension;
  ExtCase extCase;
  // An empty string marks the row whose result depends on the file time and is checked apart.
  const char* expected;
  const char* rule;
};

// The long-name rows: "#" plus 150 x keeps only 100 x after the number. 150 y before "#" are all
// kept. In "##" + 99 x + "##z" the 100 characters after "01" are the 99 x and the first "#" of the
// second run, which stays literal.
TEST_F(RenamePatternTest, Table) {
  const std::string tail(150, 'x');
  const std::string head(150, 'y');
  const std::string tailPattern = "#" + tail;
  const std::string tailExpected = "1" + tail.substr(0, 100) + ".jpg";
  const std::string headPattern = head + "#";
  const std::string headExpected = head + "1.jpg";
  const std::string secondRunPattern = "##" + std::string(99, 'x') + "##z";
  const std::string secondRunExpected = "01" + std::string(99, 'x') + "#.jpg";

  // Notable rows: 99 with "##" gives 100, wider than the run. A counter of -1 becomes 0. photo#1
  // numbers the "#" of its base name. In "$Y/f.jpg" the folder name is inserted after the tokens
  // are expanded, so "$Y" stays literal.
  const PatternRow rows[] = {
      {"ABC/John.jpg", "Image#####", 31, ".jpg", ExtCase::Lower, "Image00032.jpg",
       "help example 1: the 32nd file"},
      {"ABC/John.jpg", "$P_#####", 31, ".jpg", ExtCase::Lower, "ABC_00032.jpg",
       "help example 2: parent folder"},
      {"ABC/John.jpg", "$Y-$M-$D_#####", 31, ".jpg", ExtCase::Lower, "2004-09-30_00032.jpg",
       "help example 3: Exif date taken"},
      {"ABC/John.jpg", "*_tn", 0, ".jpg", ExtCase::Lower, "John_tn.jpg",
       "help example 4: original name"},
      {"ABC/John.jpg", "$H$N$S", 0, ".jpg", ExtCase::Lower, "131415.jpg", "hour, minute, second"},
      {"ABC/John.jpg", "$y$m$d$h$n$s$p", 0, ".jpg", ExtCase::Lower, "20040930131415ABC.jpg",
       "tokens match without regard to case"},
      {"ABC/John.jpg", "$X$", 0, ".jpg", ExtCase::Lower, "$X$.jpg", "unknown tokens stay literal"},
      {"ABC/John.jpg", "IMG_##", 99, ".jpg", ExtCase::Lower, "IMG_100.jpg",
       "padding never truncates a wider number"},
      {"ABC/John.jpg", "A##B##", 0, ".jpg", ExtCase::Lower, "A01B##.jpg",
       "only the first run of # is numbered"},
      {"ABC/John.jpg", "#", -1, ".jpg", ExtCase::Lower, "0.jpg", "start number 0 gives 0"},
      {"ABC/photo#1.jpg", "*", 0, ".jpg", ExtCase::Lower, "photo11.jpg",
       "a # brought in by the base name is numbered"},
      {"ABC/$D.jpg", "*", 0, ".jpg", ExtCase::Lower, "",  // date: the file time, checked below
       "a base name is subject to the date step"},
      {"ABC/$P.jpg", "*", 0, ".jpg", ExtCase::Lower, "ABC.jpg",
       "a base name is subject to the parent step"},
      {"$Y/f.jpg", "$P", 0, ".jpg", ExtCase::Lower, "$Y.jpg",
       "the parent folder name is inserted last"},
      {"ABC/missing.jpg", "$P_*_#", 4, ".jpg", ExtCase::Lower, "$P_*_5.jpg",
       "a missing file keeps the tokens literal and still takes a number"},
      {"ABC/John.jpg", tailPattern.c_str(), 0, ".jpg", ExtCase::Lower, tailExpected.c_str(),
       "at most 100 characters follow the number"},
      {"ABC/John.jpg", headPattern.c_str(), 0, ".jpg", ExtCase::Lower, headExpected.c_str(),
       "the text before the number is kept whole"},
      {"ABC/John.jpg", secondRunPattern.c_str(), 0, ".jpg", ExtCase::Lower,
       secondRunExpected.c_str(), "the tail is cut after 100 characters, later # included"},
      {"ABC/a.b.c.png", "*_#", 0, ".png", ExtCase::NoChange, "a.b.c_1.png",
       "base name is cut at the last dot"},
      {"ABC/John.jpg", "Image#####", 0, ".png", ExtCase::Upper, "Image00001.PNG",
       "conversion to PNG with UPPER"},
      {"ABC/John.jpg", "*", 0, "jpg", ExtCase::Lower, "John.jpg",
       "an extension without its dot gets one"},
      {"ABC/x.JPEG", "*", 0, ".JPEG", ExtCase::NoChange, "x.JPEG", "rename page: NoChange"},
      {"ABC/x.JPEG", "*", 0, ".JPEG", ExtCase::Lower, "x.jpeg", "rename page: lower"},
      {"ABC/John.jpg", "*", 0, ".jpg", ExtCase::Upper, "John.JPG", "rename page: UPPER"},
      {"ABC/noext", "*_#", 0, "", ExtCase::Upper, "noext_1", "no extension: none appended"},
  };
  for (const PatternRow& row : rows) {
    int counter = row.counterBefore;
    const QString name =
        ExpandRenamePattern(Path(row.file), QString::fromUtf8(row.pattern), counter,
                            QString::fromUtf8(row.extension), row.extCase);
    // The counter rises by exactly one per call on every row, the missing file included.
    EXPECT_EQ(counter, row.counterBefore + 1) << row.rule;
    // Only the "$D.jpg" row has an empty expected name.
    if (row.expected[0] == '\0') {
      // "$D" from the base name became the day of the file's last-write time.
      const QString day = QFileInfo(Path(row.file)).lastModified().toString("dd");
      EXPECT_EQ(name, day + ".jpg") << row.rule;
    } else {
      EXPECT_EQ(name, QString::fromUtf8(row.expected)) << row.rule;
    }
  }
}

// The two "*_tn" calls use 1 and 2 without showing them, so the third call gets 3.
TEST_F(RenamePatternTest, CounterAdvancesOnEveryCallWithoutHash) {
  int counter = 0;
  ExpandRenamePattern(Path("ABC/John.jpg"), "*_tn", counter, ".jpg", ExtCase::Lower);
  ExpandRenamePattern(Path("ABC/John.jpg"), "*_tn", counter, ".jpg", ExtCase::Lower);
  EXPECT_EQ(ExpandRenamePattern(Path("ABC/John.jpg"), "#", counter, ".jpg", ExtCase::Lower),
            "3.jpg");
}

// Lower changes only ASCII letters, so Ä is kept, while Upper uses full Unicode case rules, so ä
// becomes Ä.
TEST(ExtCaseRules, LowerTouchesOnlyAsciiLettersUpperUsesFullRules) {
  EXPECT_EQ(ApplyExtCase(QString::fromUtf8(".ÄB"), ExtCase::Lower), QString::fromUtf8(".Äb"));
  EXPECT_EQ(ApplyExtCase(QString::fromUtf8(".äb"), ExtCase::Upper), QString::fromUtf8(".ÄB"));
  EXPECT_EQ(ApplyExtCase(".Jpg", ExtCase::NoChange), ".Jpg");
}

// Pads to the given width but never cuts: 123456 at width 3 keeps all six digits.
TEST(ZeroPadding, NeverCuts) {
  EXPECT_EQ(ZeroPadded(32, 5), "00032");
  EXPECT_EQ(ZeroPadded(123456, 3), "123456");
  EXPECT_EQ(ZeroPadded(0, 1), "0");
}

// Edge rows: a name starting with a dot is both its own base name and its own extension, a
// trailing dot is an extension of "." alone, a dot in the folder name is not an extension, and a
// file at the root has an empty parent name.
TEST(FileNameHelpers, Table) {
  struct Row {
    const char* path;
    const char* base;
    const char* ext;
    const char* parent;
  } rows[] = {
      {"/Photos/ABC/x.jpg", "x", ".jpg", "ABC"},
      {"/x.jpg", "x", ".jpg", ""},
      {"/p/.hidden", ".hidden", ".hidden", "p"},
      {"/p/a.b.c", "a.b", ".c", "p"},
      {"/p/noext", "noext", "", "p"},
      {"/p/trail.", "trail", ".", "p"},
      {"/p.d/name", "name", "", "p.d"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(BaseNameOf(r.path), r.base) << r.path;
    EXPECT_EQ(ExtensionOf(r.path), r.ext) << r.path;
    EXPECT_EQ(ParentFolderName(r.path), r.parent) << r.path;
  }
  // Holds when either of two common system files exists as a regular file.
  EXPECT_TRUE(IsExistingFile("/etc/hostname") || IsExistingFile("/etc/passwd"));
  EXPECT_FALSE(IsExistingFile("/dev/null"));  // a device is no file
  EXPECT_FALSE(IsExistingFile("/tmp"));       // nor is a folder
  // An empty path is never an existing file.
  EXPECT_FALSE(IsExistingFile(""));
  // The root stays "/", and a trailing slash is ignored when naming a folder.
  EXPECT_EQ(DisplayNameFor("/"), "/");
  EXPECT_EQ(DisplayNameFor("/a/b/"), "b");
  EXPECT_EQ(DisplayNameFor("/a/b.jpg"), "b.jpg");
}

// Returns an empty string when the pattern is usable, otherwise the message. Date and parent
// tokens alone are not enough. PatternUsesNumber looks only for "#".
TEST(ValidateRenamePattern, NeedsHashOrStar) {
  const QString message = "At least one # or a * should be used in rename format string.";
  EXPECT_EQ(ValidateRenamePattern("Image#####"), "");
  EXPECT_EQ(ValidateRenamePattern("*_tn"), "");
  EXPECT_EQ(ValidateRenamePattern("$Y-$M-$D"), message);
  EXPECT_EQ(ValidateRenamePattern("$P"), message);
  EXPECT_EQ(ValidateRenamePattern(""), message);
  EXPECT_TRUE(PatternUsesNumber("a#"));
  EXPECT_FALSE(PatternUsesNumber("*"));
}

TEST(RenameTexts, HelpTipsAndPresets) {
  const QStringList help = RenameHelpText().split('\r');
  ASSERT_EQ(help.size(), 14);
  EXPECT_EQ(help[0], "#  - One digit of the sequential number ");
  EXPECT_EQ(help[8], "$S -  Second of the file");
  EXPECT_EQ(help[9], "");
  EXPECT_TRUE(help[13].startsWith("Example4: "));
  EXPECT_FALSE(RenameHelpText().contains('\n'));
  // The tips, by contrast, use "\r\n" and split into 5 lines.
  const QStringList tips = RenameTipsText().split("\r\n");
  ASSERT_EQ(tips.size(), 5);
  EXPECT_EQ(tips[1], "*   - Original file name");
  // The presets are the four examples named in the Table test.
  EXPECT_EQ(RenamePatternPresets(),
            (QStringList{"Image#####", "$P_#####", "$Y-$M-$D_#####", "*_tn"}));
}

}  // namespace
}  // namespace bv
