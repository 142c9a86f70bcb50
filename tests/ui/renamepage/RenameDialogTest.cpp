/*
 * Tests the rename progress dialog in two ways: a job reports finished rows through RowFinished
 * and the dialog turns them into table rows, outcome counters, a "n of m files" label, a progress
 * bar and a percent prefix on the main window's title. SetJob takes the work and a callback for
 * Cancel. When the work ends, the button changes from Cancel to Done and closing accepts the
 * dialog. Pressing Cancel mid-run calls the stop callback and rejects the dialog, and every row
 * reported so far stays counted.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <thread>

#include "../support/UiTestSupport.h"
#include "ui/common/RunRowsModel.h"
#include "ui/common/WindowServices.h"
#include "ui/renamepage/RenameDialog.h"

using namespace bv;

namespace {

QString Label(QDialog& d, const char* name) {
  return d.findChild<QLabel*>(name)->text();
}

QPushButton* Button(QDialog& d) {
  return d.findChild<QPushButton*>("BntCancel");
}

// Paths are derived from the number, so 2 gives "/p/in2.jpg" and "/p/out2.jpg", which the row cell
// checks below rely on.
RenameRow Row(int number, RenameOutcome outcome, const QString& reason = {}) {
  RenameRow r;
  r.number = number;
  r.outcome = outcome;
  r.source = QStringLiteral("/p/in%1.jpg").arg(number);
  r.target = QStringLiteral("/p/out%1.jpg").arg(number);
  r.reason = reason;
  return r;
}

}  // namespace

class RenameDialogTest : public QObject {
  Q_OBJECT

  QWidget main;

 private slots:
  // The dialog writes its percent into this widget's title, so it must be registered before any
  // test shows a dialog.
  void initTestCase() {
    main.setWindowTitle(QStringLiteral("Brisvane 2.7"));
    SetMainWindowWidget(&main);
  }

  void rowsCountsAndTheTitleFollowTheRunThenItWaitsForDone() {
    // Four files expected; one vanished before its turn, so the gauge stops at three.
    TRenameDialog dialog(4);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Image Rename"));
    QCOMPARE(Label(dialog, "LabelFiles"), QStringLiteral("0 files"));
    QCOMPARE(Label(dialog, "LabelTotalRenamed"), QStringLiteral("0"));
    QCOMPARE(Button(dialog)->text(), QStringLiteral("Cancel"));
    // The first callable is the work and the second runs on Cancel; it is a no-op here because
    // this run is never cancelled.
    dialog.SetJob(
        [&] {
          dialog.RowFinished(Row(1, RenameOutcome::OK));
          dialog.RowFinished(Row(2, RenameOutcome::Failed, QStringLiteral("Permission denied")));
          dialog.RowFinished(Row(3, RenameOutcome::ExistSkip));
        },
        [] {});
    dialog.show();
    QVERIFY(test::WaitFor([&] { return dialog.finished(); }));
    QCOMPARE(dialog.rows()->rowCount(), 3);
    QCOMPARE(dialog.rows()->cells(1), (QStringList{"2", "/p/in2.jpg", "/p/out2.jpg", "Failed"}));
    QCOMPARE(dialog.rows()->cells(2).last(), QStringLiteral("Exist,skip"));
    // The reason a file failed is the row's tooltip; the paths show themselves whole.
    QCOMPARE(dialog.rows()->index(1, 3).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Permission denied"));
    QCOMPARE(dialog.rows()->index(1, 1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("/p/in2.jpg"));
    QCOMPARE(Label(dialog, "LabelTotalRenamed"), QStringLiteral("1"));
    QCOMPARE(Label(dialog, "LabelTotalFailed"), QStringLiteral("1"));
    QCOMPARE(Label(dialog, "LabelTotalSkipped"), QStringLiteral("1"));
    // Only three rows were reported against the expected four, so the count stops at three instead
    // of reaching the total.
    QCOMPARE(Label(dialog, "LabelFiles"), QStringLiteral("3 of 4 files"));
    QCOMPARE(dialog.findChild<QProgressBar*>("PBar")->value(), 3);
    // 3 of 4 is 75 %; the title keeps it until the page puts the caption back.
    QCOMPARE(main.windowTitle(), QStringLiteral("75% Brisvane 2.7"));
    QCOMPARE(Button(dialog)->text(), QStringLiteral("Done"));
    QVERIFY(dialog.isVisible());
    Button(dialog)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void cancelStopsTheRunAtTheNextFileAndClosesTheWindow() {
    TRenameDialog dialog(1000);
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    dialog.SetJob(
        [&] {
          // The flag is checked before each file, so a cancel takes effect at the next iteration;
          // the short sleep keeps the run going long enough to click Cancel.
          for (int i = 1; i <= 1000 && !stop; ++i) {
            dialog.RowFinished(Row(i, RenameOutcome::OK));
            made = i;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        },
        [&] { stop = true; });
    // The hook is set before exec() because exec() blocks until the dialog closes.
    test::WhenModalOpens<TRenameDialog>([&](TRenameDialog* d) {
      QVERIFY(test::WaitFor([&] { return d->rows()->rowCount() >= 5; }));
      Button(*d)->click();
    });
    const int result = dialog.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(dialog.cancelled());
    // Below 1000 shows that the loop ended on the stop flag and not by running out of files.
    QVERIFY(made < 1000);
    // Every file renamed before the cancel is in the list and counted.
    QCOMPARE(dialog.rows()->rowCount(), made.load());
    QCOMPARE(Label(dialog, "LabelTotalRenamed"), QString::number(made.load()));
  }
};

QTEST_MAIN(RenameDialogTest)
#include "RenameDialogTest.moc"
