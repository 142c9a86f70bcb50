#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "imaging/ColorAdjust.h"
#include "ui/common/ZoomImageView.h"
#include "ui/preview/FullPreview.h"
#include "ui/preview/PreviewWork.h"

using namespace bv;

namespace {

// A picture with a gradient in each channel, so that every adjustment changes it.
void WritePicture(const QString& path, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) % 256));
  QVERIFY(img.save(path));
}

bool SamePixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), a.rowBytes()) != 0) return false;
  return true;
}

AdjustmentValues Adjusted() {
  AdjustmentValues v;
  v.brightness = 30;
  v.contrast = 20;
  v.gammaSlider = 150;
  v.saturation = -40;
  v.sharpen = 3;
  v.sepia = true;
  return v;
}

}  // namespace

// The Input List: the folder "pics" with a.png and b.png, then c.png.
class FullPreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  TInputList list_;

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Prepares a showing as the dialog's button does, and waits until the picture is in.
  static void Show(TFullPreview& w, const AdjustmentValues& v = {}) {
    w.PrepareShowing(v);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isWorking() && !w.currentFile().isEmpty(), 10000);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).mkdir(QStringLiteral("pics"));
    WritePicture(Path(QStringLiteral("pics/a.png")), 640, 480);
    WritePicture(Path(QStringLiteral("pics/b.png")), 300, 600);
    WritePicture(Path(QStringLiteral("c.png")), 1200, 900);
    list_.Clear();
    list_.AddPathsToInputList({Path(QStringLiteral("pics")), Path(QStringLiteral("c.png"))});
    QVERIFY(list_.changed);
  }

  // The first file in tree order is loaded; the Before box is the fitted thumbnail.
  void loadsTheFirstFile() {
    TFullPreview w(list_);
    Show(w);
    QCOMPARE(w.currentFile(), Path(QStringLiteral("pics/a.png")));
    QVERIFY(!list_.changed);
    QCOMPARE(w.tree()->topLevelItemCount(), 2);
    QCOMPARE(w.view()->imageSize(), QSize(640, 480));
    QCOMPARE(QSize(w.beforeImage().width(), w.beforeImage().height()), QSize(200, 150));
    QCOMPARE(w.view()->zoom(), 100.0);  // new pictures open at 100 % until "Fit"
  }

  // The After box is the thumbnail adjusted exactly as a conversion adjusts, once for a burst of
  // changes (the 10 ms timer).
  void afterBoxFollowsTheValues() {
    TFullPreview w(list_);
    Show(w);
    QTRY_VERIFY(SamePixels(w.afterImage(), w.beforeImage()));
    QSignalSpy updated(&w, &TFullPreview::afterBoxUpdated);
    w.setValues(Adjusted());
    QCOMPARE(updated.count(), 0);
    QVERIFY(updated.wait(1000));
    QTest::qWait(50);
    QCOMPARE(updated.count(), 1);
    Image expected = w.beforeImage();
    QVERIFY(AdjustColors(expected, Adjusted().params()));
    QVERIFY(SamePixels(w.afterImage(), expected));
    QVERIFY(!SamePixels(w.afterImage(), w.beforeImage()));
  }

  // The second press with the same values shows the kept result; a changed value makes it anew.
  void holdDownComputesOnce() {
    TFullPreview w(list_);
    Show(w, Adjusted());
    QSignalSpy computed(&w, &TFullPreview::fullSizeComputed);
    QSignalSpy shown(&w, &TFullPreview::fullSizeShown);
    const auto original = w.view()->picture();

    w.BntPreviewPressed();
    QVERIFY(computed.wait(10000));
    QCOMPARE(shown.count(), 1);
    Image expected;
    QVERIFY(LoadForPreview(w.currentFile(), expected));
    QVERIFY(AdjustColors(expected, Adjusted().params()));
    QCOMPARE(w.view()->picture()->full(), ToDisplayImage(expected));
    w.BntPreviewReleased();
    QCOMPARE(w.view()->picture(), original);

    w.BntPreviewPressed();
    QCOMPARE(shown.count(), 2);
    QCOMPARE(computed.count(), 1);
    QVERIFY(w.view()->picture() != original);
    w.BntPreviewReleased();

    w.findChild<QSlider*>(QStringLiteral("BrightSlide"))->setValue(-10);
    w.BntPreviewPressed();
    QVERIFY(computed.wait(10000));
    QCOMPARE(computed.count(), 2);
    w.BntPreviewReleased();
  }

  // Esc, "Close" and the frame all give the values back; there is no way to discard them.
  void closingWritesBack_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Close") << "Close";
    QTest::newRow("frame") << "frame";
  }
  void closingWritesBack() {
    QFETCH(QString, how);
    TFullPreview w(list_);
    QTimer::singleShot(0, &w, [&] {
      w.findChild<QSlider*>(QStringLiteral("ContrastSlide"))->setValue(-35);
      w.findChild<QDoubleSpinBox*>(QStringLiteral("GammaEdit"))->setValue(2.5);
      w.findChild<QCheckBox*>(QStringLiteral("ChkNegative"))->setChecked(true);
      if (how == QLatin1String("Esc")) {
        QTest::keyClick(&w, Qt::Key_Escape);
      } else if (how == QLatin1String("Close")) {
        w.findChild<QPushButton*>(QStringLiteral("BntClose"))->click();
      } else {
        w.close();
      }
    });
    AdjustmentValues start;
    start.brightness = 12;
    const AdjustmentValues got = w.Execute(start);
    QVERIFY(!w.isVisible());
    QCOMPARE(got.brightness, 12);
    QCOMPARE(got.contrast, -35);
    QCOMPARE(got.gammaSlider, 250);
    QVERIFY(got.negative);
    TOptionsInfo options;
    got.WriteTo(options);
    QCOMPARE(options.gamma, 2.5);
    QCOMPARE(AdjustmentValues::From(options), got);
  }

  // Reset: every box to its neutral value and all three effects off, Sepia included; sliders and
  // number boxes stay equal (gamma: box x 100), and the wheel moves a slider by one.
  void resetAndRows() {
    TFullPreview w(list_);
    w.setValues(Adjusted());
    auto* gammaSlide = w.findChild<QSlider*>(QStringLiteral("GammaSlide"));
    auto* gammaEdit = w.findChild<QDoubleSpinBox*>(QStringLiteral("GammaEdit"));
    QCOMPARE(gammaEdit->value(), 1.5);
    gammaEdit->setValue(0.37);
    QCOMPARE(gammaSlide->value(), 37);
    auto* hueSlide = w.findChild<QSlider*>(QStringLiteral("HueSlide"));
    QWheelEvent down(QPointF(5, 5), hueSlide->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(hueSlide, &down);
    QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("HueEdit"))->value(), 1);

    w.BntResetClick();
    QCOMPARE(w.values(), AdjustmentValues());
    QCOMPARE(gammaEdit->value(), 1.0);
    QCOMPARE(w.findChild<QSpinBox*>(QStringLiteral("SharpenEdit"))->value(), 0);
  }

  // The tree is copied again only when the Input List changed; otherwise the picture and its
  // zoom stay as they were.
  void reopening() {
    TFullPreview w(list_);
    Show(w);
    QTreeWidgetItem* c = w.tree()->topLevelItem(1);
    w.tree()->setCurrentItem(c);
    QTRY_COMPARE_WITH_TIMEOUT(w.currentFile(), Path(QStringLiteral("c.png")), 10000);
    w.LinkFitClick();
    QVERIFY(!w.keep100());
    w.view()->setZoom(250);
    w.hide();

    w.PrepareShowing({});
    QCOMPARE(w.currentFile(), Path(QStringLiteral("c.png")));
    QCOMPARE(w.view()->zoom(), 250.0);
    QCOMPARE(w.tree()->currentItem(), c);
    w.hide();

    WritePicture(Path(QStringLiteral("d.png")), 64, 48);
    list_.AddPathsToInputList({Path(QStringLiteral("d.png"))});
    Show(w);
    QCOMPARE(w.tree()->topLevelItemCount(), 3);
    QCOMPARE(w.currentFile(), Path(QStringLiteral("pics/a.png")));
    // Out of keep-100 mode a new picture opens at its fit zoom.
    QCOMPARE(w.view()->zoom(), w.view()->fitZoom());
  }
};

QTEST_MAIN(FullPreviewTest)
#include "FullPreviewTest.moc"
