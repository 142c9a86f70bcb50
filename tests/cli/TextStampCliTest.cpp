#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "imaging/ImageIO.h"

namespace bv {
namespace {

// A run with a text stamp on two workers writes the same files as on one, and the stamp is there.
TEST(TextStampCli, WorkersDrawTheSameStamp) {
  QTemporaryDir dir;
  QStringList inputs;
  for (int i = 0; i < 6; ++i) {
    const QString path = dir.filePath(QStringLiteral("in/p%1.png").arg(i));
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    ASSERT_TRUE(SaveImage(test::MakeGradient(200 + i, 90), OutputFormat::PNG, path.toStdString()));
    inputs << path;
  }
  auto run = [&](const QString& out, const QString& jobs, bool text) {
    QStringList args = {"convert", "-o",    dir.filePath(out),        "-f", "png", "--jobs",
                        jobs,      "--set", "UseAdvancedOptions=True"};
    if (text)
      args << "--set"
           << "UseText=True"
           << "--set"
           << "Text='($C2): ($A) x ($B)'"
           << "--set"
           << "TextFont='DejaVu Sans'"
           << "--set"
           << "TextSize=12";
    QString stdoutText;
    EXPECT_EQ(test::RunCli(args + inputs, &stdoutText), 0) << stdoutText.toStdString();
  };
  run(QStringLiteral("one"), QStringLiteral("1"), true);
  run(QStringLiteral("two"), QStringLiteral("2"), true);
  run(QStringLiteral("plain"), QStringLiteral("1"), false);
  for (int i = 0; i < 6; ++i) {
    const QString name = QStringLiteral("/p%1.png").arg(i);
    const QByteArray one = test::ReadBytes(dir.filePath(QStringLiteral("one") + name));
    ASSERT_FALSE(one.isEmpty()) << i;
    EXPECT_EQ(one, test::ReadBytes(dir.filePath(QStringLiteral("two") + name))) << i;
    EXPECT_NE(one, test::ReadBytes(dir.filePath(QStringLiteral("plain") + name))) << i;
  }
}

}  // namespace
}  // namespace bv

namespace bv {
namespace {

// A file written without one of its steps (here a watermark that cannot be read) is converted,
// and its row says which step was left out rather than passing as a plain success.
TEST(StepFailureCli, AFileWrittenWithoutAStepSaysSo) {
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("p.png"));
  ASSERT_TRUE(SaveImage(test::MakeGradient(64, 48), OutputFormat::PNG, in.toStdString()));
  const QStringList args = {"convert",
                            "-o",
                            dir.filePath(QStringLiteral("out")),
                            "-f",
                            "png",
                            "--set",
                            "UseAdvancedOptions=True",
                            "--set",
                            "UseWatermark=True",
                            "--set",
                            "ImageFilename='" + dir.filePath(QStringLiteral("gone.png")) + "'",
                            in};
  QString stdOut, stdErr;
  test::RunCli(args, &stdOut, &stdErr);
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/p.png"))));
  EXPECT_TRUE(stdErr.contains(QStringLiteral("not applied: watermark"))) << stdErr.toStdString();
}

}  // namespace
}  // namespace bv
