/*
 * Tests a zoomable image view by driving it as a user would and checking zoom, scroll offset,
 * cursor shape and drawn pixels. Before every test slot, init builds a fresh 404 x 304 window
 * showing a 2000 x 1000 picture at fit zoom, and cleanup destroys it, so no test sees another's
 * zoom or scroll state. Each pixel's colour encodes its own position, so a grabbed screenshot can
 * be traced back to the image pixels it shows.
 */
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "ui/common/ZoomImageView.h"
#include "ui/common/ZoomLadder.h"

using bv::ZoomImageView;

namespace {

// A picture whose every pixel tells its position, so that what is drawn can be checked.
QImage PositionImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  // Red holds x mod 256, green y mod 256, and blue the 256-blocks of x times 16 plus those of y;
  // pixel (700, 300), for example, gives red 188, green 44, blue 33.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
  return img;
}

}  // namespace

class ZoomImageViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ZoomImageView> view_;

 private slots:
  void init() {
    view_ = std::make_unique<ZoomImageView>();
    view_->resize(404, 304);
    view_->show();
    // Waiting for exposure gives the viewport its real size before fitZoom is computed from it.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    view_->setImage(PositionImage(2000, 1000));
    view_->setZoom(view_->fitZoom());
  }
  void cleanup() { view_.reset(); }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("zoom");  // 0: the fit zoom
    QTest::newRow("3") << int(Qt::Key_3) << 300.0;
    QTest::newRow("9") << int(Qt::Key_9) << 900.0;
    QTest::newRow("A") << int(Qt::Key_A) << 100.0;
    QTest::newRow("0") << int(Qt::Key_0) << 0.0;
    QTest::newRow("B") << int(Qt::Key_B) << 0.0;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0.0;
    // From 100, one rung up the ladder is 125 and one rung down is 80, so + and = give the same
    // result.
    QTest::newRow("+") << int(Qt::Key_Plus) << 125.0;
    QTest::newRow("=") << int(Qt::Key_Equal) << 125.0;
    QTest::newRow("-") << int(Qt::Key_Minus) << 80.0;
  }
  void keys() {
    QFETCH(int, key);
    QFETCH(double, zoom);
    view_->setZoom(100);
    QSignalSpy chosen(view_.get(), &ZoomImageView::userZoomed);
    QTest::keyClick(view_.get(), Qt::Key(key));
    QCOMPARE(view_->zoom(), zoom == 0 ? view_->fitZoom() : zoom);
    QCOMPARE(chosen.count(), 1);
    // The signal's flag is true only for the keys that land on the fit zoom.
    QCOMPARE(chosen.first().first().toBool(), zoom == 0);
  }

  void zoomKeepsTheCentrePoint() {
    view_->setZoom(100);
    view_->setScrollOffset({500, 200});
    // Centre in content coordinates at 100 percent; at 200 percent the same image point should lie
    // at twice those coordinates, within a pixel of rounding.
    const QPointF centre = QPointF(view_->scrollOffset()) +
                           QPointF(view_->viewport()->width(), view_->viewport()->height()) / 2;
    view_->setZoom(200);
    const QPointF after = QPointF(view_->scrollOffset()) +
                          QPointF(view_->viewport()->width(), view_->viewport()->height()) / 2;
    QVERIFY(std::abs(after.x() - 2 * centre.x()) <= 1);
    QVERIFY(std::abs(after.y() - 2 * centre.y()) <= 1);
  }

  void wheelWalksTheLadder() {
    const double fit = view_->fitZoom();
    // An angle delta of 120 is one full wheel notch, so it zooms in one rung from fit.
    QWheelEvent up(QPointF(50, 50), view_->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &up);
    QCOMPARE(view_->zoom(), bv::NextZoomIn(fit, fit));
    // Half notches (touch pads) add up to one step.
    QWheelEvent half(QPointF(50, 50), view_->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -60),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Minus 60 is half a notch: the first one alone leaves the zoom unchanged, and the second
    // completes a step back down to fit.
    QApplication::sendEvent(view_->viewport(), &half);
    QCOMPARE(view_->zoom(), bv::NextZoomIn(fit, fit));
    QApplication::sendEvent(view_->viewport(), &half);
    QCOMPARE(view_->zoom(), fit);
  }

  // The open hand shows only when the image is larger than the view; dragging pans and shows the
  // closed hand, which no zoom change replaces while the button is held.
  void dragAndCursor() {
    QWidget* vp = view_->viewport();
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
    view_->setZoom(100);
    const QCursor open = view_->restingCursor();
    QVERIFY(open.shape() != Qt::ArrowCursor);
    QCOMPARE(vp->cursor().shape(), open.shape());

    const QPoint start = view_->scrollOffset();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(vp, QPoint(100, 100));
    // Moving from (200, 150) to (100, 100) drags the picture left 100 and up 50, so the offset
    // grows by that much.
    QCOMPARE(view_->scrollOffset(), start + QPoint(100, 50));
    QVERIFY(view_->isDragging());
    const Qt::CursorShape dragging = vp->cursor().shape();
    // At fit zoom the resting cursor is the arrow, as the first check shows, yet the closed hand
    // must stay until release.
    view_->setZoom(view_->fitZoom());
    QCOMPARE(vp->cursor().shape(), dragging);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
  }

  // Only the visible part is drawn, and it is the right part at the right scale.
  void drawsTheVisiblePart() {
    view_->setZoom(200);
    view_->setScrollOffset({1000, 600});
    const QImage shot = view_->viewport()->grab().toImage();
    // Screen pixel (x, y) shows image pixel ((1000 + x) / 2, (600 + y) / 2).
    for (const QPoint at : {QPoint(11, 21), QPoint(301, 201)}) {
      const QRgb shown = shot.pixel(at);
      // At (11, 21) this gives image pixel (505, 310), so red 249 and green 54 are expected, with
      // one unit allowed for scaling.
      const int ix = (1000 + at.x()) / 2, iy = (600 + at.y()) / 2;
      QVERIFY2(std::abs(qRed(shown) - ix % 256) <= 1 && std::abs(qGreen(shown) - iy % 256) <= 1,
               qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }
  }
};

// The moc include supplies the Q_OBJECT code for the class defined in this source file.
QTEST_MAIN(ZoomImageViewTest)
#include "ZoomImageViewTest.moc"
