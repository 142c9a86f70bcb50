/*
 * Exercises saving and loading options files through `SaveOptionsFile` and `LoadOptionsFile` on
 * files in a temporary directory. The cases pin the exact byte size of a default save, a
 * byte-for-byte round trip through `WriteRecord`, whole replacement of an existing file, and the
 * message for each kind of load failure with the target record left untouched. Properties absent
 * from a file keep their defaults. The other suites check that `DecimalText` and
 * `DecimalTextValue` use a dot whatever the locale, and that `ClearMissingWatermark` drops a
 * watermark whose file is gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"

#include "options/IOParas.h"
#include "options/OptionsFile.h"
#include "options/RecordIO.h"

namespace bv {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class OptionsFileTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
  QTemporaryDir dir_;
};

// `CropW` starts non-default so the load must overwrite it. Re-encoding the loaded record must
// reproduce all 1355 bytes.
TEST_F(OptionsFileTest, DefaultsSaveAs1355BytesAndReadBackEqual) {
  ASSERT_TRUE(SaveOptionsFile(Path("a.ccf"), TOptionsInfo{}));
  const QByteArray bytes = ReadBytes(Path("a.ccf"));
  EXPECT_EQ(bytes.size(), 1355);
  TOptionsInfo read;
  read.CropW = 1;
  QString message;
  ASSERT_TRUE(LoadOptionsFile(Path("a.ccf"), read, &message));
  QByteArray again;
  WriteRecord(read, again);
  EXPECT_EQ(again, bytes);
}

// The old file is 5000 bytes, longer than a record, so any leftover tail would show up. Afterwards
// only a.ccf may remain in the folder.
TEST_F(OptionsFileTest, SavingReplacesAnExistingFileWhole) {
  WriteBytes(Path("a.ccf"), QByteArray(5000, 'z'));
  TOptionsInfo o;
  o.CropPW = QStringLiteral("6.5");
  ASSERT_TRUE(SaveOptionsFile(Path("a.ccf"), o));
  TOptionsInfo read;
  ASSERT_TRUE(LoadOptionsFile(Path("a.ccf"), read));
  EXPECT_EQ(read.CropPW, QStringLiteral("6.5"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ccf")});
}

TEST_F(OptionsFileTest, FailedSaveLeavesTheEarlierFileAsItWas) {
  // A target inside a missing folder cannot be written; a read-only folder neither.
  EXPECT_FALSE(SaveOptionsFile(Path("missing/a.ccf"), TOptionsInfo{}));
  ASSERT_TRUE(SaveOptionsFile(Path("a.ccf"), TOptionsInfo{}));
  const QByteArray before = ReadBytes(Path("a.ccf"));
  // Makes the folder read-only so the save cannot create or replace files in it.
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
  TOptionsInfo changed;
  changed.UseCrop = true;
  const bool saved = SaveOptionsFile(Path("a.ccf"), changed);
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Where the permission change does not stop writing, the save can succeed, so the bytes are
  // compared only after a failed save.
  if (!saved) {
    EXPECT_EQ(ReadBytes(Path("a.ccf")), before);
  }
}

// A file holding a `TIOParas` record, one with an extra property inserted before its last two
// bytes, and an empty file all read as corrupt. A missing path and a folder both read as missing.
// `CropW` must keep 99 in every case.
TEST_F(OptionsFileTest, LoadFailuresGiveTheirMessagesAndChangeNothing) {
  QByteArray io;
  WriteRecord(TIOParas{}, io);
  WriteBytes(Path("io.ccf"), io);
  QByteArray extra;
  WriteRecord(TOptionsInfo{}, extra);
  extra.insert(extra.size() - 2, QByteArray("\x08NewThing\x09"));
  WriteBytes(Path("extra.ccf"), extra);
  WriteBytes(Path("empty.ccf"), {});
  QDir(dir_.path()).mkdir(QStringLiteral("folder.ccf"));
  struct Case {
    const char* file;
    const QString& message;
  } cases[] = {
      {"none.ccf", kOptionsFileMissing},  {"folder.ccf", kOptionsFileMissing},
      {"io.ccf", kOptionsFileCorrupt},    {"extra.ccf", kOptionsFileCorrupt},
      {"empty.ccf", kOptionsFileCorrupt},
  };
  for (const Case& c : cases) {
    TOptionsInfo o;
    o.CropW = 99;
    QString message;
    EXPECT_FALSE(LoadOptionsFile(Path(c.file), o, &message)) << c.file;
    EXPECT_EQ(message, c.message) << c.file;
    EXPECT_EQ(o.CropW, 99);
  }
  EXPECT_EQ(kOptionsFileMissing, QStringLiteral("File does NOT exist."));
  EXPECT_EQ(kOptionsFileCorrupt, QStringLiteral("Cannot read from the file, it may be corrupted."));
}

TEST_F(OptionsFileTest, MissingPropertiesKeepDefaultsAndZeroGammaReadsAsOne) {
  TOptionsInfo o;
  o.gamma = 0;
  ASSERT_TRUE(SaveOptionsFile(Path("g.ccf"), o));
  EXPECT_FALSE(ReadBytes(Path("g.ccf")).contains("gamma"));
  // Only one entry in the file: everything else comes from the defaults.
  WriteBytes(Path("one.ccf"), QByteArray("TPF0\x0CTOptionsInfo\x00\x05"
                                         "CropW\x02\x07\x00\x00",
                                         28));
  TOptionsInfo read;
  read.gamma = 5;
  ASSERT_TRUE(LoadOptionsFile(Path("g.ccf"), read));
  EXPECT_EQ(read.gamma, 1.0);
  // CropH comes back as the default 480, even though `read` was just loaded from g.ccf, so each
  // load starts from defaults.
  ASSERT_TRUE(LoadOptionsFile(Path("one.ccf"), read));
  EXPECT_EQ(read.CropW, 7);
  EXPECT_EQ(read.CropH, 480);
}

}  // namespace
}  // namespace bv

namespace bv {
namespace {

// The German locale writes a comma as the decimal separator. Results must still use and accept
// only a dot, with leading and trailing spaces and an exponent allowed. The saved default locale
// is restored at the end for later tests.
TEST(CropDecimalText, UsesADotWhateverTheLocale) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(DecimalText(6.5), QStringLiteral("6.5"));
  EXPECT_EQ(DecimalText(4.0), QStringLiteral("4"));
  EXPECT_EQ(DecimalTextValue(QStringLiteral("6.5")), 6.5);
  EXPECT_EQ(DecimalTextValue(QStringLiteral("6,5")), 0.0);
  EXPECT_EQ(DecimalTextValue(QStringLiteral("abc")), 0.0);
  EXPECT_EQ(DecimalTextValue(QString()), 0.0);
  // Only the written form reads back: no digit grouping, no infinities.
  EXPECT_EQ(DecimalTextValue(QStringLiteral("1,000")), 0.0);
  EXPECT_EQ(DecimalTextValue(QStringLiteral("inf")), 0.0);
  EXPECT_EQ(DecimalTextValue(QStringLiteral("NAN")), 0.0);
  EXPECT_EQ(DecimalTextValue(QStringLiteral("1E3")), 1000.0);
  EXPECT_EQ(DecimalTextValue(QStringLiteral(" 16.5 ")), 16.5);
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace bv

namespace bv {
namespace {

// An existing file leaves the watermark on. A missing one clears both the switch and the file
// name.
TEST(ClearMissingWatermark, ClearsAMissingFileAndTheSwitch) {
  QTemporaryDir dir;
  const QString present = dir.filePath(QStringLiteral("w.png"));
  QFile f(present);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  TOptionsInfo o;
  o.UseWatermark = true;
  o.ImageFilename = present;
  ClearMissingWatermark(o);
  EXPECT_TRUE(o.UseWatermark);
  o.ImageFilename = dir.filePath(QStringLiteral("gone.png"));
  ClearMissingWatermark(o);
  EXPECT_FALSE(o.UseWatermark);
  EXPECT_TRUE(o.ImageFilename.isEmpty());
}

}  // namespace
}  // namespace bv
