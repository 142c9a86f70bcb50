#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "imaging/ImageIO.h"

namespace bv {
namespace {

// One line per file: the readable file's facts, and a one-line error naming the unreadable one;
// any unreadable file makes the exit status 1.
TEST(InfoCli, OneLinePerFileAndErrorsNameTheFile) {
  QTemporaryDir dir;
  Image img = test::MakeGradient(40, 30, true);
  img.params.dpiX = img.params.dpiY = 300;
  const QString png = dir.filePath(QStringLiteral("a.png"));
  ASSERT_TRUE(SaveImage(img, OutputFormat::PNG, png.toStdString()));
  const QString junk = dir.filePath(QStringLiteral("b.jpg"));
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image at all");
  }
  const QString missing = dir.filePath(QStringLiteral("c.tif"));

  QString out;
  EXPECT_EQ(test::RunCli({"info", png, junk, missing}, &out), 1);
  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(png + QStringLiteral(": PNG, 40 x 30, 300")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("alpha yes")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("orientation 1")));
  EXPECT_TRUE(lines[1].startsWith(junk + QStringLiteral(": error: "))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith(missing + QStringLiteral(": error: "))) << lines[2].toStdString();

  EXPECT_EQ(test::RunCli({"info", png}), 0);
  EXPECT_EQ(test::RunCli({"info"}), 2);
}

// --text prints the stamp text of each file below its line, a line per text line; the file itself
// stands for the output file.
TEST(InfoCli, TextExpandsTheVariablesOfEachFile) {
  QTemporaryDir dir;
  Image img = test::MakeGradient(40, 30);
  img.params.meta.comment = "first\nsecond";
  const QString jpg = dir.filePath(QStringLiteral("shot.jpg"));
  ASSERT_TRUE(SaveImage(img, OutputFormat::JPEG, jpg.toStdString()));

  QString out;
  EXPECT_EQ(test::RunCli({"info", "--text", "($c1) ($A)x($B) ($SN)\r\n($I)", jpg}, &out), 0);
  EXPECT_EQ(out.split(QLatin1Char('\n')).mid(1),
            QStringList({"  text: shot.jpg 40x30 ($SN)", "  text: first", "  text: second", ""}))
      << out.toStdString();

  EXPECT_EQ(test::RunCli({"info", "--text", " ($E) ", jpg}, &out), 0);
  EXPECT_TRUE(out.endsWith(QStringLiteral("\n  text is blank: nothing is drawn\n")))
      << out.toStdString();
  EXPECT_EQ(test::RunCli({"info", jpg, "--text"}), 2);
}

}  // namespace
}  // namespace bv
