#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>

#include "TestSupport.h"
#include "imaging/AtomicWrite.h"
#include "imaging/FileSystem.h"
#include "imaging/NativePath.h"

using namespace bv;

namespace {

struct FaultGuard {
  explicit FaultGuard(WriteFault f) { InjectWriteFault(f); }
  ~FaultGuard() { InjectWriteFault(std::nullopt); }
};

QStringList FolderNames(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Whatever step fails, the write reports the system's reason, the earlier file keeps every
// byte, and no temporary file is left beside it.
TEST(AtomicWrite, AFailureAtAnyStepLeavesTheTargetAsItWas) {
  struct Case {
    WriteStep step;
    int error;
    const char* reason;
  } cases[] = {
      {WriteStep::Create, EACCES, "Permission denied"},
      {WriteStep::Write, ENOSPC, "No space left on device"},
      {WriteStep::Write, EFBIG, "File too large"},
      {WriteStep::Sync, EIO, "Input/output error"},
      {WriteStep::Size, EIO, "bytes instead of 5000"},
      {WriteStep::Close, EDQUOT, "Disk quota exceeded"},
      {WriteStep::Rename, EROFS, "Read-only file system"},
  };
  QTemporaryDir tmp;
  const QString target = tmp.filePath("photo.jpg");
  const QByteArray bytes(5000, 'n');
  for (const Case& k : cases) {
    test::WriteBytes(target, "the original");
    FaultGuard fault({k.step, k.error});
    QString error;
    EXPECT_FALSE(WriteFileAtomically(target, bytes, &error)) << k.reason;
    EXPECT_TRUE(error.contains(k.reason)) << error.toStdString();
    EXPECT_EQ(test::ReadBytes(target), "the original") << k.reason;
    EXPECT_EQ(FolderNames(tmp.path()), QStringList{"photo.jpg"}) << k.reason;
  }
  QString error;
  EXPECT_TRUE(WriteFileAtomically(target, bytes, &error)) << error.toStdString();
  EXPECT_EQ(test::ReadBytes(target), bytes);
}

// A real write error (a folder that does not exist) and a replaced file's permissions; a link
// at the target is written through to the file it names.
TEST(AtomicWrite, ReplacesKeepingPermissionsAndFollowsLinks) {
  QTemporaryDir tmp;
  QString error;
  EXPECT_FALSE(WriteFileAtomically(tmp.filePath("no/such/file"), "x", &error));
  EXPECT_EQ(error, "No such file or directory");

  const QString target = tmp.filePath("settings.db");
  test::WriteBytes(target, "old");
  ASSERT_EQ(::chmod(NativePath(target).c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(target, "new", &error)) << error.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(NativePath(target).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  const QString link = tmp.filePath("link.db");
  std::filesystem::create_symlink(FsPath(target), FsPath(link));
  ASSERT_TRUE(WriteFileAtomically(link, "through", &error));
  EXPECT_EQ(test::ReadBytes(target), "through");
  EXPECT_TRUE(std::filesystem::is_symlink(FsPath(link)));
}

// Names are carried as the file system's bytes: every byte string survives the trip through
// a QString, and valid UTF-8 decodes exactly as Qt decodes it.
TEST(NativePath, EveryByteStringSurvivesTheRoundTrip) {
  const std::string names[] = {
      "plain.jpg",
      "caf\xC3\xA9.jpg",              // valid UTF-8
      "caf\xE9.jpg",                  // Latin-1
      "\xFF\xFE",                     // never UTF-8
      "\xC0\xAF",                     // overlong "/"
      "\xED\xB2\x80",                 // an encoded surrogate: the escape's own range
      "\xF4\x90\x80\x80",             // beyond U+10FFFF
      "cut\xE2\x82",                  // a sequence cut short
      "\xF0\x9F\x93\xB7 camera.jpg",  // outside the BMP
  };
  for (const std::string& n : names) {
    const QString q = PathFromNative(n);
    EXPECT_EQ(NativePath(q), n) << n;
    const bool valid = QString::fromUtf8(n).toUtf8() == QByteArray::fromStdString(n);
    EXPECT_EQ(HasUndecodableBytes(q), !valid) << n;
    if (valid) {
      EXPECT_EQ(q, QString::fromUtf8(n));
    }
  }
}

TEST(NativePath, EscapedNamesKeepToOneLineAndOneCell) {
  struct Case {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"a b.jpg", "a b.jpg"},
      {"caf\xC3\xA9.jpg", QString::fromUtf8("caf\xC3\xA9.jpg")},
      {"caf\xE9.jpg", "caf\\xE9.jpg"},
      {"new\nline\tcell\r.jpg", "new\\nline\\tcell\\r.jpg"},
      {"bell\x07 del\x7F", "bell\\x07 del\\x7F"},
      {"back\\slash", "back\\\\slash"},
      {"nel\xC2\x85 ls\xE2\x80\xA8", "nel\\u0085 ls\\u2028"},
  };
  for (const Case& k : cases) EXPECT_EQ(EscapedPath(PathFromNative(k.bytes)), k.shown) << k.bytes;
}

// Listing, status and folder making see names that are not UTF-8 as they are.
TEST(FileSystem, OddNamesAreListedAndReachable) {
  QTemporaryDir tmp;
  const QString odd = PathFromNative(NativePath(tmp.path()) + "/\xE9t\xE9");
  ASSERT_TRUE(MakeFolder(odd));
  const QString file = PathFromNative(NativePath(odd) + "/x\xFF.jpg");
  ASSERT_TRUE(WriteFileAtomically(file, "12345"));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(odd, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(NativePath(entries[0].name), "x\xFF.jpg");
  EXPECT_TRUE(entries[0].status.isFile);
  EXPECT_EQ(entries[0].status.size, 5);
  EXPECT_TRUE(StatPath(odd).isDir);
  QString reason;
  EXPECT_FALSE(MakeFolder(file, &reason));
  EXPECT_EQ(reason, "Not a directory");
  std::filesystem::remove_all(FsPath(odd));
}

}  // namespace
