/*
 * Runs the convert command once for each geometry step on a 400 x 300 PNG, each into its own
 * output folder. It then checks the size of the written file and that standard error carries no
 * "not available" warning.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "imaging/ImageIO.h"

using namespace bv;

namespace {

// The geometry steps as a user asks for them on the command line: no "not available" warning,
// and each output at the size the options give.
TEST(GeometryCli, ResizeCropRotateAndCanvasFromTheCommandLine) {
  QTemporaryDir tmp;
  const QString in = tmp.filePath("wide.png");
  ASSERT_TRUE(SaveImage(test::MakeGradient(400, 300), OutputFormat::PNG, in.toStdString()));
  // Each run holds the --set options it adds and the size expected from 400 x 300: resize fits a
  // 160 x 160 box and keeps the aspect ratio (160 x 120), a 1:1 crop leaves 300 x 300, turning by
  // 270 swaps the sides, and the canvas adds 10 to each dimension.
  struct Run {
    QStringList sets;
    int w, h;
  } runs[] = {
      {{"UseResize=True", "resizeWidth=160", "resizeHeight=160"}, 160, 120},
      {{"UseCrop=True", "CropMethod=2", "CropRW='1'", "CropRH='1'"}, 300, 300},
      {{"UseRotate=True", "Rotate=True", "RotateIndex=270"}, 300, 400},
      {{"UseCanvasResize=True", "canvasExpand=True", "canvasW=5", "canvasH=5"}, 410, 310},
  };
  int n = 0;
  for (const Run& run : runs) {
    // A fresh folder per run (out0, out1, ...) keeps one step's output from being read as
    // another's.
    const QString out = tmp.filePath(QString("out%1").arg(n++));
    QStringList args = {"convert", "-o",  out,     "--flat",
                        "-f",      "png", "--set", "UseAdvancedOptions=True"};
    for (const QString& set : run.sets) args << "--set" << set;
    QString stdOut, stdErr;
    ASSERT_EQ(test::RunCli(args << in, &stdOut, &stdErr), 0) << stdErr.toStdString();
    EXPECT_FALSE(stdErr.contains("not available")) << stdErr.toStdString();
    Image img;
    // The output keeps the input's name directly in the run's folder.
    ASSERT_TRUE(LoadImage((out + "/wide.png").toStdString(), img))
        << run.sets.join(' ').toStdString();
    EXPECT_EQ(img.width(), run.w) << run.sets.join(' ').toStdString();
    EXPECT_EQ(img.height(), run.h) << run.sets.join(' ').toStdString();
  }
}

}  // namespace
