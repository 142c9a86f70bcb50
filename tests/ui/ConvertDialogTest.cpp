/*
 * Checks the conversion progress dialog from start to close. Each test writes input files under a
 * temporary folder, builds a TConvertDialog with a conversion function that writes a given number
 * of bytes, sleeps or fails on demand, then shows the dialog, which runs the list. WaitFor keeps
 * events flowing until the dialog reports finished or hides. The rows model's columns, the total
 * labels and the questions and errors recorded by ScriptedBoxes are then compared with expected
 * text.
 */
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "support/UiTestSupport.h"
#include "ui/convertpage/ConvertDialog.h"
#include "ui/convertpage/ConvertRowsModel.h"

using namespace bv;
using bv::test::ScriptedBoxes;

namespace {

// Writes `size` bytes at the output, as a conversion would.
ConvertResult WriteOutput(const QString& output, qint64 size) {
  QFile f(output);
  ConvertResult r;
  // When the file cannot be opened the result is Failed with no error text; otherwise the file
  // holds exactly `size` bytes, which is what the dialog's size columns read.
  if (!f.open(QIODevice::WriteOnly)) {
    r.status = ConvertStatus::Failed;
    return r;
  }
  f.write(QByteArray(int(size), 'o'));
  r.status = ConvertStatus::Written;
  return r;
}

// Controls are found by object name, so these checks depend on the names the dialog gives its
// labels and buttons.
QString Label(QDialog& d, const char* name) {
  return d.findChild<QLabel*>(name)->text();
}

// Gathers one column's display text from every row, so a whole column compares in one QCOMPARE.
QStringList Column(TConvertRowsModel* rows, int c) {
  QStringList cells;
  for (int r = 0; r < rows->rowCount(); ++r) cells << rows->index(r, c).data().toString();
  return cells;
}

}  // namespace

class ConvertDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  // `in` and `out` are folders inside tmp; init() empties and recreates them before each test.
  QString in, out;

  // `n` input files of `size` bytes in a folder of their own.
  TInputList MakeList(int n, qint64 size) {
    TInputList list;
    QStringList paths;
    for (int i = 1; i <= n; ++i) {
      // Zero-padding to three digits gives names such as f007.jpg for i = 7, so expected output
      // paths like f001.png can be written out in full.
      paths << in + QStringLiteral("/f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
      test::WriteBytes(paths.last(), size);
    }
    list.AddPathsToInputList(paths);
    return list;
  }

  // In these tests format 3 gives outputs ending in .png, and two jobs let files convert in
  // parallel.
  RunConfig Config() const {
    RunConfig c;
    c.page.OutputFolder = out;
    c.jobs = 2;
    c.page.OutputFormat = 3;
    return c;
  }

 private slots:
  // Qt Test calls init() before every test function, so no test sees files that another one left
  // behind.
  void init() {
    in = tmp.filePath(QStringLiteral("in"));
    out = tmp.filePath(QStringLiteral("out"));
    QDir(in).removeRecursively();
    QDir(out).removeRecursively();
    QDir().mkpath(in);
    QDir().mkpath(out);
  }

  // Each 579000-byte input is 565.4 KB and is shown rounded up as 566KB; each 232000-byte output
  // is 40% of it, which column 6 shows.
  void runListsRowsAndTotalsWithTheLocaleGroupingThenWaitsForDone() {
    // Whatever decimal separator the program uses, sizes keep the user's digit grouping.
    QLocale::setDefault(QLocale::c());
    // 1,158,000 bytes in, 464,000 out: 1,131KB to 454KB, 40 %, 678KB saved.
    TInputList list = MakeList(2, 579000);
    TConvertDialog dialog(list, Config(), nullptr,
                          [](Image&, const QString&, const QString& o, const ConvertSettings&) {
                            return WriteOutput(o, 232000);
                          });
    // Before show() no run has begun, so the labels hold their empty values.
    QCOMPARE(Label(dialog, "LabelFiles"), QStringLiteral("0 files"));
    QCOMPARE(Label(dialog, "LabelTotalOSize"), QStringLiteral("0 KB"));
    // Showing the dialog starts the run; WaitFor turns the event loop until finished() becomes
    // true.
    dialog.show();
    QVERIFY(test::WaitFor([&] { return dialog.finished(); }));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Image Conversion"));
    TConvertRowsModel* rows = dialog.rows();
    QCOMPARE(Column(rows, 0), QStringList({"1", "2"}));
    QCOMPARE(Column(rows, 2), QStringList({out + "/f001.png", out + "/f002.png"}));
    QCOMPARE(Column(rows, 3), QStringList({"OK", "OK"}));
    QCOMPARE(Column(rows, 4), QStringList({"566KB", "566KB"}));
    QCOMPARE(Column(rows, 6), QStringList({"40%", "40%"}));
    // Grouped as the user's locale groups digits ("1,131KB" here, "1.131KB" in German).
    QCOMPARE(Label(dialog, "LabelTotalOSize"), QLocale::system().toString(1131) + "KB");
    QCOMPARE(Label(dialog, "LabelTotalNSize"), QStringLiteral("454KB"));
    QCOMPARE(Label(dialog, "LabelSavePer"), QStringLiteral("40"));
    QCOMPARE(Label(dialog, "LabelSaveKB"), QStringLiteral("678"));
    QCOMPARE(Label(dialog, "LabelFiles"), QStringLiteral("2 of 2 files"));
    QCOMPARE(Label(dialog, "TimeLeft"), QStringLiteral("00:00:00"));
    // Three files or fewer never show the time left.
    QVERIFY(!dialog.findChild<QLabel*>("LabelLeft")->isVisible());
    auto* button = dialog.findChild<QPushButton*>("BntCancel");
    // After a finished run the cancel button reads Done, and clicking it accepts the dialog
    // instead of cancelling.
    QCOMPARE(button->text(), QStringLiteral("Done"));
    QVERIFY(dialog.isVisible());
    button->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void cancelStopsTheRunAndClosesTheWindow() {
    // 60 files at 20 ms each over two jobs need about 600 ms, so Cancel arrives while the run is
    // still going after the first three rows.
    TInputList list = MakeList(60, 10);
    // Atomic because the conversion function runs on worker threads while the test reads the
    // count.
    std::atomic<int> converted{0};
    TConvertDialog dialog(list, Config(), nullptr,
                          [&](Image&, const QString&, const QString& o, const ConvertSettings&) {
                            QThread::msleep(20);
                            ++converted;
                            return WriteOutput(o, 5);
                          });
    dialog.show();
    QVERIFY(test::WaitFor([&] { return dialog.rows()->rowCount() >= 3; }));
    dialog.findChild<QPushButton*>("BntCancel")->click();
    QVERIFY(test::WaitFor([&] { return !dialog.isVisible(); }));
    QVERIFY(dialog.cancelled());
    QVERIFY(!dialog.finished());
    const int shown = dialog.rows()->rowCount();
    QVERIFY(shown < 60);
    // Every file that was written has its row; nothing runs on after the window closed.
    QCOMPARE(converted.load(), int(QDir(out).entryList(QDir::Files).size()));
    // The pause gives any worker still busy a chance to write; the file count must stay where it
    // was when the window closed.
    QThread::msleep(100);
    QCOMPARE(int(QDir(out).entryList(QDir::Files).size()), converted.load());
    QVERIFY(shown >= converted.load());
  }

  void overwriteQuestionHasFiveButtonsAndCancelEndsTheRun() {
    ScriptedBoxes boxes;
    TInputList list = MakeList(4, 10);
    // f001, f002 and f004 already exist as 3-byte files, so three outputs collide and f003 does
    // not.
    for (const char* f : {"f001.png", "f002.png", "f004.png"}) test::WriteBytes(out + "/" + f, 3);
    RunConfig config = Config();
    // One job makes the questions come in file order, so the answers line up with f001 and then
    // f002.
    config.jobs = 1;
    auto write = [](Image&, const QString&, const QString& o, const ConvertSettings&) {
      return WriteOutput(o, 7);
    };
    // No for the first, then Yes to All: the later existing output is replaced without asking.
    boxes.answers = {BoxButton::No, BoxButton::YesToAll};
    {
      // The scope destroys the first dialog before the second run reuses the same output folder
      // and recorded boxes.
      TConvertDialog dialog(list, config, nullptr, write);
      dialog.show();
      QVERIFY(test::WaitFor([&] { return dialog.finished(); }));
      // f001 answered No is Skipped, f002 answered Yes to All is Replaced, f003 had no output and
      // reads OK, and f004 is replaced without a third question.
      QCOMPARE(Column(dialog.rows(), 3), QStringList({"Skipped", "Replaced", "OK", "Replaced"}));
    }
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[0].text,
             QStringLiteral("\"") + out + QStringLiteral("/f001.png\" alreay exists , overwrite?"));
    QCOMPARE(boxes.shown[0].buttons,
             (QList<BoxButton>{BoxButton::Yes, BoxButton::No, BoxButton::Cancel, BoxButton::NoToAll,
                               BoxButton::YesToAll}));
    // Cancel: that row reads "Canceled", no row follows, the window closes.
    boxes.shown.clear();
    // By now all four outputs exist, so the very first file asks, and Cancel ends the run at that
    // row.
    boxes.answers = {BoxButton::Cancel};
    TConvertDialog dialog(list, config, nullptr, write);
    dialog.show();
    QVERIFY(test::WaitFor([&] { return !dialog.isVisible(); }));
    QVERIFY(dialog.cancelled());
    QCOMPARE(Column(dialog.rows(), 3), QStringList({"Canceled"}));
  }

  void failedFileShowsTheErrorBoxAndTheRunGoesOn() {
    ScriptedBoxes boxes;
    TInputList list = MakeList(3, 10);
    TConvertDialog dialog(list, Config(), nullptr,
                          [](Image&, const QString& i, const QString& o, const ConvertSettings&) {
                            // Only the second input fails and carries an error text; the other two
                            // write 4 bytes each.
                            if (i.endsWith(QLatin1String("f002.jpg"))) {
                              ConvertResult r;
                              r.status = ConvertStatus::Failed;
                              r.error = QStringLiteral("No space left on device");
                              return r;
                            }
                            return WriteOutput(o, 4);
                          });
    dialog.show();
    QVERIFY(test::WaitFor([&] { return dialog.finished(); }));
    QCOMPARE(Column(dialog.rows(), 3), QStringList({"OK", "Failed", "OK"}));
    // The reason is at hand over the row.
    QCOMPARE(dialog.rows()->index(1, 3).data(Qt::ToolTipRole).toString(),
             QStringLiteral("No space left on device"));
    // A 4-byte output rounds up to 1KB; the failed row shows no size.
    QCOMPARE(Column(dialog.rows(), 4), QStringList({"1KB", "", "1KB"}));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].kind, QStringLiteral("error"));
    // The error box names the input and the output it should have produced.
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Failed to convert: \n\n") + in +
                                      QStringLiteral("/f002.jpg -> ") + out +
                                      QStringLiteral("/f002.png\n"));
  }

  void manyRowsArriveInBatchesAndTheClockShowsTimeLeft() {
    // Long enough (over a second) for the clock to tick at least once.
    TInputList list = MakeList(300, 1);
    // 300 files at 8 ms each over two jobs run for about 1.2 seconds.
    TConvertDialog dialog(list, Config(), nullptr,
                          [](Image&, const QString&, const QString& o, const ConvertSettings&) {
                            QThread::usleep(8000);
                            return WriteOutput(o, 1);
                          });
    int inserts = 0;
    // Counts insert signals: fewer than 100 for 300 rows means rows arrive several at a time, not
    // one signal per file.
    connect(dialog.rows(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    dialog.show();
    QVERIFY(test::WaitFor([&] { return dialog.finished(); }, 30000));
    QCOMPARE(dialog.rows()->rowCount(), 300);
    QCOMPARE(dialog.statistics().finished(), 300);
    QVERIFY2(inserts < 100, qPrintable(QString::number(inserts)));
    // With more than three files the time-left label is shown.
    QVERIFY(dialog.findChild<QLabel*>("TimeLeft")->isVisible());
  }
};

QTEST_MAIN(ConvertDialogTest)
#include "ConvertDialogTest.moc"
