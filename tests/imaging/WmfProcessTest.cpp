#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "CodecFixtures.h"
#include "CodecTestHelpers.h"
#include "imaging/ImageIO.h"
#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/WmfHelper.h"

using namespace bv;
using namespace bv::test;

namespace {

// Each test may point the reader at a stand-in renderer; the next one starts from the default.
class WmfRenderer : public ::testing::Test {
 protected:
  void TearDown() override {
    codecs::SetWmfHelperPathForTesting({});
    codecs::SetWmfTimeoutForTesting(0);
  }

  QString WriteScript(const char* name, const QByteArray& body) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  QTemporaryDir dir_;
};

}  // namespace

// A renderer that crashes, stalls, fails or writes something other than a valid picture costs
// only that file: the read fails with a message and leaves no image.
TEST_F(WmfRenderer, MisbehavingRendererFailsOnlyThatFile) {
  struct Case {
    const char* name;
    QByteArray script;
    std::string error;
  };
  // The result header: magic, width, height, flags, little-endian.
  const QByteArray magic = "printf 'BVWMFR01'; ";
  const Case cases[] = {
      {"crash", "kill -SEGV $$", "WMF: renderer crashed"},
      {"hang", "exec sleep 60", "WMF: renderer timed out"},
      {"message", "echo 'WMF: cannot render metafile' >&2; echo second line >&2; exit 1",
       "WMF: cannot render metafile"},
      {"silent-failure", "exit 3", "WMF: cannot render metafile"},
      {"bad-magic", "printf 'BVWMFR02\\002\\0\\0\\0\\001\\0\\0\\0\\0\\0\\0\\0abcdef'",
       "WMF: invalid renderer output"},
      {"short-pixels", magic + "printf '\\002\\0\\0\\0\\001\\0\\0\\0\\0\\0\\0\\0abcde'",
       "WMF: invalid renderer output"},
      {"extra-bytes", magic + "printf '\\002\\0\\0\\0\\001\\0\\0\\0\\0\\0\\0\\0abcdefg'",
       "WMF: invalid renderer output"},
      {"too-wide", magic + "printf '\\001\\020\\0\\0\\001\\0\\0\\0\\0\\0\\0\\0'; head -c 12291 /dev/zero",
       "WMF: invalid renderer output"},
      {"zero-height", magic + "printf '\\002\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0'",
       "WMF: invalid renderer output"},
      {"unknown-flag", magic + "printf '\\001\\0\\0\\0\\001\\0\\0\\0\\002\\0\\0\\0abc'",
       "WMF: invalid renderer output"},
  };
  const Bytes file = MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0});
  codecs::SetWmfTimeoutForTesting(2000);
  for (const Case& c : cases) {
    codecs::SetWmfHelperPathForTesting(WriteScript(c.name, c.script));
    Image img;
    std::string err;
    EXPECT_FALSE(codecs::ReadWmf(file.data(), file.size(), img, err)) << c.name;
    EXPECT_EQ(err, c.error) << c.name;
    EXPECT_TRUE(img.isEmpty()) << c.name;
  }
}

// The stand-in's picture is taken as written when it is valid, alpha plane included.
TEST_F(WmfRenderer, ValidPictureFromTheRendererIsTaken) {
  codecs::SetWmfHelperPathForTesting(WriteScript(
      "valid", "cat >/dev/null; printf 'BVWMFR01\\002\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0"
               "\\377\\0\\0\\0\\0\\377\\377\\200'"));
  const Bytes file = MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0});
  Image img;
  std::string err;
  ASSERT_TRUE(codecs::ReadWmf(file.data(), file.size(), img, err)) << err;
  EXPECT_EQ(img.width(), 2);
  EXPECT_EQ(img.height(), 1);
  EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(img.alphaAt(0, 0), 255);
  EXPECT_EQ(img.alphaAt(1, 0), 128);
  EXPECT_EQ(img.params.fileType, FileType::WMF);
}

TEST_F(WmfRenderer, MissingRendererIsReported) {
  codecs::SetWmfHelperPathForTesting(dir_.filePath("no-such-renderer"));
  const Bytes file = MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0});
  Image img;
  std::string err;
  EXPECT_FALSE(LoadImageFromMemory(file.data(), file.size(), img, {}, &err));
  EXPECT_NE(err.find("WMF renderer not found"), std::string::npos) << err;
}

// The renderer itself rejects what is not a metafile with a non-zero exit and one line.
TEST_F(WmfRenderer, RendererRejectsGarbageWithOneLine) {
  const QString helper = codecs::WmfHelperPath();
  ASSERT_FALSE(helper.isEmpty());
  QProcess p;
  p.start(helper, {});
  ASSERT_TRUE(p.waitForStarted());
  p.write(QByteArray(100, 'x'));
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
  EXPECT_EQ(p.readAllStandardError(), "WMF: invalid header\n");
}

#ifdef __linux__
// The metafile player is loaded only by the renderer, never by the programs that read images.
TEST_F(WmfRenderer, PlayerIsNotLoadedInProcess) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  EXPECT_EQ(text.str().find("libwmf"), std::string::npos);
}
#endif

// Conversion workers read metafiles at the same time; each gets its own, correct picture.
TEST_F(WmfRenderer, ParallelReadsMatchSerialOnes) {
  const std::vector<Bytes> files = {
      MakeWmfRect(100, 50, 10, 10, 60, 40, Rgb{255, 0, 0}),
      MakeWmfText(),
      MakeWmfRect(30, 70, 0, 20, 30, 50, Rgb{0, 128, 255}),
      MakeWmfText(0, 256, 0),
  };
  std::vector<Image> expected(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string err;
    ASSERT_TRUE(codecs::ReadWmf(files[i].data(), files[i].size(), expected[i], err)) << err;
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        const std::size_t k = std::size_t(t + i) % files.size();
        Image img;
        std::string err;
        const bool ok = codecs::ReadWmf(files[k].data(), files[k].size(), img, err) &&
                        SamePixels(img, expected[k]) && img.hasAlpha() == expected[k].hasAlpha();
        if (!ok) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}
