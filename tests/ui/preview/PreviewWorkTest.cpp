#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/ConvertFile.h"
#include "imaging/ImageIO.h"
#include "ui/preview/PreviewWork.h"

using namespace bv;

namespace {

// A minimal little-endian Exif block with one tag: Orientation.
std::vector<std::uint8_t> ExifWithOrientation(int orientation) {
  return {'I',  'I',  42, 0, 8, 0, 0, 0,                                      // header, IFD0 at 8
          1,    0,                                                            // one entry
          0x12, 0x01, 3,  0, 1, 0, 0, 0, std::uint8_t(orientation), 0, 0, 0,  // Orientation, SHORT
          0,    0,    0,  0};                                                 // no next IFD
}

// Writes a stored JPEG (left half red, right half blue) with the given orientation tag.
QString WriteJpeg(const QString& path, int orientation, int w = 40, int h = 20) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? Rgb{220, 30, 30} : Rgb{30, 30, 220});
  img.params.meta.exif = ExifWithOrientation(orientation);
  std::vector<std::uint8_t> bytes;
  if (!EncodeImage(img, OutputFormat::JPEG, bytes) ||
      !WriteFileAtomically(path.toStdString(), bytes.data(), bytes.size()))
    return {};
  return path;
}

TResizerSettings Page(int format) {
  TResizerSettings page;
  page.OutputFormat = format;
  return page;
}

}  // namespace

class PreviewWorkTest : public QObject {
  Q_OBJECT

