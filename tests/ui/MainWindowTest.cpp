#include <QTabWidget>
#include <QtTest>

#include "ui/mainwindow/MainWindow.h"

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void showsBothPages() {
    bv::TMainForm w;
    w.show();
    auto* tabs = w.findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Batch Convert"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Batch Rename"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
