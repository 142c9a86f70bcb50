/*
 * Helpers shared by the tests: MakeGradient builds images whose colour and alpha differ by
 * position, WriteBytes and ReadBytes move whole files through QFile, and RunCli runs the
 * command-line program as a child process and returns its exit code.
 */
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace bv::test {

Image MakeGradient(int width, int height, bool withAlpha) {
  Image img;
  img.allocate(width, height, withAlpha);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Red and green scale across the image, so width 3 gives red 0, 127 and 255; std::max keeps
      // a width or height of 1 from dividing by zero, and blue alternates 200 and 40 like a
      // checkerboard.
      img.setPixel(x, y, Rgb{std::uint8_t(x * 255 / std::max(1, width - 1)),
                             std::uint8_t(y * 255 / std::max(1, height - 1)),
                             std::uint8_t((x + y) % 2 ? 200 : 40)});
      // Alpha is (x*7 + y*3) & 0xFF, so pixel (1, 2) gets 13.
      if (withAlpha) img.alphaRow(y)[x] = std::uint8_t((x * 7 + y * 3) & 0xFF);
    }
  return img;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int RunCli(const QStringList& args, QString* out, QString* err) {
  QProcess p;
  p.start(QStringLiteral(BRISVANE_CLI), args);
  p.waitForFinished(120000);
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
  if (err) *err = QString::fromUtf8(p.readAllStandardError());
  // A crash or a kill counts as -1, not as the exit code it left behind.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace bv::test
