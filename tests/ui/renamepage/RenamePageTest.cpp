#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/UiTestSupport.h"
#include "inputlist/RenamePattern.h"
#include "inputlist/RenameRun.h"
#include "ui/browser/SourceBrowser.h"
#include "ui/common/InputListPanel.h"
#include "ui/common/RunRowsModel.h"
#include "ui/common/WindowServices.h"
#include "ui/preview/AOPreview.h"
#include "ui/renamepage/FBRename.h"
#include "ui/renamepage/RenameDialog.h"

using namespace bv;
using bv::test::ScriptedBoxes;

class RenamePageTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  QString photos;

  template <class T>
  T* Find(QWidget& page, const char* name) {
    T* w = page.findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }

  // photos/ a.jpg c.jpg  F/ f1.jpg f2.jpg  Empty/
  void MakePhotos() {
    QDir(photos).removeRecursively();
    for (const char* f : {"a.jpg", "c.jpg", "F/f1.jpg", "F/f2.jpg"})
      test::WriteBytes(photos + "/" + f, 10);
    QDir().mkpath(photos + "/Empty");
  }

  QStringList Files() const {
    QStringList files;
    QDirIterator it(photos, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(photos).relativeFilePath(it.next());
    files.sort();
    return files;
  }

  // Runs "Rename" with Yes to the confirmation; returns the rows the window showed.
  QStringList RunRename(TFBRename& page, ScriptedBoxes& boxes) {
    boxes.answers = {BoxButton::Yes};
    QStringList rows;
    test::WhenModalOpens<TRenameDialog>([&](TRenameDialog* d) {
      QVERIFY(test::WaitFor([d] { return d->finished(); }));
      for (int r = 0; r < d->rows()->rowCount(); ++r) {
        QStringList cells = d->rows()->cells(r);
        cells.replaceInStrings(photos + "/", QString());
        rows << cells.join(' ');
      }
      d->findChild<QPushButton*>("BntCancel")->click();
    });
    page.BntStartClick();
    return rows;
  }

 private slots:
  void initTestCase() { photos = tmp.filePath("photos"); }

  void checksComeInOrderThenTheRunRenamesClearsTheListAndRefreshesTheBrowser() {
    MakePhotos();
    ScriptedBoxes boxes;
    QWidget main;
    main.setWindowTitle(QStringLiteral("Brisvane 2.7"));
    SetMainWindowWidget(&main);
    TFBRename page;
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto* pattern = Find<QComboBox>(page, "NameEdit");

    // 1. A list holding only a folder without pictures counts as empty.
    QVERIFY(page.inputList()->AddPaths({photos + "/Empty"}));
    page.BntStartClick();
    QCOMPARE(boxes.texts(), QStringList({"Input List is empty."}));

    // 2. A pattern of date tokens only is refused before the question, focus on the pattern.
    page.inputList()->Clear();
    QVERIFY(page.inputList()->AddPaths({photos + "/a.jpg", photos + "/F", photos + "/c.jpg"}));
    pattern->setCurrentText(QStringLiteral("$Y-$M-$D"));
    Find<QPushButton>(page, "BntStart")->setFocus();
    page.BntStartClick();
    QCOMPARE(boxes.texts().last(), QString::fromUtf8(kRenamePatternMessage));
    QVERIFY(pattern->hasFocus() || pattern->lineEdit()->hasFocus());

    // 3. The confirmation, Yes and No; No renames nothing and keeps the list.
    pattern->setCurrentText(QStringLiteral("Image##"));
    boxes.answers = {BoxButton::No};
    page.BntStartClick();
    QCOMPARE(boxes.shown.last().text,
             QStringLiteral("Are you sure you want to rename the files in the Input List ?"));
    QCOMPARE(boxes.shown.last().buttons, (QList<BoxButton>{BoxButton::Yes, BoxButton::No}));
    QCOMPARE(page.inputList()->list().fileCount(), 4);
    QCOMPARE(Files(), (QStringList{"F/f1.jpg", "F/f2.jpg", "a.jpg", "c.jpg"}));

    // Yes: numbering restarts after the folder node, so c.jpg meets Image01.jpg and is skipped.
    page.browser()->setCurrentFolder(photos);
    QVERIFY(
        test::WaitFor([&] { return page.browser()->listedPaths().contains(photos + "/a.jpg"); }));
    const int before = boxes.shown.size();
    QCOMPARE(RunRename(page, boxes),
             (QStringList{"1 a.jpg Image01.jpg OK", "2 F/f1.jpg F/Image01.jpg OK",
                          "3 F/f2.jpg F/Image02.jpg OK", "4 c.jpg Image01.jpg Exist,skip"}));
    QCOMPARE(boxes.shown.size(), before + 1);  // only the confirmation
    QCOMPARE(Files(), (QStringList{"F/Image01.jpg", "F/Image02.jpg", "Image01.jpg", "c.jpg"}));
    // Afterwards: the list is empty, the title is the caption again, the browser shows the
    // new names, and there is a run to undo.
    QCOMPARE(page.inputList()->list().fileCount(), 0);
    QVERIFY(page.inputList()->list().empty());
    QCOMPARE(main.windowTitle(), QStringLiteral("Brisvane 2.7"));
    QVERIFY(test::WaitFor(
        [&] { return page.browser()->listedPaths().contains(photos + "/Image01.jpg"); }));
    QVERIFY(!page.CanUndo());  // no place to keep the log was given
    SetMainWindowWidget(nullptr);
  }

  void controlsShowAndHideAndCarryTheStoredValues() {
    MakePhotos();
    TFBRename page;
    page.show();
    auto visible = [&](const char* name) { return Find<QWidget>(page, name)->isVisible(); };
    auto* pattern = Find<QComboBox>(page, "NameEdit");
    auto* caseList = Find<QComboBox>(page, "CaseList");
    QCOMPARE(pattern->currentText(), QStringLiteral("Image#####"));
    QStringList presets, cases;
    for (int i = 0; i < pattern->count(); ++i) presets << pattern->itemText(i);
    for (int i = 0; i < caseList->count(); ++i) cases << caseList->itemText(i);
    QCOMPARE(presets, (QStringList{"Image#####", "$P_#####", "$Y-$M-$D_#####", "*_tn"}));
    QCOMPARE(cases, (QStringList{"NoChange", "lower", "UPPER"}));
    QCOMPARE(Find<QSpinBox>(page, "StartFromNO")->maximum(), 100000);
    QCOMPARE(Find<QLabel>(page, "LabelTips")->text().split('\n').size(), 5);

    // A typed pattern stays as typed, even where it begins like a ready-made entry.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    pattern->setFocus();
    pattern->lineEdit()->clear();
    QTest::keyClicks(pattern->lineEdit(), QStringLiteral("$P_###"));
    QCOMPARE(pattern->currentText(), QStringLiteral("$P_###"));

    // The start number only with "#"; the numbering box only while the list has a folder.
    QVERIFY(visible("StartFromNO"));
    pattern->setCurrentText(QStringLiteral("*_tn"));
    QVERIFY(!visible("StartFromNO"));
    QVERIFY(!visible("ContinueSN"));
    QVERIFY(page.inputList()->AddPaths({photos + "/a.jpg"}));
    QVERIFY(!visible("ContinueSN"));
    QVERIFY(page.inputList()->AddPaths({photos + "/F"}));
    QVERIFY(visible("ContinueSN"));

    // Stored values in and out; a case index out of range leaves the list as it is.
    TResizerSettings in;
    in.RenameFormatString2 = QStringLiteral("Trip_###");
    in.ContinueSN = true;
    in.CaseNo2 = 2;
    in.MainPreviewEnabled = false;
    page.RestorePageSettings(in);
    QVERIFY(visible("StartFromNO"));
    QVERIFY(!Find<QCheckBox>(page, "ChkPreview")->isChecked());
    QVERIFY(!visible("FileInfo1"));
    in.CaseNo2 = 7;
    page.RestorePageSettings(in);
    TResizerSettings out;
    page.CollectPageSettings(out);
    QCOMPARE(out.RenameFormatString2, QStringLiteral("Trip_###"));
    QVERIFY(out.ContinueSN);
    QCOMPARE(out.CaseNo2, 2);

    // The other page's box is mirrored without being told back.
    QSignalSpy told(&page, &TFBRename::previewEnabledChanged);
    page.setPreviewChecked(true);
    QVERIFY(Find<QCheckBox>(page, "ChkPreview")->isChecked() && visible("FileInfo1"));
    QCOMPARE(told.count(), 0);
    Find<QCheckBox>(page, "ChkPreview")->click();
    QCOMPARE(told.count(), 1);

    // "View Image" of the browser opens the viewer on the browser's files.
    page.browser()->setCurrentFolder(photos);
    QVERIFY(
        test::WaitFor([&] { return page.browser()->listedPaths().contains(photos + "/a.jpg"); }));
    bool opened = false;
    test::WhenModalOpens<TAOPreview>([&](TAOPreview* viewer) {
      opened = true;
      viewer->close();
    });
    emit page.browser()->viewImageRequested(
        photos + "/a.jpg", int(page.browser()->listedPaths().indexOf(photos + "/a.jpg")));
    QVERIFY(opened);
  }

  void undoGivesTheNamesBackAndNamesTheFilesItLeftAlone() {
    MakePhotos();
    ScriptedBoxes boxes;
    TFBRename page;
    const QString log = tmp.filePath("settings/LastRename.json");
    QDir().mkpath(tmp.filePath("settings"));
    page.setUndoLogPath(log);
    page.show();
    QVERIFY(!page.CanUndo());
    page.UndoLastRename();
    QCOMPARE(boxes.texts().last(), QString::fromUtf8(kNothingToUndoMessage));

    QVERIFY(page.inputList()->AddPaths({photos + "/a.jpg", photos + "/F", photos + "/c.jpg"}));
    Find<QComboBox>(page, "NameEdit")->setCurrentText(QStringLiteral("Image##"));
    QCOMPARE(RunRename(page, boxes).size(), 4);
    QVERIFY(page.CanUndo());
    // The context menu offers the undo.
    QAction* undo = page.findChild<QAction*>("UndoLastRename");
    QVERIFY(undo != nullptr);

    // Since the run, F/Image02.jpg changed; the other two renamed files go back.
    test::WriteBytes(photos + "/F/Image02.jpg", 99);
    boxes.answers = {BoxButton::Yes};
    QString caption;
    test::WhenModalOpens<TRenameDialog>([&](TRenameDialog* d) {
      caption = d->windowTitle();
      QVERIFY(test::WaitFor([d] { return d->finished(); }));
      d->findChild<QPushButton*>("BntCancel")->click();
    });
    undo->trigger();
    QCOMPARE(caption, QStringLiteral("Undo Last Rename"));
    QCOMPARE(boxes.shown[boxes.shown.size() - 2].text,
             QStringLiteral("Are you sure you want to give the 3 files of the last rename their "
                            "old names back ?"));
    QCOMPARE(boxes.texts().last(),
             QStringLiteral("One file kept its new name:\n") + photos +
                 QStringLiteral("/F/Image02.jpg: it has changed since it was renamed"));
    QCOMPARE(Files(), (QStringList{"F/Image02.jpg", "F/f1.jpg", "a.jpg", "c.jpg"}));
    // The log keeps only that file.
    std::vector<RenamedFile> left;
    QVERIFY(ReadUndoLog(log, left));
    QCOMPARE(int(left.size()), 1);
    QCOMPARE(left[0].to, photos + "/F/Image02.jpg");
  }
};

QTEST_MAIN(RenamePageTest)
#include "RenamePageTest.moc"
