#include <QtTest>

#include "ui/common/ZoomLadder.h"

class ZoomLadderTest : public QObject {
  Q_OBJECT
 private slots:
  void fitZoom_data() {
    QTest::addColumn<int>("imageW");
    QTest::addColumn<int>("imageH");
    QTest::addColumn<int>("clientW");
    QTest::addColumn<int>("clientH");
    QTest::addColumn<double>("fit");
    QTest::addColumn<double>("whole");
    // An image without pixels is shown at 100.
    QTest::newRow("empty") << 0 << 10 << 500 << 500 << 100.0 << 100.0;
    // Fits with exactly the 4-pixel margin: 100, never an enlargement (the uncapped zoom is
    // still 100 here, above it for a smaller picture).
    QTest::newRow("fits exactly") << 96 << 46 << 100 << 50 << 100.0 << 100.0;
    QTest::newRow("small") << 48 << 23 << 100 << 50 << 100.0 << 200.0;
    // One pixel too wide: the width decides.
    QTest::newRow("one pixel over") << 97 << 46 << 100 << 50 << 9600.0 / 97 << 9600.0 / 97;
    // A camera picture in a window: the smaller ratio of the two sides.
    QTest::newRow("camera") << 6000 << 4000 << 1004 << 604 << 15.0 << 15.0;
    QTest::newRow("portrait") << 3000 << 6000 << 1504 << 604 << 10.0 << 10.0;
  }
  void fitZoom() {
    QFETCH(int, imageW);
    QFETCH(int, imageH);
    QFETCH(int, clientW);
    QFETCH(int, clientH);
    QFETCH(double, fit);
    QFETCH(double, whole);
    QCOMPARE(bv::FitZoom(imageW, imageH, clientW, clientH), fit);
    QCOMPARE(bv::WholeImageZoom(imageW, imageH, clientW, clientH), whole);
  }

  void steps_data() {
    QTest::addColumn<double>("fit");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // f = 33 stands in for its nearest step 30: stepping passes through 33, not 30.
    QTest::newRow("33 from 20") << 33.0 << 20.0 << 33.0 << 15.0;
    QTest::newRow("33 from 40") << 33.0 << 40.0 << 50.0 << 33.0;
    QTest::newRow("33 from 33") << 33.0 << 33.0 << 40.0 << 20.0;
    // f = 100 marks the step 100 itself.
    QTest::newRow("100 from 80") << 100.0 << 80.0 << 100.0 << 60.0;
    QTest::newRow("100 from 100") << 100.0 << 100.0 << 125.0 << 80.0;
    // Halfway between 30 and 40 the upper step is replaced: 40 is never reached.
    QTest::newRow("tie from 30") << 35.0 << 30.0 << 35.0 << 20.0;
    QTest::newRow("tie from 35") << 35.0 << 35.0 << 50.0 << 30.0;
    // At the ends of the ladder nothing changes; a fit at an end marks no step.
    QTest::newRow("top") << 50.0 << 5000.0 << 5000.0 << 3000.0;
    QTest::newRow("bottom") << 50.0 << 2.0 << 5.0 << 2.0;
    QTest::newRow("fit 2") << 2.0 << 2.0 << 5.0 << 2.0;
    // Between steps (a fit zoom reached earlier): the next step either way.
    QTest::newRow("between") << 100.0 << 110.0 << 125.0 << 100.0;
  }
  void steps() {
    QFETCH(double, fit);
    QFETCH(double, zoom);
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(bv::NextZoomIn(fit, zoom), in);
    QCOMPARE(bv::NextZoomOut(fit, zoom), out);
  }
};

QTEST_APPLESS_MAIN(ZoomLadderTest)
#include "ZoomLadderTest.moc"