  QTemporaryDir files_;
  QTemporaryDir temp_;  // the system's temporary folder of this test

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid() && temp_.isValid());
    qputenv("TMPDIR", temp_.path().toLocal8Bit());
    QCOMPARE(QDir::tempPath(), QDir(temp_.path()).canonicalPath());
  }

  void kilobytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::newRow("nothing") << qint64(0) << "0 KB"
                             << "0 KB";
    QTest::newRow("one byte") << qint64(1) << "1 KB"
                              << "1 KB";
    QTest::newRow("exactly 1 KB") << qint64(1024) << "1 KB"
                                  << "1 KB";
    QTest::newRow("1536 bytes") << qint64(1536) << "2 KB"
                                << "2 KB";
    QTest::newRow("grouped") << qint64(5000000) << "4,883 KB"
                             << "4.883 KB";
    QTest::newRow("beyond 32 bits") << qint64(5) * 1024 * 1024 * 1024 << "5,242,880 KB"
                                    << "5.242.880 KB";
  }
  void kilobytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, english);
    QFETCH(QString, german);
    QCOMPARE(KilobyteText(bytes, QLocale(QLocale::English, QLocale::UnitedStates)), english);
    QCOMPARE(KilobyteText(bytes, QLocale(QLocale::German, QLocale::Germany)), german);
  }

  void statusTexts() {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    PreviewOutcome o;
    o.path = QStringLiteral("/photos/2024/IMG_0001.JPG");
    o.sourceWidth = 6000;
    o.sourceHeight = 4000;
    o.sourceBytes = 8123456;
    o.resultWidth = 1500;
    o.resultHeight = 1000;
    o.resultBytes = 1536;
    QCOMPARE(ConversionStatusText(o, 4, en),
             QStringLiteral("IMG_0001.JPG (6000 x 4000    7,934 KB)  --->  JP2 Format (1500 x "
                            "1000    2 KB)"));
    // An index outside the list counts as JPEG.
    QVERIFY(ConversionStatusText(o, 9, en).contains(QStringLiteral("  --->  JPEG Format (")));
    QCOMPARE(ViewImageStatusText(o, 3, 17, en),
             QStringLiteral("IMG_0001.JPG (6000 x 4000    7,934 KB)  [ 3 / 17 ]"));
  }

  void fitIntoBox_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("same shape") << QSize(640, 480) << QSize(200, 150);
    QTest::newRow("wide") << QSize(6000, 2000) << QSize(200, 67);
    QTest::newRow("tall") << QSize(300, 600) << QSize(75, 150);
    QTest::newRow("small is enlarged") << QSize(20, 10) << QSize(200, 100);
    QTest::newRow("a line") << QSize(5000, 1) << QSize(200, 1);
  }
  void fitIntoBox() {
    QFETCH(QSize, image);
    QFETCH(QSize, fitted);
    QCOMPARE(FitIntoBox(image, QSize(200, 150)), fitted);
  }

  // The in-memory result holds upright pixels whatever orientation tag it carries: it is not
  // turned a second time, whichever way the preview converted.
  void resultIsShownUpright_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("keepExif");
    QTest::newRow("PNG") << 3 << true;
    QTest::newRow("JPEG keeping Exif") << 0 << true;
    QTest::newRow("JPEG without Exif") << 0 << false;
  }
  void resultIsShownUpright() {
    QFETCH(int, format);
    QFETCH(bool, keepExif);
    const QString input = WriteJpeg(files_.filePath(QStringLiteral("turned.jpg")), 6);
    TResizerSettings page = Page(format);
    page.IOPara.JPEGKeepEXIF = keepExif;
    const PreviewOutcome o = ConvertForPreview(input, PreviewSettingsFrom(page));
    QCOMPARE(QSize(o.sourceWidth, o.sourceHeight), QSize(20, 40));
    QCOMPARE(QSize(o.resultWidth, o.resultHeight), QSize(20, 40));
    QVERIFY(o.picture != nullptr);
    QCOMPARE(o.picture->size(), QSize(20, 40));
    // A quarter turn clockwise puts the stored left (red) half on top.
    QVERIFY(qRed(o.picture->full().pixel(10, 5)) > 150);
    QCOMPARE(o.sourceBytes, QFileInfo(input).size());
  }

  // A JPEG that keeps its source's Exif block: the size shown is that of the file the run
  // writes, whose block is rewritten for the output.
  void exifSizeIsTheWrittenFilesSize() {
    const QString input = WriteJpeg(files_.filePath(QStringLiteral("exif.jpg")), 1);
    TResizerSettings page = Page(0);
    page.IOPara.JPEGKeepEXIF = true;
    const ConvertSettings settings = PreviewSettingsFrom(page);
    const PreviewOutcome o = ConvertForPreview(input, settings);

    const QString written = files_.filePath(QStringLiteral("written.jpg"));
    Image work;
    QCOMPARE(int(ConvertFile(work, input, written, settings).status), int(ConvertStatus::Written));
    QCOMPARE(o.resultBytes, QFileInfo(written).size());
    QCOMPARE(QDir(temp_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

  // A JPEG that is only cropped is cropped without re-encoding, as the run does it: the preview
  // shows the run's file, upright, with its size; no file is left in the temporary folder, also
  // when the conversion fails.
  void losslessCropShowsTheRunsFile_data() {
    QTest::addColumn<bool>("keepExif");
    QTest::newRow("keeping Exif") << true;
    QTest::newRow("without Exif") << false;
  }
  void losslessCropShowsTheRunsFile() {
    QFETCH(bool, keepExif);
    // Stored 96 x 64, turned a quarter clockwise: upright 64 x 96, cropped to 1:2.
    const QString input = WriteJpeg(files_.filePath(QStringLiteral("crop.jpg")), 6, 96, 64);
    TResizerSettings page = Page(0);
    page.UseAdvancedOptions = true;
    page.AdvancedOptions.UseCrop = true;
    page.AdvancedOptions.CropMethod = 2;
    page.AdvancedOptions.CropRW = QStringLiteral("1");
    page.AdvancedOptions.CropRH = QStringLiteral("2");
    page.IOPara.JPEGKeepEXIF = keepExif;
    const ConvertSettings settings = PreviewSettingsFrom(page);

    const PreviewOutcome o = ConvertForPreview(input, settings);
    const QString written = files_.filePath(QStringLiteral("cropped.jpg"));
    Image work;
    QCOMPARE(int(ConvertFile(work, input, written, settings).status), int(ConvertStatus::Written));
    QCOMPARE(o.resultBytes, QFileInfo(written).size());
    Image run;
    QVERIFY(LoadImage(written.toStdString(), run));
    QCOMPARE(QSize(o.resultWidth, o.resultHeight), QSize(run.width(), run.height()));
    QCOMPARE(QSize(o.resultWidth, o.resultHeight), QSize(48, 96));
    QVERIFY(o.picture != nullptr);
    QCOMPARE(QDir(temp_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    const QString broken = files_.filePath(QStringLiteral("broken.jpg"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0 not really a picture");
    f.close();
    const PreviewOutcome none = ConvertForPreview(broken, settings);
    QVERIFY(none.picture == nullptr);
    QCOMPARE(none.resultBytes, 0);
    QCOMPARE(QDir(temp_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
};

QTEST_MAIN(PreviewWorkTest)
#include "PreviewWorkTest.moc"
