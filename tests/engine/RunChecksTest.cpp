/*
 * Tests CheckConvertStart, the check run before a conversion starts. Each call returns a
 * ConvertCheckResult holding ok, a message, its kind and which control should get the focus.
 * Refusals come in a fixed order, and relative folder text is resolved against a base folder. A
 * missing output folder is made only after an IFolderCreationQuestion agrees, and a folder that
 * cannot be made is an error. The Question stub gives a set answer and records every prompt, so
 * each test can also check whether the user was asked at all.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/RunChecks.h"

using namespace bv;

namespace {

// Answers the creation question and remembers what it was asked.
struct Question : IFolderCreationQuestion {
  // ConfirmCreate returns this value unchanged; a test sets it to false to play a user who
  // declines.
  bool answer = true;
  // Each prompt is appended in call order, so an empty list proves the question never came up.
  QStringList asked;
  bool ConfirmCreate(const QString& q) override {
    asked << q;
    return answer;
  }
};

// The check returns its folder with the platform's separators, so every expected path is converted
// the same way before it is compared.
QString Native(const QString& p) {
  return QDir::toNativeSeparators(p);
}

}  // namespace

TEST(RunChecks, RefusalsComeInOrderWithTheirMessageAndFocus) {
  QTemporaryDir tmp;
  const QString existing = tmp.path();
  // The input fields are, in order: file count, output folder text, base folder, the rename switch
  // and the rename pattern.
  struct Case {
    const char* what;
    ConvertCheckInput in;
    const char* message;
    CheckFocus focus;
  } cases[] = {
      // Only empty folders: no file, whatever else is wrong.
      {"empty list", {0, "", "", true, "plain"}, kInputListEmptyMessage, CheckFocus::None},
      {"blank folder",
       {3, "   ", "", true, "plain"},
       kOutputFolderNotSpecifiedMessage,
       CheckFocus::OutputFolder},
      {"bad pattern",
       {3, existing, "", true, "$P_$Y"},
       "At least one # or a * should be used in rename format string.",
       CheckFocus::Pattern},
      // "Rename" off: the pattern is not looked at.
      {"rename off", {3, existing, "", false, "$Y"}, "", CheckFocus::None},
      {"star is enough", {3, existing, "", true, "*_tn"}, "", CheckFocus::None},
  };
  for (const auto& c : cases) {
    Question q;
    const ConvertCheckResult r = CheckConvertStart(c.in, q);
    // An expected message that is an empty string means the start is allowed, since its first
    // character is then the terminating zero.
    EXPECT_EQ(r.ok, *c.message == 0) << c.what;
    EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.what;
    EXPECT_EQ(r.focus, c.focus) << c.what;
    // No case should reach the folder question: the refusals come before it, and the two passing
    // cases name a folder that already exists.
    EXPECT_TRUE(q.asked.isEmpty()) << c.what;
  }
}

TEST(RunChecks, RelativeFolderIsTakenFromTheBaseFolderAndNormalised) {
  QTemporaryDir tmp;
  QDir(tmp.path()).mkpath(QStringLiteral("Photos/out"));
  const QString photos = tmp.filePath(QStringLiteral("Photos"));
  Question q;
  // Rename is off and the pattern is empty, so only the folder handling is tested; the surrounding
  // spaces must be trimmed before " out " is joined to the base folder.
  ConvertCheckInput in{5, QStringLiteral(" out "), photos, false, {}};
  ConvertCheckResult r = CheckConvertStart(in, q);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.outputFolder, Native(photos + QStringLiteral("/out")));

  // "./out/../out/" collapses to "out" once it is cleaned, so it must give the same folder as
  // before.
  in.outputFolderText = QStringLiteral("./out/../out/");
  EXPECT_EQ(CheckConvertStart(in, q).outputFolder, Native(photos + QStringLiteral("/out")));
  // An absolute text is only normalised.
  in.outputFolderText = tmp.path() + QStringLiteral("//Photos/./out/");
  EXPECT_EQ(CheckConvertStart(in, q).outputFolder, Native(photos + QStringLiteral("/out")));
  // A base that is not an existing folder gives way to the current folder.
  in.outputFolderText = QStringLiteral("brisvane-no-such-folder");
  // Neither this base folder nor the named folder exists, so the folder question is asked.
  in.baseFolder = tmp.filePath(QStringLiteral("gone"));
  Question no;
  // Declining keeps the check from making a folder under the process's current folder, while the
  // resolved path is still expected in the result.
  no.answer = false;
  EXPECT_EQ(CheckConvertStart(in, no).outputFolder,
            Native(QDir::current().filePath(QStringLiteral("brisvane-no-such-folder"))));
}

TEST(RunChecks, MissingFolderIsCreatedOnlyWhenTheUserAgrees) {
  QTemporaryDir tmp;
  const QString target = tmp.filePath(QStringLiteral("a/b/c"));
  Question q;
  q.answer = false;
  // Rename is on with the pattern "plain", which holds neither # nor *. The folder step therefore
  // comes first and the pattern would refuse afterwards.
  ConvertCheckInput in{1, QStringLiteral("a/b/c"), tmp.path(), true, QStringLiteral("plain")};
  ConvertCheckResult r = CheckConvertStart(in, q);
  // No: nothing said, nothing made, the folder box gets the focus.
  EXPECT_FALSE(r.ok);
  // Declining is not an error: the result carries no message, and only the focus tells the caller
  // where to go back to.
  EXPECT_TRUE(r.message.isEmpty());
  EXPECT_EQ(r.focus, CheckFocus::OutputFolder);
  EXPECT_FALSE(QFileInfo::exists(target));
  ASSERT_EQ(q.asked.size(), 1);
  // The prompt quotes the full resolved path, not the "a/b/c" the user typed.
  EXPECT_EQ(q.asked[0], QStringLiteral("Output folder \"") + Native(target) +
                            QStringLiteral("\" does NOT exist.\n\nDo you want to create it?"));

  // Yes: made with its parents; the pattern is checked afterwards and refuses.
  q.answer = true;
  // The same input is checked again; this time the three nested folders are created before the
  // pattern refuses.
  r = CheckConvertStart(in, q);
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_EQ(r.focus, CheckFocus::Pattern);

  // The command line checks the pattern first and makes nothing.
  const QString other = tmp.filePath(QStringLiteral("cli"));
  in.outputFolderText = other;
  // With the pattern checked before the folder, "plain" is refused before any folder work, so no
  // question is asked and no folder is made.
  in.patternBeforeFolder = true;
  q.asked.clear();
  r = CheckConvertStart(in, q);
  EXPECT_EQ(r.focus, CheckFocus::Pattern);
  EXPECT_TRUE(q.asked.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(other));
}

TEST(RunChecks, FolderThatCannotBeMadeIsAnError) {
  QTemporaryDir tmp;
  const QString blocker = tmp.filePath(QStringLiteral("file"));
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The default answer is yes, so the check really tries to create the folder.
  Question q;
  const ConvertCheckResult r =
      CheckConvertStart({1, blocker + QStringLiteral("/sub"), {}, false, {}}, q);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QString::fromUtf8(kFailedToCreateFolderMessage));
  // Failing to create is reported as an error kind, unlike the other refusals, which this test
  // does not check for kind.
  EXPECT_EQ(r.kind, CheckMessageKind::Error);
  EXPECT_EQ(r.focus, CheckFocus::OutputFolder);
}
