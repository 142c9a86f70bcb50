#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "imaging/ImageIO.h"
#include "inputlist/RenamePattern.h"
#include "support/UiTestSupport.h"
#include "ui/advanced/AdvancedOptionsWindow.h"
#include "ui/common/InputListPanel.h"
#include "ui/common/InputTreeView.h"
#include "ui/common/PreviewThumbnail.h"
#include "ui/convertpage/ConvertDialog.h"
#include "ui/convertpage/ConvertRowsModel.h"
#include "ui/convertpage/FBConvert.h"
#include "ui/preview/AOPreview.h"

using namespace bv;
using bv::test::ScriptedBoxes;

class ConvertPageTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  TResizerSettings live;
  TProgramSettings program;

  template <class T>
  T* Find(TFBConvert& page, const char* name) {
    T* w = page.findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }

 private slots:
  void initTestCase() {
    test::WritePicture(tmp.filePath("in/a.png"), 40, 30);
    test::WritePicture(tmp.filePath("in/sub/b.png"), 30, 40);
    test::WritePicture(tmp.filePath("tall.png"), 300, 400);
  }

  void convertChecksComeInOrderWithTheirMessagesAndFocus() {
    ScriptedBoxes boxes;
    TFBConvert page(live, program);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto* folder = Find<QLineEdit>(page, "OutputFolder");
    auto* rename = Find<QCheckBox>(page, "ChkRename");
    auto* pattern = Find<QComboBox>(page, "NameEdit");

    // 1. Nothing to convert.
    page.BntStartClick();
    QCOMPARE(boxes.texts(), QStringList({"Input List is empty."}));

    // 2. A blank output folder.
    QVERIFY(page.inputList()->AddPaths({tmp.filePath("in")}));
    folder->setText(QStringLiteral("   "));
    page.BntStartClick();
    QCOMPARE(boxes.texts().last(), QStringLiteral("Output folder is not specified."));
    QCOMPARE(QApplication::focusWidget(), folder);

    // 3-4. A relative folder is made absolute; No to creating it starts nothing.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    const QString out = QDir::toNativeSeparators(tmp.filePath("out"));
    folder->setText(QStringLiteral("out"));
    pattern->setFocus();
    boxes.answers = {BoxButton::No};
    page.BntStartClick();
    QCOMPARE(boxes.shown.last().text, QStringLiteral("Output folder \"") + out +
                                          QStringLiteral("\" does NOT exist.\n\nDo you want to "
                                                         "create it?"));
    QCOMPARE(boxes.shown.last().buttons, (QList<BoxButton>{BoxButton::Yes, BoxButton::No}));
    QCOMPARE(folder->text(), out);
    QCOMPARE(QApplication::focusWidget(), folder);
    QVERIFY(!QFileInfo::exists(out));

    // 5. Yes makes the folder; then the pattern is refused.
    rename->setChecked(true);
    pattern->setCurrentText(QStringLiteral("plain"));
    boxes.answers = {BoxButton::Yes};
    page.BntStartClick();
    QVERIFY(QFileInfo(out).isDir());
    QCOMPARE(boxes.texts().last(), QString::fromUtf8(kRenamePatternMessage));
    QVERIFY(pattern->hasFocus() || pattern->lineEdit()->hasFocus());
    QDir::setCurrent(previous);

    // With "Rename" off the pattern is not checked: the run starts and converts the list.
    rename->setChecked(false);
    pattern->setCurrentText(QStringLiteral("$Y"));
    Find<QComboBox>(page, "OutputFormat")->setCurrentIndex(0);
    const int before = boxes.shown.size();
    int rows = 0;
    test::WhenModalOpens<TConvertDialog>([&](TConvertDialog* d) {
      QVERIFY(test::WaitFor([d] { return d->finished(); }));
      rows = d->rows()->rowCount();
      d->findChild<QPushButton*>("BntCancel")->click();
    });
    page.BntStartClick();
    QCOMPARE(boxes.shown.size(), before);
    QCOMPARE(rows, 2);
    // The folder structure is kept; the Input List is left as it was.
    QVERIFY(QFileInfo(tmp.filePath("out/in/a.jpg")).isFile());
    QVERIFY(QFileInfo(tmp.filePath("out/in/sub/b.jpg")).isFile());
    QCOMPARE(page.inputList()->list().fileCount(), 2);
    Image img;
    QVERIFY(LoadImage(tmp.filePath("out/in/a.jpg").toStdString(), img));
    QCOMPARE(img.width(), 40);
    // The run used the page's controls, now in the live record too.
    QCOMPARE(live.OutputFolder, out);
    QVERIFY(!live.UseRename);
  }

  void controlsShowAndHideByTheirRules() {
    TFBConvert page(live, program);
    page.show();
    auto visible = [&](const char* name) { return Find<QWidget>(page, name)->isVisible(); };
    auto* rename = Find<QCheckBox>(page, "ChkRename");
    auto* pattern = Find<QComboBox>(page, "NameEdit");
    rename->setChecked(false);
    rename->clicked(false);
    for (const char* name : {"NameEdit", "BntRename", "CaseList", "StartFromNO", "ContinueSN",
                             "ChkFolderStructure", "BntAdvancedOptions"})
      QVERIFY2(!visible(name), name);
    rename->setChecked(true);
    rename->clicked(true);
    QVERIFY(visible("NameEdit") && visible("BntRename") && visible("CaseList"));
    pattern->setCurrentText(QStringLiteral("*_tn"));
    QVERIFY(!visible("StartFromNO"));
    pattern->setCurrentText(QStringLiteral("Image##"));
    QVERIFY(visible("StartFromNO"));
    // A folder in the list shows the folder-structure box, and with "Rename" the numbering box.
    QVERIFY(!visible("ContinueSN"));
    QVERIFY(page.inputList()->AddPaths({tmp.filePath("in")}));
    QVERIFY(visible("ChkFolderStructure") && visible("ContinueSN"));
    rename->setChecked(false);
    rename->clicked(false);
    QVERIFY(!visible("ContinueSN") && visible("ChkFolderStructure"));
    auto* advanced = Find<QCheckBox>(page, "ChkAdvancedOptions");
    advanced->click();
    QVERIFY(visible("BntAdvancedOptions"));
    auto* preview = Find<QCheckBox>(page, "ChkPreview");
    preview->click();
    QVERIFY(!visible("FileInfo1"));
    QVERIFY(!live.MainPreviewEnabled);
    preview->click();
    QVERIFY(visible("FileInfo1") && live.MainPreviewEnabled);
    // Tab order follows the page's list of controls.
    QCOMPARE(Find<QWidget>(page, "BntStart")->nextInFocusChain(), Find<QWidget>(page, "BntClose"));
  }

  void settingsGoInAndComeBackOut() {
    TFBConvert page(live, program);
    TResizerSettings s;
    s.OutputFormat = 9;  // out of range: the list keeps its first entry
    s.OutputFolder = tmp.filePath("gone");
    s.UseRename = true;
    s.RenameFormatString = QStringLiteral("$P_###");
    s.CaseNo = 1;
    s.AskBeforeOverwrite = false;
    s.KeepOriginalDate = false;
    s.UsefolderStructure = false;
    page.RestorePageSettings(s);
    QCOMPARE(Find<QComboBox>(page, "OutputFormat")->currentIndex(), 0);
    QCOMPARE(Find<QLineEdit>(page, "OutputFolder")->text(), QString());
    TResizerSettings back;
    page.CollectPageSettings(back);
    QCOMPARE(back.OutputFormat, 0);
    QCOMPARE(back.RenameFormatString, s.RenameFormatString);
    QCOMPARE(back.CaseNo, 1);
    QVERIFY(back.UseRename && !back.AskBeforeOverwrite && !back.KeepOriginalDate &&
            !back.UsefolderStructure);
    // A folder typed that does not exist is stored empty.
    Find<QLineEdit>(page, "OutputFolder")->setText(tmp.filePath("gone"));
    page.CollectPageSettings(back);
    QCOMPARE(back.OutputFolder, QString());
    Find<QLineEdit>(page, "OutputFolder")->setText(QStringLiteral(" ") + tmp.path());
    page.CollectPageSettings(back);
    QCOMPARE(back.OutputFolder, tmp.path());
  }

  void previewShowsTheFittedPictureAndItsThreeLabels() {
    TFBConvert page(live, program);
    page.show();
    const QString tall = tmp.filePath("tall.png");
    page.LoadPreviewThumbnail(tall, 1);
    QVERIFY(test::WaitFor([&] { return !page.fileInfoTexts()[0].isEmpty(); }));
    const auto info = page.fileInfoTexts();
    QCOMPARE(info[0], QStringLiteral("300 x 400"));
    QCOMPARE(info[1],
             QLocale::system().toString(qlonglong((QFileInfo(tall).size() + 1023) / 1024)) +
                 QStringLiteral(" KB"));
    QCOMPARE(info[2], QFileInfo(tall).lastModified().toString("yyyy-MM-dd hh:mm:ss"));
    auto* view = Find<QLabel>(page, "ThumbIOView1");
    QCOMPARE(view->pixmap().deviceIndependentSize().toSize(), QSize(56, 75));
    QVERIFY(!Find<QLabel>(page, "ThumbIOView2")->isVisible());
    // The same file again puts its labels back at once, without reading it.
    page.LoadPreviewThumbnail(tmp.filePath("in/a.png"), 2);
    page.LoadPreviewThumbnail(tall, 1);
    QCOMPARE(page.fileInfoTexts()[0], QStringLiteral("300 x 400"));
    // What is not a picture clears the labels.
    test::WriteBytes(tmp.filePath("not.png"), 50);
    page.LoadPreviewThumbnail(tmp.filePath("not.png"), 1);
    QTest::qWait(300);
    QCOMPARE(page.fileInfoTexts()[0], QString());
  }

  void previewFitRules() {
    struct Case {
      QSize loaded;
      bool psd;
      QSize want;
    } cases[] = {
        {{4000, 3000}, false, {100, 75}},  // landscape: width 100
        {{3000, 4000}, false, {56, 75}},   // portrait: height 75
        {{100, 75}, false, {100, 75}},     // fits: unchanged
        {{80, 76}, false, {78, 75}},       // 76 high is too high
        {{2000, 1}, true, {100, 5}},       // a PSD reduced to a line gets 5 pixels
    };
    for (const Case& c : cases) QCOMPARE(PreviewFitSize(c.loaded, c.psd), c.want);
    // The full size follows the orientation of the loaded preview.
    QCOMPARE(OrientedFullSize({100, 75}, {3000, 4000}), QSize(4000, 3000));
    QCOMPARE(OrientedFullSize({56, 75}, {4000, 3000}), QSize(3000, 4000));
    QCOMPARE(OrientedFullSize({75, 75}, {4000, 3000}), QSize(4000, 3000));
  }

  void smallButtonsSayWhatIsWrong() {
    ScriptedBoxes boxes;
    TFBConvert page(live, program);
    Find<QLineEdit>(page, "OutputFolder")->setText(tmp.filePath("gone"));
    page.BntOpenClick();
    page.BntRenameClick();
    page.BntAddClick();  // nothing selected in the source list
    QCOMPARE(boxes.texts(),
             QStringList({"Output Folder is empty or invalid.", RenameHelpText(),
                          "No files or folders are selected in the \"Source\" list."}));
  }

  // The advanced options dialog is made when its box is first checked, opens on the stored page
  // and gives its page back; the conversion preview opens on the selected file with the page's
  // values as they stand, not as last stored.
  void advancedOptionsAndPreviewAreWiredToThePage() {
    TResizerSettings record;
    record.AdvancedPageNo = 4;
    TFBConvert page(record, program);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto* check = Find<QCheckBox>(page, "ChkAdvancedOptions");
    auto* button = Find<QPushButton>(page, "BntAdvancedOptions");
    QVERIFY(button->isHidden());
    page.resize(page.minimumSizeHint());
    check->click();
    QVERIFY(button->isVisible() && button->isEnabled());
    // The page makes room for the button instead of cutting off "Close".
    auto* close = Find<QPushButton>(page, "BntClose");
    auto* settings = Find<QScrollArea>(page, "SettingsScroll");
    QTest::qWait(50);  // the layouts settle
    QVERIFY(close->mapTo(settings->viewport(), QPoint(close->width(), 0)).x() <=
            settings->viewport()->width());
    QCOMPARE(page.advancedOptions()->AdvancedPageNo(), 4);
    page.advancedOptions()->SetAdvancedPageNo(7);
    TResizerSettings back;
    page.CollectPageSettings(back);
    QCOMPARE(back.AdvancedPageNo, 7);
    QVERIFY(back.UseAdvancedOptions);

    QVERIFY(page.inputList()->AddPaths({tmp.filePath("in")}));
    Find<QComboBox>(page, "OutputFormat")->setCurrentIndex(3);
    QString shownCaption;
    QTimer::singleShot(0, [&] {
      auto* preview = qobject_cast<TAOPreview*>(QApplication::activeModalWidget());
      QVERIFY(preview != nullptr);
      QTRY_VERIFY_WITH_TIMEOUT(!preview->statusText().isEmpty(), 10000);
      shownCaption = preview->statusText();
      preview->close();
    });
    Find<QToolButton>(page, "BntPreview")->click();
    // The first file of the list in tree order, converted to the format chosen on the page.
    QVERIFY2(shownCaption.contains(QStringLiteral("PNG Format")), qPrintable(shownCaption));
  }
};

QTEST_MAIN(ConvertPageTest)
#include "ConvertPageTest.moc"
