/*
 * Drives the options and settings subcommands. Defaults writes a record file, and show prints it
 * as text that must equal RecordToText of a default-constructed record. From-text turns that text
 * back into a file that ReadRecord accepts. Exit status 0 means success, 1 means a file that is
 * missing or not of the asked kind, and 2 means a usage error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "options/ProgramSettings.h"
#include "options/OptionsInfo.h"
#include "options/RecordIO.h"

namespace bv {
namespace {

using test::ReadBytes;

TEST(RecordsCli, OptionsDefaultsShowAndFromTextRoundTrip) {
  QTemporaryDir dir;
  const QString ccf = dir.filePath(QStringLiteral("a.ccf"));
  ASSERT_EQ(test::RunCli({"options", "defaults", "-o", ccf}), 0);
  // The byte count pins the file form of the default options record.
  EXPECT_EQ(ReadBytes(ccf).size(), 1355);

  QString out;
  ASSERT_EQ(test::RunCli({"options", "show", ccf}, &out), 0);
  EXPECT_EQ(out, RecordToText(TOptionsInfo{}));

  // Edit the text, turn it back into a file, and show it again.
  const QString txt = dir.filePath(QStringLiteral("a.txt"));
  {
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The edit turns one field on, so the round trip shows in the record read back. The text is
    // written as Latin-1.
    f.write(out.replace(QStringLiteral("UseResize = False"), QStringLiteral("UseResize = True"))
                .toLatin1());
  }
  const QString ccf2 = dir.filePath(QStringLiteral("b.ccf"));
  ASSERT_EQ(test::RunCli({"options", "from-text", txt, "-o", ccf2}), 0);
  TOptionsInfo back;
  ASSERT_TRUE(ReadRecord(ReadBytes(ccf2), back));
  EXPECT_TRUE(back.UseResize);
}

TEST(RecordsCli, OptionsFailuresAndUsageErrors) {
  QTemporaryDir dir;
  QString err;
  EXPECT_EQ(test::RunCli({"options", "show", dir.filePath("none.ccf")}, nullptr, &err), 1);
  EXPECT_TRUE(err.contains(QStringLiteral("File does NOT exist."))) << err.toStdString();
  const QString db = dir.filePath(QStringLiteral("s.db"));
  ASSERT_EQ(test::RunCli({"settings", "defaults", "-o", db}), 0);
  // A settings file is not an options record, so show reports it as corrupted, not as missing.
  EXPECT_EQ(test::RunCli({"options", "show", db}, nullptr, &err), 1);
  EXPECT_TRUE(err.contains(QStringLiteral("Cannot read from the file, it may be corrupted.")));
  EXPECT_EQ(test::RunCli({"options", "from-text", db, "-o", dir.filePath("x.ccf")}), 1);
  EXPECT_EQ(test::RunCli({"options"}), 2);
  // Defaults without -o, like a missing or unknown subcommand, is a usage error.
  EXPECT_EQ(test::RunCli({"options", "defaults"}), 2);
  EXPECT_EQ(test::RunCli({"options", "frobnicate"}), 2);
  // Show needs a file to read.
  EXPECT_EQ(test::RunCli({"settings", "show"}), 2);
}

TEST(RecordsCli, SettingsDefaultsAndShow) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("s.db"));
  ASSERT_EQ(test::RunCli({"settings", "defaults", "-o", db}), 0);
  EXPECT_EQ(ReadBytes(db).size(), 813);
  QString out;
  ASSERT_EQ(test::RunCli({"settings", "show", db}, &out), 0);
  EXPECT_EQ(out, RecordToText(TProgramSettings{}));
  // The text starts with an object header, and each field follows on its own line with two-space
  // indentation and CRLF line ends.
  EXPECT_TRUE(out.startsWith(QStringLiteral("object TProgramSettings\r\n  lastX = 0\r\n")));
  QString err;
  EXPECT_EQ(test::RunCli({"settings", "show", dir.filePath("none.db")}, nullptr, &err), 1);
}

}  // namespace
}  // namespace bv
