/*
 * Tests the advanced options dialog, TAdvancedOptionsWindow, which edits a TOptionsInfo record
 * passed by reference. Its controls are loaded from the record and edited freely. OK, saving and
 * CheckAndCommit write them back; Cancel, Esc, the resets and loading a file change only the
 * controls. A Script object replaces the dialog's message boxes and file choosers through
 * Prompts(), so each test scripts the answers and reads back what was shown, in order.
 * AdvancedOptionsHost callbacks set with SetHost stand in for the input list and the preview
 * windows. SameRecord compares records property by property, and several tests also inspect
 * preview pictures pixel by pixel.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "../support/UiTestSupport.h"
#include "imaging/Watermark.h"
#include "options/AdvancedOptionsRules.h"
#include "options/OptionsFile.h"
#include "ui/advanced/AdvancedOptionsWindow.h"
#include "ui/advanced/AdvancedWidgets.h"
#include "ui/advanced/DesignPreview.h"
#include "ui/advanced/PreviewLayers.h"
#include "ui/formatdialog/ColorSwatch.h"
#include "ui/mainwindow/Skins.h"

using namespace bv;

namespace {

// Stands in for the message boxes and the choosers: records what was shown and answers from a
// script.
struct Script {
  test::ScriptedBoxes boxes;  // confirmations answer Cancel
  // Paths handed back by the options save, options open and watermark choosers; tests set them
  // before the click that opens a chooser.
  QString savePath, openPath, watermarkPath;
  // Counts only the options save and open choosers, so a test can prove a failing check stopped
  // before either one opened.
  int choosersOpened = 0;

  // "information: ...", "error: ...", "confirm: ..." in the order shown.
  QStringList messages() const {
    QStringList all;
    // The kind comes first, so entries compare directly with "information: " plus the dialog's
    // message constants.
    for (const test::ScriptedBoxes::Shown& b : boxes.shown) all << b.kind + ": " + b.text;
    return all;
  }

  // Must run before any click that could open a box or chooser; the lambdas capture this, so the
  // Script has to stay alive while the window may call them.
  void Install(TAdvancedOptionsWindow& w) {
    AdvancedOptionsPrompts& p = w.Prompts();
    p.saveOptionsPath = [this](QWidget*, const QString&) {
      ++choosersOpened;
      return savePath;
    };
    p.openOptionsPath = [this](QWidget*, const QString&) {
      ++choosersOpened;
      return openPath;
    };
    p.watermarkPath = [this](QWidget*, const QString&) { return watermarkPath; };
    // The font chooser answers false and leaves the font argument untouched.
    p.chooseFont = [](QWidget*, QFont&) { return false; };
  }
};

template <class T>
T* Find(QWidget& w, const char* name) {
  // qFatal on a missing name ends the whole run and names the control.
  T* child = w.findChild<T*>(QLatin1String(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

void Click(QWidget& w, const char* name) {
  Find<QAbstractButton>(w, name)->click();
}

QTabWidget* Pages(QWidget& w) {
  return Find<QTabWidget>(w, "AdvancedPages");
}

// Every property of two records, compared one by one.
bool SameRecord(const TOptionsInfo& a, const TOptionsInfo& b, QString* differs = nullptr) {
  // The property list comes from the record's class description, so a property added there is
  // compared without any change to this helper.
  for (const PropertyDef& p : RecordClassOf<TOptionsInfo>().properties) {
    PropValue va, vb;
    p.get(&a, va);
    p.get(&b, vb);
    // All four value slots are compared for each property, unused ones included, and doubles must
    // match exactly.
    if (va.i != vb.i || va.b != vb.b || va.d != vb.d || va.s != vb.s) {
      // Only the first differing property name is reported, for the failure message.
      if (differs) *differs = QLatin1String(p.name);
      return false;
    }
  }
  return true;
}

void WritePicture(const QString& path, int w, int h, QColor color = QColor(200, 80, 40)) {
  // A uniform opaque picture; the saved file format follows the extension of path.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(color);
  QVERIFY(img.save(path));
}

}  // namespace

class AdvancedOptionsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // init runs before each test, but dir_ is one directory for the whole class, so tests must use
  // distinct file names.
  void init() { QVERIFY(dir_.isValid()); }

  // The checks' wiring: the failing page comes to front with its message and nothing is
  // committed; the rules themselves are tested on their own.
  void okChecksInOrderBringingThePageToFront() {
    TOptionsInfo live;
    TAdvancedOptionsWindow w(live);
    Script s;
    s.Install(w);

    TOptionsInfo bad;
    bad.UseText = true;
    bad.Text = QStringLiteral("   ");
    bad.UseResize = true;
    bad.InPixel = false;
    bad.InPercentage = true;
    bad.ResizePercentage = 400;  // 0.4 %
    w.LoadControls(bad);
    // The border page is in front, so the jump to the failing page can be seen.
    Pages(w)->setCurrentIndex(kBorderPage);
    Click(w, "BntOK");
    // Both resize and text are invalid, yet only the resize message appears: the checks stop at
    // the first failure, and resize comes first.
    QCOMPARE(s.messages(), QStringList{"information: " + kResizePercentMessage});
    QCOMPARE(Pages(w)->currentIndex(), int(kResizePage));
    // The record stays default and the dialog result stays Rejected.
    QVERIFY(SameRecord(live, TOptionsInfo{}));
    QCOMPARE(w.result(), int(QDialog::Rejected));

    // With resize off, the blank text becomes the first failing check.
    Find<QCheckBox>(w, "ChkResize")->setChecked(false);
    Click(w, "BntOK");
    QCOMPARE(s.messages().last(), "information: " + kTextMessage);
    QCOMPARE(Pages(w)->currentIndex(), int(kTextPage));

    // A watermark file typed by hand that is not there.
    Find<QPlainTextEdit>(w, "TextMemo")->setPlainText(QStringLiteral("($A)"));
    // The text is now valid, so the check of the watermark file is reached.
    Find<QCheckBox>(w, "ChkWatermark")->setChecked(true);
    Find<QLineEdit>(w, "ImageFilenameEdit")->setText(dir_.filePath(QStringLiteral("gone.png")));
    Click(w, "BntOK");
    QCOMPARE(s.messages().last(), "information: " + kWatermarkMessage);
    QCOMPARE(Pages(w)->currentIndex(), int(kWatermarkPage));
    QVERIFY(SameRecord(live, TOptionsInfo{}));
  }

  void okCommitsEveryControlAndCancelDiscards() {
    TOptionsInfo live;
    live.Text.clear();
    TAdvancedOptionsWindow w(live);
    Script s;
    s.Install(w);
    // show loads the controls from live.
    w.show();

    Find<QCheckBox>(w, "ChkResize")->setChecked(true);
    Find<QRadioButton>(w, "RadioInPercentage")->setChecked(true);
    Find<QDoubleSpinBox>(w, "PercentageEdit")->setValue(150.5);
    Find<QCheckBox>(w, "ChkCrop")->setChecked(true);
    Find<QRadioButton>(w, "RadioCropPaper")->setChecked(true);
    Find<QDoubleSpinBox>(w, "CropPWEdit")->setValue(6.5);
    Find<QCheckBox>(w, "ChkRotateGroup")->setChecked(true);
    Find<QCheckBox>(w, "ChkRotate")->setChecked(true);
    Find<QRadioButton>(w, "RadioRotate270")->setChecked(true);
    Find<QRadioButton>(w, "RadioColorDepth16")->setChecked(true);
    Find<QCheckBox>(w, "ChkText")->setChecked(true);
    Find<QPlainTextEdit>(w, "TextMemo")->setPlainText(QStringLiteral("($A)\nline two"));
    Find<QAbstractButton>(w, "BntAlign2")->click();
    Find<QSlider>(w, "TextOpacitySlider")->setValue(40);

    const TOptionsInfo before = live;
    Click(w, "BntCancel");
    QVERIFY(SameRecord(live, before));
    w.show();  // every showing reloads the controls from the record
    QVERIFY(!Find<QCheckBox>(w, "ChkResize")->isChecked());
    QCOMPARE(Find<QPlainTextEdit>(w, "TextMemo")->toPlainText(), QString());
    // Esc from a control discards as Cancel does.
    Find<QCheckBox>(w, "ChkDPI")->setChecked(true);
    // Esc pressed in the text memo closes the dialog instead of being taken as typing.
    QTest::keyClick(Find<QPlainTextEdit>(w, "TextMemo"), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(SameRecord(live, before));
    w.show();

    // The same edits are made again because the reload at each show wiped them.
    Find<QCheckBox>(w, "ChkResize")->setChecked(true);
    Find<QRadioButton>(w, "RadioInPercentage")->setChecked(true);
    Find<QDoubleSpinBox>(w, "PercentageEdit")->setValue(150.5);
    Find<QCheckBox>(w, "ChkCrop")->setChecked(true);
    Find<QRadioButton>(w, "RadioCropPaper")->setChecked(true);
    Find<QDoubleSpinBox>(w, "CropPWEdit")->setValue(6.5);
    Find<QCheckBox>(w, "ChkRotateGroup")->setChecked(true);
    Find<QCheckBox>(w, "ChkRotate")->setChecked(true);
    Find<QRadioButton>(w, "RadioRotate270")->setChecked(true);
    Find<QRadioButton>(w, "RadioColorDepth16")->setChecked(true);
    Find<QCheckBox>(w, "ChkText")->setChecked(true);
    Find<QPlainTextEdit>(w, "TextMemo")->setPlainText(QStringLiteral("($A)\nline two"));
    Find<QAbstractButton>(w, "BntAlign2")->click();
    Find<QSlider>(w, "TextOpacitySlider")->setValue(40);
    Click(w, "BntOK");
    QVERIFY(s.messages().isEmpty());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(live.UseResize && !live.InPixel && live.InPercentage && !live.BasedOneSide);
    // The 150.5 entered is stored in thousandths as 150500.
    QCOMPARE(live.ResizePercentage, 150500);
    // Paper cropping commits as method 1, and CropPW takes the spin box value as text.
    QCOMPARE(live.CropMethod, 1);
    QCOMPARE(live.CropPW, QStringLiteral("6.5"));
    QCOMPARE(live.CropPH, QStringLiteral("4"));
    QCOMPARE(live.RotateIndex, 270);
    QCOMPARE(live.colorDepthIndex, 16);
    // Line breaks typed in the memo are stored as CR LF.
    QCOMPARE(live.Text, QStringLiteral("($A)\r\nline two"));
    QCOMPARE(live.TextAlign, 2);
    QCOMPARE(live.TextTrans, 40);
    // Untouched controls give back what they were loaded with.
    QCOMPARE(live.ResizeFilter, 7);
    QCOMPARE(live.TextStyle, FontStyles(fsBold));
    QCOMPARE(live.F1C, Color(0xFFFFFF));
  }

  void oddStoredValuesShowAsTheirRadiosAndCommitNormalised() {
    TOptionsInfo live;
    // Stored values outside the sets the radios offer.
    live.RotateIndex = 45;
    live.colorDepthIndex = 100;
    live.TextAlign = 9;
    live.CropRW = QStringLiteral("abc");
    live.FastResize = true;  // no control: kept as it is
    TAdvancedOptionsWindow w(live);
    QVERIFY(Find<QRadioButton>(w, "RadioRotate270")->isChecked());
    QVERIFY(Find<QRadioButton>(w, "RadioColorDepth167")->isChecked());
    QVERIFY(Find<QAbstractButton>(w, "BntAlign2")->isChecked());
    // CheckAndCommit runs the same checks as OK and commits on success without closing the dialog.
    QVERIFY(w.CheckAndCommit());
    QCOMPARE(live.RotateIndex, 270);
    QCOMPARE(live.colorDepthIndex, 167);
    QCOMPARE(live.TextAlign, 2);
    // Crop text that is not a number commits as "0".
    QCOMPARE(live.CropRW, QStringLiteral("0"));
    QVERIFY(live.FastResize);
  }

  void smartCroppingHiddenWithoutAspectRatioIsNotCommitted() {
    TOptionsInfo live;
    live.UseResize = true;
    live.resizeWidth = 100;
    live.resizeHeight = 100;
    live.SmartCropping = true;
    live.PreserveAspectRatio = false;
    TAdvancedOptionsWindow w(live);
    w.show();
    // Smart cropping is shown only while the aspect ratio is kept; otherwise
    // ChkResizeOnlyLargerThan is shown in its place.
    QVERIFY(!Find<QCheckBox>(w, "ChkSmartCropping")->isVisible());
    QVERIFY(Find<QCheckBox>(w, "ChkResizeOnlyLargerThan")->isVisible());
    QVERIFY(w.CheckAndCommit());
    // The hidden option commits as false even though the record had it on.
    QVERIFY(!live.SmartCropping);
    Find<QCheckBox>(w, "ChkPreserveAspectRatio")->setChecked(true);
    Find<QCheckBox>(w, "ChkSmartCropping")->setChecked(true);
    QVERIFY(Find<QCheckBox>(w, "ChkSmartCropping")->isVisible());
    QVERIFY(!Find<QCheckBox>(w, "ChkResizeOnlyLargerThan")->isVisible());
  }

  void canvasLabelsAndListsFollowTheMode() {
    TOptionsInfo live;
    live.UseCanvasResize = true;
    TAdvancedOptionsWindow w(live);
    w.SetAdvancedPageNo(kCanvasPage);
    w.show();
    QLabel* width = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
      if (l->buddy() == Find<QSpinBox>(w, "CanvasWEdit")) width = l;
    QVERIFY(width);
    QCOMPARE(width->text(), QStringLiteral("New Canvas Width:"));
    QVERIFY(Find<QComboBox>(w, "CanvasSizeList")->isVisible());
    QVERIFY(!Find<QComboBox>(w, "CanvasWAlignList")->isVisible());
    // Expand mode renames the width label and swaps the preset size list for the alignment list.
    Find<QCheckBox>(w, "ChkCanvasExpand")->setChecked(true);
    QCOMPARE(width->text(), QStringLiteral("Add Space Horizontally:"));
    QVERIFY(!Find<QComboBox>(w, "CanvasSizeList")->isVisible());
    QVERIFY(Find<QComboBox>(w, "CanvasWAlignList")->isVisible());
  }

  void resetAllAndPageResetsTouchOnlyControls() {
    TOptionsInfo live;
    live.UseEffects = true;
    live.brightness = 40;
    live.gamma = 2.5;
    live.Sepia = true;
    live.UseDPI = true;
    live.DPIX = live.DPIY = 300;
    live.UseBorder = true;
    live.F1W = 30;
    live.Frame2 = true;
    live.RadiusEdit = 9;
    const TOptionsInfo stored = live;
    TAdvancedOptionsWindow w(live);
    w.show();

    Click(w, "BntAdjustmentsReset");
    // ControlValues reads the controls into a copy based on live and leaves live itself alone.
    TOptionsInfo shown = w.ControlValues(live);
    QCOMPARE(shown.brightness, 0);
    QCOMPARE(shown.gamma, 1.0);
    QVERIFY(!shown.Sepia);
    QVERIFY(shown.UseEffects);  // the group stays on
    QCOMPARE(shown.DPIX, 300);  // other pages keep their values

    auto* preview = Find<TBorderPreview>(w, "BorderPreview");
    // Picture size before the reset, with frame 1 at width 30.
    const QSize framed = preview->image().size();
    Click(w, "BntBorderReset");
    shown = w.ControlValues(live);
    // The border reset gives frame 1 a width of 10, no second frame and a radius of 3.
    QCOMPARE(shown.F1W, 10);
    QVERIFY(!shown.Frame2);
    QCOMPARE(shown.RadiusEdit, 3);
    QVERIFY(shown.UseBorder);
    // The default effects on the sample: frame 1 of 10 and a shadow of max(2*3 + 15, 1) = 21.
    QVERIFY(preview->image().size() != framed);
    // 210 + 20 + 21 = 251 pixels.
    QCOMPARE(preview->image().width(), 210 + 20 + 21);

    Click(w, "BntResetAll");
    QString differs;
    // After Reset All, every property read from the controls equals a default-built record;
    // differs names the first mismatch.
    QVERIFY2(SameRecord(w.ControlValues(live), TOptionsInfo{}, &differs), qPrintable(differs));
    QVERIFY(SameRecord(live, stored));  // nothing is committed
  }

  void aColourChosenOnASwatchRedrawsTheBorderPreview() {
    TOptionsInfo live;
    live.UseBorder = true;
    live.BorderShadow = false;
    TAdvancedOptionsWindow w(live);
    // Answers the colour dialog once it opens modally: picks pure red and accepts.
    test::WhenModalOpens<QColorDialog>([](QColorDialog* d) {
      d->setCurrentColor(QColor(255, 0, 0));
      d->accept();
    });
    // F1C is the frame 1 swatch; clicking it opens the dialog, and the preview redraws in the
    // chosen colour.
    Click(w, "F1C");
    const QImage framed = Find<TBorderPreview>(w, "BorderPreview")->image();
    // With no shadow the picture is the sample plus frame 1 of 10 on each side: 210 + 20 = 230
    // wide.
    QCOMPARE(framed.size(), QSize(230, 160));
    // x = 4 lies inside the 10-pixel frame, at mid height.
    QCOMPARE(framed.pixelColor(4, 80), QColor(255, 0, 0));
    // The chosen red reads as Color(0x0000FF) from the controls, while live stays white until OK.
    QCOMPARE(w.ControlValues(live).F1C, Color(0x0000FF));
    QCOMPARE(live.F1C, Color(0xFFFFFF));
  }

  void presetListsSetTheirValuesAndShowThePromptAgain() {
    TOptionsInfo live;
    live.UseResize = true;
    TAdvancedOptionsWindow w(live);
    auto* sizes = Find<QComboBox>(w, "ResizeSizeList");
    const int i = sizes->findText(QStringLiteral("1024 x 768"));
    sizes->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only on a user choice, so the test
    // emits it to run the preset handler.
    emit sizes->activated(i);
    QCOMPARE(Find<QSpinBox>(w, "ResizeWidthEdit")->value(), 1024);
    QCOMPARE(Find<QSpinBox>(w, "ResizeHeightEdit")->value(), 768);
    // After applying the preset, the list returns to its prompt entry so the same preset can be
    // picked again.
    QCOMPARE(sizes->currentText(), kPickStandardSize);

    auto* percents = Find<QComboBox>(w, "PercentageList");
    const int p = percents->findText(QStringLiteral("200% (Double Size)"));
    emit percents->activated(p);
    QCOMPARE(Find<QDoubleSpinBox>(w, "PercentageEdit")->value(), 200.0);
    // The percentage list likewise returns to index 0.
    QCOMPARE(percents->currentIndex(), 0);

    auto* canvas = Find<QComboBox>(w, "CanvasSizeList");
    emit canvas->activated(canvas->findText(QStringLiteral("1600 x 1200")));
    QCOMPARE(Find<QSpinBox>(w, "CanvasWEdit")->value(), 1600);
    QCOMPARE(Find<QSpinBox>(w, "CanvasHEdit")->value(), 1200);
  }

  void saveLoadRoundTripWithItsQuestionsAndMessages() {
    TOptionsInfo live;
    TAdvancedOptionsWindow w(live);
    Script s;
    s.Install(w);
    const QString path = dir_.filePath(QStringLiteral("mine.ccf"));

    // A failing check stops before the chooser.
    Find<QCheckBox>(w, "ChkText")->setChecked(true);
    Find<QPlainTextEdit>(w, "TextMemo")->clear();
    Click(w, "BntSaveOptions");
    QCOMPARE(s.messages(), QStringList{"information: " + kTextMessage});
    // The failing text check came before the chooser, so no chooser was opened.
    QCOMPARE(s.choosersOpened, 0);

    Find<QPlainTextEdit>(w, "TextMemo")->setPlainText(QStringLiteral("($F) ($H1)"));
    Find<QCheckBox>(w, "ChkDPI")->setChecked(true);
    Find<QSpinBox>(w, "DPIXEdit")->setValue(300);
    Find<QSpinBox>(w, "DPIYEdit")->setValue(240);
    s.savePath = path;
    // The chooser now returns path, so the file is written.
    Click(w, "BntSaveOptions");
    QVERIFY(live.UseDPI && live.DPIY == 240);  // saving commits
    TOptionsInfo saved;
    QVERIFY(LoadOptionsFile(path, saved));
    // The file holds exactly the committed record.
    QVERIFY(SameRecord(saved, live));

    // An existing file is replaced only after OK to the question.
    Find<QSpinBox>(w, "DPIYEdit")->setValue(72);
    // The path exists now; the scripted confirmation answers Cancel, so the file keeps DPIY 240.
    Click(w, "BntSaveOptions");
    QCOMPARE(s.messages().last(), "confirm: " + kOverwriteOptionsFileQuestion);
    QVERIFY(LoadOptionsFile(path, saved));
    QCOMPARE(saved.DPIY, 240);

    // Loading shows the file in the controls and leaves the record alone.
    Click(w, "BntResetAll");
    const TOptionsInfo committed = live;
    s.openPath = path;
    Click(w, "BntLoadOptions");
    QVERIFY(Find<QCheckBox>(w, "ChkDPI")->isChecked());
    QCOMPARE(Find<QSpinBox>(w, "DPIYEdit")->value(), 240);
    QCOMPARE(Find<QPlainTextEdit>(w, "TextMemo")->toPlainText(), QStringLiteral("($F) ($H1)"));
    QVERIFY(SameRecord(live, committed));

    s.openPath = dir_.filePath(QStringLiteral("none.ccf"));
    Click(w, "BntLoadOptions");
    QCOMPARE(s.messages().last(), "error: " + kOptionsFileMissing);
    QFile corrupt(dir_.filePath(QStringLiteral("bad.ccf")));
    QVERIFY(corrupt.open(QIODevice::WriteOnly));
    // Contents that cannot be read as an options file.
    corrupt.write("TPF0 garbage");
    corrupt.close();
    s.openPath = corrupt.fileName();
    Click(w, "BntLoadOptions");
    QCOMPARE(s.messages().last(), "error: " + kOptionsFileCorrupt);
    QCOMPARE(Find<QSpinBox>(w, "DPIYEdit")->value(), 240);  // the controls stay as they were
  }

  void loadingAFileWithAMissingWatermarkSwitchesItOff() {
    const QString logo = dir_.filePath(QStringLiteral("logo.png"));
    WritePicture(logo, 40, 20);
    TOptionsInfo withLogo;
    withLogo.UseWatermark = true;
    withLogo.ImageFilename = logo;
    const QString path = dir_.filePath(QStringLiteral("wm.ccf"));
    // The options file is written while the logo exists; deleting the logo afterwards means
    // loading finds the path gone.
    QVERIFY(SaveOptionsFile(path, withLogo));
    QVERIFY(QFile::remove(logo));

    TOptionsInfo live = withLogo;
    TAdvancedOptionsWindow w(live);
    Script s;
    s.Install(w);
    s.openPath = path;
    Click(w, "BntLoadOptions");
    // Loading unchecks the watermark and empties its path.
    QVERIFY(!Find<QCheckBox>(w, "ChkWatermark")->isChecked());
    QCOMPARE(Find<QLineEdit>(w, "ImageFilenameEdit")->text(), QString());
    QVERIFY(live.UseWatermark);  // the record changes only with OK
  }

  void draggingTheTextLayerSetsTheOffsetsFromTheAnchor() {
    TOptionsInfo live;
    live.UseText = true;
    live.Text = QStringLiteral("($A)");
    TAdvancedOptionsWindow w(live);
    w.SetAdvancedPageNo(kTextPage);
    w.show();
    // Waits for the window to be exposed so the preview has its real size.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* preview = Find<TLayerPreview>(w, "TextPreview");
    QVERIFY(preview->hasLayer());
    QCOMPARE(Find<QComboBox>(w, "TextPositionList")->currentText(), QStringLiteral("Bottom-Right"));
    // Bottom-Right: the layer's corner meets the area's.
    const QPoint corner = preview->layerPos();
    QCOMPARE(corner + QPoint(preview->layerSize().width(), preview->layerSize().height()),
             QPoint(preview->width(), preview->height()));

    // Grabs the layer halfway across and 5 pixels down, inside the layer.
    const QPoint grab = corner + QPoint(preview->layerSize().width() / 2, 5);
    QTest::mousePress(preview, Qt::LeftButton, {}, grab);
    // Two moves of 10 pixels each; the offsets follow the total of 20 to the left of the anchor.
    QTest::mouseMove(preview, grab - QPoint(10, 0));
    QTest::mouseMove(preview, grab - QPoint(20, 0));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, grab - QPoint(20, 0));
    // Offsets are relative to the Bottom-Right anchor: -20 across, 0 down.
    QCOMPARE(Find<QSpinBox>(w, "TextXEdit")->value(), -20);
    QCOMPARE(Find<QSpinBox>(w, "TextYEdit")->value(), 0);
    QCOMPARE(preview->layerPos(), corner - QPoint(20, 0));

    preview->setFocus();
    // Arrow keys nudge by one pixel: Up gives Y -1, and Right takes X from -20 to -19.
    QTest::keyClick(preview, Qt::Key_Up);
    QTest::keyClick(preview, Qt::Key_Right);
    QCOMPARE(Find<QSpinBox>(w, "TextXEdit")->value(), -19);
    QCOMPARE(Find<QSpinBox>(w, "TextYEdit")->value(), -1);

    auto* position = Find<QComboBox>(w, "TextPositionList");
    position->setCurrentIndex(0);
    // Choosing a position resets both offsets and puts the layer at that anchor.
    emit position->activated(0);  // choosing "Top-Left"
    QCOMPARE(Find<QSpinBox>(w, "TextXEdit")->value(), 0);
    QCOMPARE(Find<QSpinBox>(w, "TextYEdit")->value(), 0);
    QCOMPARE(preview->layerPos(), QPoint(0, 0));
  }

  void insertAVariableReplacesTheSelection() {
    TOptionsInfo live;
    live.UseText = true;
    TAdvancedOptionsWindow w(live);
    auto* text = Find<QPlainTextEdit>(w, "TextMemo");
    text->setPlainText(QStringLiteral("Shot XX"));
    QTextCursor cursor = text->textCursor();
    // Selects "XX", positions 5 to 7.
    cursor.setPosition(5);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    auto* menu = Find<QMenu>(w, "VariableMenu");
    QAction* withoutExtension = nullptr;
    // Variables sit one level down in submenus; each action's data holds the token it inserts.
    for (QAction* sub : menu->actions())
      if (sub->menu())
        for (QAction* a : sub->menu()->actions())
          if (a->data().toString() == QLatin1String("($C2)")) withoutExtension = a;
    QVERIFY(withoutExtension);
    QCOMPARE(withoutExtension->text(), QStringLiteral("Without Extension ($C2)"));
    withoutExtension->trigger();
    // The token replaces the selection instead of being inserted beside it.
    QCOMPARE(text->toPlainText(), QStringLiteral("Shot ($C2)"));
  }

  void conversionPreviewShowsTheDialogValuesAndRestoresTheRecord() {
    TOptionsInfo live;
    live.Text.clear();  // the copy kept aside must not turn it into the default
    const TOptionsInfo stored = live;
    TAdvancedOptionsWindow w(live);
    Script s;
    s.Install(w);
    bool hasFiles = false;
    QList<int> opened;
    TOptionsInfo seen;
    AdvancedOptionsHost host;
    // No input files at first; node 7 is selected out of 3 nodes.
    host.inputListHasFiles = [&] { return hasFiles; };
    host.selectedNodeIndex = [] { return 7; };
    host.nodeCount = [] { return 3; };
    // Copying live during the call records what the preview was given.
    host.openConversionPreview = [&](int index) {
      opened << index;
      seen = live;
    };
    w.SetHost(host);
    w.show();
    QVERIFY(Find<QAbstractButton>(w, "BntConversionPreview")->isEnabled());
    QVERIFY(!Find<QAbstractButton>(w, "BntDesignPreview")->isEnabled());

    Click(w, "BntConversionPreview");
    // With no input files the click shows only this message.
    QCOMPARE(s.messages(),
             QStringList{"information: " + QString::fromUtf8(kNothingToPreviewMessage)});
    hasFiles = true;

    Find<QCheckBox>(w, "ChkDPI")->setChecked(true);  // 0 x 0: fails
    Click(w, "BntConversionPreview");
    QCOMPARE(s.messages().last(), "information: " + kDpiMessage);
    QVERIFY(opened.isEmpty());

    Find<QSpinBox>(w, "DPIXEdit")->setValue(300);
    Find<QSpinBox>(w, "DPIYEdit")->setValue(300);
    Click(w, "BntConversionPreview");
    // A selected index past the end gives the last node, 3 - 1 = 2.
    QCOMPARE(opened, QList<int>{2});  // the selected node 7, within the 3 nodes
    // During the call live held the dialog's values, DPI 300.
    QVERIFY(seen.UseDPI && seen.DPIX == 300);
    QString differs;
    // After the call live is back to its stored values, Text still empty.
    QVERIFY2(SameRecord(live, stored, &differs), qPrintable(differs));
    Click(w, "BntCancel");
    QVERIFY(SameRecord(live, stored));
  }

  void adjustmentsPreviewGetsAndGivesBackTheThirteenValues() {
    TOptionsInfo live;
    live.UseEffects = true;
    live.contrast = 12;
    TAdvancedOptionsWindow w(live);
    AdvancedOptionsHost host;
    host.inputListHasFiles = [] { return true; };
    // The stub hands the values back with contrast raised by one, the gamma slider at 220 and
    // sepia on.
    host.openAdjustmentsPreview = [](const AdjustmentValues& v) {
      AdjustmentValues back = v;
      back.contrast = v.contrast + 1;  // 12 went out
      back.gammaSlider = 220;
      back.sepia = true;
      return back;
    };
    w.SetHost(host);
    Click(w, "BntDesignPreview");
    // The returned values go into the controls: contrast 13, and gamma slider 220 shows as 2.2.
    QCOMPARE(Find<QSpinBox>(w, "ContrastEdit")->value(), 13);
    QCOMPARE(Find<QDoubleSpinBox>(w, "GammaEdit")->value(), 2.2);
    QVERIFY(Find<QCheckBox>(w, "ChkSepia")->isChecked());
    // The record itself is untouched.
    QCOMPARE(live.gamma, 1.0);
  }

  void watermarkPreviewShadowLiesTwoPixelsAway() {
    Image mark;
    // A 10 x 10 near-white square.
    QVERIFY(mark.allocate(10, 10));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) mark.setPixel(x, y, {250, 250, 250});
    WatermarkParams p;
    p.shadow = true;
    Image preview, converted;
    QVERIFY(BuildWatermarkPreviewLayer(mark, p, preview));
    QVERIFY(BuildWatermarkLayer(mark, p, converted));
    // The shadow widens both layers from 10 to 13 columns.
    QCOMPARE(preview.width(), 13);
    QCOMPARE(converted.width(), 13);
    // Column 11 is inside the shadow moved by 2 and at the fading edge of the one moved by 1.
    QVERIFY(preview.alphaAt(11, 5) > converted.alphaAt(11, 5) + 40);
  }

  void watermarkFileChosenResetsTheOffsets() {
    const QString logo = dir_.filePath(QStringLiteral("mark.png"));
    WritePicture(logo, 60, 30);
    TOptionsInfo live;
    // Watermark off and X offset 33, so the test can see that choosing a file resets the offsets.
    live.UseWatermark = false;
    live.WaterX = 33;
    TAdvancedOptionsWindow w(live);
    Script s;
    s.Install(w);
    w.SetAdvancedPageNo(kWatermarkPage);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Find<QCheckBox>(w, "ChkWatermark")->setChecked(true);
    s.watermarkPath = logo;
    Click(w, "BntBrowseWatermark");
    // The chosen path is shown with native separators.
    QCOMPARE(Find<QLineEdit>(w, "ImageFilenameEdit")->text(), QDir::toNativeSeparators(logo));
    QCOMPARE(Find<QSpinBox>(w, "WaterXEdit")->value(), 0);
    auto* preview = Find<TLayerPreview>(w, "WaterPreview");
    QCOMPARE(preview->layerSize(), QSize(60, 30));
    // With zero offsets the 60 x 30 layer sits in the bottom-right corner.
    QCOMPARE(preview->layerPos(), QPoint(preview->width() - 60, preview->height() - 30));

    // "Add Watermark" without a file takes the logo beside the program.
    QTemporaryDir program;
    WritePicture(program.filePath(QStringLiteral("QuillfenLogo.png")), 16, 16);
    w.SetProgramFolder(program.path());
    Find<QCheckBox>(w, "ChkWatermark")->setChecked(false);
    Find<QLineEdit>(w, "ImageFilenameEdit")->clear();
    // Clicking the box while the path is empty turns the watermark on and fills in the logo from
    // the program folder.
    Click(w, "ChkWatermark");
    QCOMPARE(Find<QLineEdit>(w, "ImageFilenameEdit")->text(),
             QDir::toNativeSeparators(program.filePath(QStringLiteral("QuillfenLogo.png"))));
  }

  void stampedTextFollowsTheSelectedFileAndTheTyping() {
    const QString photo = dir_.filePath(QStringLiteral("photo.jpg"));
    WritePicture(photo, 64, 48);
    TOptionsInfo live;
    live.UseText = true;
    live.UseBorder = true;  // frame 1 of 10 and a shadow of 21: 64 x 48 becomes 105 x 89
    TAdvancedOptionsWindow w(live);
    AdvancedOptionsHost host;
    // The label describes the file the host reports as selected.
    host.selectedFilePath = [&] { return photo; };
    w.SetHost(host);
    w.SetAdvancedPageNo(kTextPage);
    w.show();
    auto* label = Find<TElidedLabel>(w, "StampedTextLabel");
    auto* text = Find<QPlainTextEdit>(w, "TextMemo");
    text->setPlainText(QStringLiteral("($A) x ($B)"));
    // The size the text step sees: after the steps before it.
    QTRY_COMPARE_WITH_TIMEOUT(label->fullText(), QStringLiteral("On photo.jpg: 105 x 89"), 10000);
    text->setPlainText(QStringLiteral("($c2)\n($SN)"));
    // The line break shows as a return arrow, and ($SN) stays as typed.
    QTRY_COMPARE_WITH_TIMEOUT(label->fullText(), QStringLiteral("On photo.jpg:   \u21B5  ($SN)"),
                              10000);
  }

  // Each page at the starting size: the captions are whole. With BRISVANE_SHOTS set to a folder,
  // every page is written there as a picture to look at (in skin BRISVANE_SHOTS_SKIN, 1..7, when
  // that is set).
  void everyPageShowsItsCaptionsWhole() {
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so no skin
    // is applied then.
    if (const int skin = qEnvironmentVariableIntValue("BRISVANE_SHOTS_SKIN")) ApplySkin(skin);
    TOptionsInfo live;
    // Every group is switched on so all controls on every page are visible.
    live.UseResize = live.UseRotate = live.Rotate = live.UseCrop = live.UseCanvasResize = true;
    live.UseColorDepth = live.UseEffects = live.UseDPI = live.UseText = true;
    live.UseBorder = live.InFrame = live.Frame2 = live.Frame3 = true;
    live.TextBackground = true;
    live.Text = QStringLiteral("Brisvane ($D2)\nText stamp");
    const QString logo = dir_.filePath(QStringLiteral("logo.png"));
    WritePicture(logo, 120, 48, QColor(40, 90, 160));
    live.UseWatermark = true;
    live.ImageFilename = logo;
    TAdvancedOptionsWindow w(live);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The dialog opens at 730 x 516 or larger.
    QCOMPARE(w.size().width() >= 730 && w.size().height() >= 516, true);
    const QString shots = qEnvironmentVariable("BRISVANE_SHOTS");
    for (int page = 0; page < kAdvancedPageCount; ++page) {
      Pages(w)->setCurrentIndex(page);
      // processEvents lets the page lay out before sizes are read.
      QCoreApplication::processEvents();
      QCOMPARE(Pages(w)->tabText(page), QLatin1String(AdvancedPageCaptions()[std::size_t(page)]));
      for (QWidget* c : Pages(w)->widget(page)->findChildren<QWidget*>()) {
        if (!c->isVisible()) continue;
        // Only labels and buttons carry captions to check.
        if (!qobject_cast<QLabel*>(c) && !qobject_cast<QAbstractButton*>(c)) continue;
        // A width below minimumSizeHint means the caption is cut; the message names the page,
        // class, text and both widths.
        QVERIFY2(c->width() >= c->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("page %1: %2 \"%3\" is %4 wide, needs %5")
                                .arg(page)
                                .arg(QLatin1String(c->metaObject()->className()),
                                     c->property("text").toString())
                                .arg(c->width())
                                .arg(c->minimumSizeHint().width())));
      }
      // Pictures are written only when the shots folder variable is set.
      if (!shots.isEmpty())
        w.grab().save(QDir(shots).filePath(QStringLiteral("advanced-%1.png").arg(page)));
    }
    // A page switched off shows only its check box, at the top where it was.
    TOptionsInfo none;
    // A default record leaves every group switched off.
    TAdvancedOptionsWindow off(none);
    off.show();
    QVERIFY(QTest::qWaitForWindowExposed(&off));
    for (int page = 0; page < kAdvancedPageCount; ++page) {
      Pages(off)->setCurrentIndex(page);
      QCoreApplication::processEvents();
      // The first check box under each page is taken as its group box; it must sit less than 20
      // pixels below the page top.
      const auto* group = Pages(off)->widget(page)->findChildren<QCheckBox*>().value(0);
      QVERIFY(group != nullptr);
      QVERIFY2(group->mapTo(Pages(off)->widget(page), QPoint()).y() < 20,
               qPrintable(group->text()));
    }
  }

 private:
  // Created once with the test object; init checks that it is valid before each test.
  QTemporaryDir dir_;
};

// QTEST_MAIN creates the application and runs the private slots in order; the moc include supplies
// the Q_OBJECT code for this .cpp-declared class.
QTEST_MAIN(AdvancedOptionsWindowTest)
#include "AdvancedOptionsWindowTest.moc"
