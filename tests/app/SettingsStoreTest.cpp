/*
 * Tests how ResolveSettingsFolder picks the settings folder, and how program settings load, save
 * and fall back to defaults. Further tests cover the round trip of the three page-record texts,
 * stored-folder checks and removal of user settings. The fixture gives each test a fresh program
 * folder, ending in a slash, and a separate per-user root inside one temporary directory.
 * Resolving creates a fixed subfolder under that root unless a portable marker file sits beside
 * the program.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/SettingsStore.h"
#include "options/RecordIO.h"

namespace bv {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// A program folder and a per-user configuration root, both temporary.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(program()));
    ASSERT_TRUE(QDir().mkpath(userRoot()));
  }
  // The trailing slash matters: tests build file paths by appending names such as
  // kSettingsFileName directly.
  QString program() const { return dir_.filePath(QStringLiteral("prog")) + QLatin1Char('/'); }
  QString userRoot() const { return dir_.filePath(QStringLiteral("config")); }
  QString userFolder() const { return userRoot() + QStringLiteral("/Quillfen/Brisvane/"); }
  QTemporaryDir dir_;
};

TEST_F(SettingsStoreTest, PerUserFolderIsCreatedAndUsed) {
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  EXPECT_EQ(f.programFolder, program());
  EXPECT_EQ(f.settingsFolder, userFolder());
  EXPECT_FALSE(f.portable);
  EXPECT_TRUE(QFileInfo(userFolder()).isDir());
}

TEST_F(SettingsStoreTest, PortableFileKeepsSettingsBesideTheProgramButAFolderDoesNot) {
  QDir(program()).mkdir(kPortableMarker);
  EXPECT_EQ(ResolveSettingsFolder(program(), userRoot()).settingsFolder, userFolder());
  QDir(program()).rmdir(kPortableMarker);
  WriteBytes(program() + kPortableMarker, {});  // empty is enough
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  EXPECT_TRUE(f.portable);
  EXPECT_EQ(f.settingsFolder, program());
}

// The first call shows a root that does not exist yet is created with its subfolders; the second
// blocks creation with a plain file and expects the program folder as fallback.
TEST_F(SettingsStoreTest, MissingUserRootIsCreatedButAnUnusableOneFallsBack) {
  const QString fresh = dir_.filePath(QStringLiteral("fresh/.config"));
  EXPECT_EQ(ResolveSettingsFolder(program(), fresh).settingsFolder,
            fresh + QStringLiteral("/Quillfen/Brisvane/"));
  // The candidate cannot be created: a file stands where its folder would be.
  WriteBytes(userRoot() + QStringLiteral("/Quillfen"), "x");
  EXPECT_EQ(ResolveSettingsFolder(program(), userRoot()).settingsFolder, program());
}

// A first run loads settings equal to a default-constructed record byte for byte, and saving
// writes only into the per-user folder, not beside the program.
TEST_F(SettingsStoreTest, FirstRunGivesDefaultsAndSavesA813ByteFile) {
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  TProgramSettings s = LoadProgramSettings(f);
  QByteArray fresh;
  WriteRecord(TProgramSettings{}, fresh);
  QByteArray loaded;
  WriteRecord(s, loaded);
  EXPECT_EQ(loaded, fresh);
  ASSERT_TRUE(SaveProgramSettings(s, f));
  EXPECT_EQ(ReadBytes(userFolder() + kSettingsFileName).size(), 813);
  EXPECT_FALSE(QFileInfo::exists(program() + kSettingsFileName));
}

// With no per-user file, the copy beside the program is read. Saving goes to the per-user folder,
// so the old file stays byte-identical and the next load sees the new value 7.
TEST_F(SettingsStoreTest, FileBesideTheProgramIsTakenOverAndLeftAlone) {
  TProgramSettings old;
  old.SkinNo = 5;
  old.lastX = 123;
  ASSERT_TRUE(WriteProgramSettingsFile(program() + kSettingsFileName, old));
  const QByteArray before = ReadBytes(program() + kSettingsFileName);
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  TProgramSettings s = LoadProgramSettings(f);
  EXPECT_EQ(s.SkinNo, 5);
  EXPECT_EQ(s.lastX, 123);
  s.lastX = 7;
  ASSERT_TRUE(SaveProgramSettings(s, f));
  EXPECT_EQ(ReadBytes(program() + kSettingsFileName), before);
  EXPECT_EQ(LoadProgramSettings(f).lastX, 7);
}

TEST_F(SettingsStoreTest, CorruptOrForeignFilesGiveAllDefaults) {
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  TProgramSettings changed;
  changed.SkinNo = 3;
  QByteArray good;
  WriteRecord(changed, good);
  QByteArray extra = good;
  // Extra bytes are inserted two bytes before the end of an otherwise valid record.
  extra.insert(extra.size() - 2, QByteArray("\x07Unknown\x09"));
  QByteArray options;
  WriteRecord(TOptionsInfo{}, options);
  // Four damaged forms: inserted bytes, a record cut in half, a TOptionsInfo record instead of
  // program settings, and plain text. Each must load with the default SkinNo of 1, not 3.
  const QByteArray cases[] = {extra, good.left(good.size() / 2), options, QByteArray("junk")};
  for (const QByteArray& bytes : cases) {
    WriteBytes(f.settingsFolder + kSettingsFileName, bytes);
    EXPECT_EQ(LoadProgramSettings(f).SkinNo, 1);
  }
  // A corrupt file in the settings folder is not skipped for the one beside the program.
  ASSERT_TRUE(WriteProgramSettingsFile(program() + kSettingsFileName, changed));
  // The program-folder file holds SkinNo 3, yet the load still returns 1, because the file in the
  // settings folder is the one consulted while it exists.
  EXPECT_EQ(LoadProgramSettings(f).SkinNo, 1);
}

TEST_F(SettingsStoreTest, AbsentDoublesAndStringsReadBackAsDefaults) {
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  TProgramSettings s;
  s.Print_Top = 0;
  s.StartUpFolder.clear();
  ASSERT_TRUE(SaveProgramSettings(s, f));
  const TProgramSettings back = LoadProgramSettings(f);
  // A zero Print_Top and an empty StartUpFolder come back as the defaults 1.0 and "0" rather than
  // as they were saved.
  EXPECT_EQ(back.Print_Top, 1.0);
  EXPECT_EQ(back.StartUpFolder, QStringLiteral("0"));
}

TEST_F(SettingsStoreTest, PageRecordsTravelAsThreeTextsAndFallBackEachOnItsOwn) {
  TResizerSettings page;
  page.OutputFormat = 3;
  page.UseRename = true;
  page.RenameFormatString2 = QStringLiteral("Holiday_###");
  page.IOPara.PNGCompression = 9;
  page.AdvancedOptions.UseText = true;
  page.AdvancedOptions.Text = QString(200, QLatin1Char('t'));
  TProgramSettings s;
  StorePageRecords(page, s);
  // StorePageRecords writes each record as an object text with CRLF line ends, one per
  // ResizerSettings field.
  EXPECT_TRUE(s.ResizerSettings1.startsWith(QStringLiteral("object TResizerSettings\r\n")));
  EXPECT_TRUE(s.ResizerSettings2.startsWith(QStringLiteral("object TIOParas\r\n")));
  EXPECT_TRUE(s.ResizerSettings3.startsWith(QStringLiteral("object TOptionsInfo\r\n")));

  // Through the settings file: the texts are stored with the long-string tag.
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  ASSERT_TRUE(SaveProgramSettings(s, f));
  const QByteArray file = ReadBytes(f.settingsFolder + kSettingsFileName);
  EXPECT_TRUE(file.contains(QByteArray("ResizerSettings1") + char(0x0C)));
  TResizerSettings back = RestorePageRecords(LoadProgramSettings(f));
  EXPECT_EQ(back.OutputFormat, 3);
  EXPECT_TRUE(back.UseRename);
  EXPECT_EQ(back.RenameFormatString2, QStringLiteral("Holiday_###"));
  EXPECT_EQ(back.IOPara.PNGCompression, 9);
  EXPECT_EQ(back.AdvancedOptions.Text, page.AdvancedOptions.Text);

  // One broken text takes its own defaults; the other two are kept.
  TProgramSettings broken = s;
  // A quoted value where PNGCompression expects a number makes only this text fail, so the IO
  // parameters return to their default PNGCompression of 6.
  broken.ResizerSettings2 = QStringLiteral("object TIOParas\r\n  PNGCompression = 'x'\r\nend\r\n");
  back = RestorePageRecords(broken);
  EXPECT_EQ(back.IOPara.PNGCompression, 6);
  EXPECT_EQ(back.OutputFormat, 3);
  EXPECT_TRUE(back.AdvancedOptions.UseText);
  broken = s;
  // A text of the wrong class is rejected for its slot: OutputFormat falls back to 0 while the IO
  // parameters keep 9.
  broken.ResizerSettings1 = s.ResizerSettings3;  // another class
  back = RestorePageRecords(broken);
  EXPECT_EQ(back.OutputFormat, 0);
  EXPECT_EQ(back.IOPara.PNGCompression, 9);

  // An empty pattern is not stored and comes back as the default.
  page.RenameFormatString.clear();
  StorePageRecords(page, s);
  EXPECT_EQ(RestorePageRecords(s).RenameFormatString, QStringLiteral("Image#####"));
  // First run: all three empty.
  const TResizerSettings fresh = RestorePageRecords(TProgramSettings{});
  // Compared as record text so that every field of the page settings is checked at once.
  EXPECT_EQ(RecordToText(fresh), RecordToText(TResizerSettings{}));
}

TEST_F(SettingsStoreTest, FailedSaveLeavesTheOldFileWhole) {
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  ASSERT_TRUE(SaveProgramSettings(TProgramSettings{}, f));
  const QByteArray before = ReadBytes(f.settingsFolder + kSettingsFileName);
  SettingsFolders gone = f;
  gone.settingsFolder = dir_.filePath(QStringLiteral("missing/"));
  // The failed save targets a different folder; the check is that the earlier file is untouched,
  // not emptied or rewritten.
  EXPECT_FALSE(SaveProgramSettings(TProgramSettings{}, gone));
  EXPECT_EQ(ReadBytes(f.settingsFolder + kSettingsFileName), before);
}

TEST_F(SettingsStoreTest, RemoveUserSettingsDeletesOnlyVisibleFilesOfThePerUserFolder) {
  const SettingsFolders f = ResolveSettingsFolder(program(), userRoot());
  WriteBytes(userFolder() + kSettingsFileName, "x");
  WriteBytes(userFolder() + QStringLiteral("other.txt"), "x");
  WriteBytes(userFolder() + QStringLiteral(".hidden"), "x");
  QDir(userFolder()).mkdir(QStringLiteral("sub"));
  WriteBytes(userFolder() + QStringLiteral("sub/inner.txt"), "x");
  WriteBytes(program() + kSettingsFileName, "x");
  // Only top-level visible files of the per-user folder are removed. A dot file, files in
  // subfolders, the program-folder file and the folder itself all survive.
  RemoveUserSettings(userRoot());
  EXPECT_FALSE(QFileInfo::exists(userFolder() + kSettingsFileName));
  EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("other.txt")));
  EXPECT_TRUE(QFileInfo::exists(userFolder() + QStringLiteral(".hidden")));
  EXPECT_TRUE(QFileInfo::exists(userFolder() + QStringLiteral("sub/inner.txt")));
  EXPECT_TRUE(QFileInfo::exists(program() + kSettingsFileName));
  EXPECT_TRUE(QFileInfo(userFolder()).isDir());
  RemoveUserSettings(dir_.filePath(QStringLiteral("nowhere")));  // nothing there: no effect
}

}  // namespace
}  // namespace bv

namespace bv {
namespace {

TEST(SettingsStoreFolders, OnlyExistingFoldersAreStoredOrUsed) {
  QTemporaryDir dir;
  // Surrounding spaces are trimmed before the existence check; a missing path or a blank string
  // gives an empty result.
  EXPECT_EQ(StoredOutputFolder(QStringLiteral("  ") + dir.path() + QStringLiteral(" ")),
            dir.path());
  EXPECT_EQ(StoredOutputFolder(dir.filePath(QStringLiteral("gone"))), QString());
  EXPECT_EQ(StoredOutputFolder(QStringLiteral("   ")), QString());
  EXPECT_EQ(UsableLastAccessFolder(dir.path()), dir.path());
  EXPECT_EQ(UsableLastAccessFolder(dir.filePath(QStringLiteral("gone"))), QString());
  // A relative path is rejected even though "." exists.
  EXPECT_EQ(UsableLastAccessFolder(QStringLiteral(".")), QString());  // relative

  // Restoring the page records takes up a stored output folder only while it exists.
  TResizerSettings page;
  page.OutputFolder = dir.filePath(QStringLiteral("out"));
  TProgramSettings s;
  StorePageRecords(page, s);
  // The restored OutputFolder is empty while the out folder is missing, and the same stored text
  // yields it once the folder is created.
  EXPECT_EQ(RestorePageRecords(s).OutputFolder, QString());
  QDir(dir.path()).mkdir(QStringLiteral("out"));
  EXPECT_EQ(RestorePageRecords(s).OutputFolder, page.OutputFolder);
}

}  // namespace
}  // namespace bv
