/*
 * Tests the format-options dialog TIOParameter, which is built on a TIOParas record held by
 * reference and writes into that same record when "OK" is clicked. Each test finds controls by
 * object name, drives them, and then checks either the record or what CollectControls reads back
 * from the controls. Records are compared as whole texts, so a control that writes into another
 * property also fails the test. Modal tests queue their clicks with a zero-delay timer before
 * ShowForFormat enters its loop. Other tests call PrepareForFormat to load the controls without
 * showing the dialog.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <functional>

#include "options/RecordIO.h"
#include "ui/formatdialog/ColorSwatch.h"
#include "ui/formatdialog/IOParameter.h"
#include "ui/formatdialog/StepSlider.h"

using bv::TIOParameter;
using bv::TIOParas;

namespace {

// Lookup is by object name, and qFatal stops the whole test run when the name is missing, so a
// renamed control fails at once instead of being dereferenced as null.
template <class T>
T* Find(QObject* dlg, const char* name) {
  T* w = dlg->findChild<T*>(QLatin1String(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// The id is the value the record stores for that choice, for example id 2 in "JPEGDCT" gives
// JPEGDCT = 2. It must be an id that belongs to the group.
void Check(QObject* dlg, const char* group, int id) {
  Find<QButtonGroup>(dlg, group)->button(id)->setChecked(true);
}

// A record far from the defaults in every property, so that a control that loads or writes the
// wrong property shows.
TIOParas Unusual() {
  TIOParas r;
  r.JPEGQuality = 55;
  r.JPEGDCT = 1;
  r.JPEGUseOriginalQuality = true;
  r.JPEGPhotometric = 4;
  r.JPEGSmoothing = 30;
  r.JPEGOptimalHuffman = true;
  r.JPEGProgressive = true;
  r.JPEGKeepEXIF = false;
  r.BMPCompression = 1;
  r.BMPColor = 3;
  r.GIFColor = 5;
  r.GIFTransparent = true;
  r.GIFTransColor = 0x123456;
  r.GIFInterlaced = true;
  r.PNGColor = 2;
  r.PNGCompression = 9;
  r.PNGFilter = 1;
  r.PNGInterlaced = true;
  r.PNGBackground = 0x00FF00;
  r.JPEG2000Rate = 350;
  r.JPEG2000Photometric = 1;
  r.TIFFCompression = 3;
  r.TIFFPhotometric = 5;
  return r;
}

// Comparing the text forms makes QCOMPARE print both records in full when they differ, which shows
// the wrong property.
QString Text(const TIOParas& r) {
  return bv::RecordToText(r);
}

// Runs the modal dialog for one format; `act` runs once it shows and must close it.
int RunModal(TIOParameter& dlg, int format, const std::function<void()>& act) {
  // The timer fires only once ShowForFormat's modal loop is running, and QTRY_VERIFY waits for the
  // dialog to appear before `act` runs. If `act` does not close the dialog, ShowForFormat never
  // returns.
  QTimer::singleShot(0, &dlg, [&] {
    QTRY_VERIFY(dlg.isVisible());
    act();
  });
  // The dialog's result code, which callers compare with QDialog::Accepted or QDialog::Rejected.
  return dlg.ShowForFormat(format);
}

// `tab` is the format number handed to ShowForFormat or PrepareForFormat. `edit` changes controls
// on that tab, and `expect` makes the same change on a record, so the two must agree field by
// field.
struct TabEdit {
  int tab;
  std::function<void(TIOParameter&)> edit;
  std::function<void(TIOParas&)> expect;
};

// One entry for each tab from 0 to 5. Every value set here differs from the one in Unusual(), so a
// control that fails to write its value leaves the record unchanged and the comparison catches it.
std::vector<TabEdit> EditsPerTab() {
  return {
      {0,
       [](TIOParameter& d) {
         Find<QSpinBox>(&d, "JPEGEdit")->setValue(70);
         Check(&d, "JPEGDCT", 2);
         Find<QCheckBox>(&d, "ChkJPEGUseOriginalQuality")->setChecked(false);
         Find<QSpinBox>(&d, "JPEGSmoothing")->setValue(12);
         Find<QComboBox>(&d, "JPEGPhotometric")->setCurrentIndex(2);
         Find<QCheckBox>(&d, "ChkJPEGOptimalHuffman")->setChecked(false);
         Find<QCheckBox>(&d, "ChkJPEGProgressive")->setChecked(false);
         Find<QCheckBox>(&d, "ChkJPEGKeepEXIF")->setChecked(true);
       },
       [](TIOParas& r) {
         r.JPEGQuality = 70;
         r.JPEGDCT = 2;
         r.JPEGUseOriginalQuality = false;
         r.JPEGSmoothing = 12;
         r.JPEGPhotometric = 2;
         r.JPEGOptimalHuffman = false;
         r.JPEGProgressive = false;
         r.JPEGKeepEXIF = true;
       }},
      {1,
       [](TIOParameter& d) {
         Check(&d, "BMPCompression", 0);
         Find<QComboBox>(&d, "BMPColor")->setCurrentIndex(4);
       },
       [](TIOParas& r) {
         r.BMPCompression = 0;
         r.BMPColor = 4;
       }},
      {2,
       [](TIOParameter& d) {
         Find<QComboBox>(&d, "GifColor")->setCurrentIndex(7);
         // The colour is set before transparency is switched off, and it is still expected in the
         // record, so the dialog writes the swatch's colour even when it is hidden.
         Find<bv::TColorSwatch>(&d, "GIFTransColor")->setColor(0x0000FF);
         Find<QCheckBox>(&d, "ChkGIFTransparent")->setChecked(false);
         Find<QCheckBox>(&d, "ChkGIFInterlaced")->setChecked(false);
       },
       [](TIOParas& r) {
         r.GIFColor = 7;
         r.GIFTransColor = 0x0000FF;
         r.GIFTransparent = false;
         r.GIFInterlaced = false;
       }},
      {3,
       [](TIOParameter& d) {
         Find<QComboBox>(&d, "PNGColor")->setCurrentIndex(1);
         Find<QComboBox>(&d, "PNGCompression")->setCurrentIndex(0);
         Check(&d, "PNGFilter", 2);
         Find<QCheckBox>(&d, "ChkPNGInterlaced")->setChecked(false);
         Find<bv::TColorSwatch>(&d, "PNGBackground")->setColor(0x808080);
       },
       [](TIOParas& r) {
         r.PNGColor = 1;
         r.PNGCompression = 0;
         r.PNGFilter = 2;
         r.PNGInterlaced = false;
         r.PNGBackground = 0x808080;
       }},
      {4,
       [](TIOParameter& d) {
         // The slider value is stored as the rate unchanged: 1000 here.
         Find<QSlider>(&d, "JPEG2000Slide")->setValue(1000);
         Check(&d, "JPEG2000Photometric", 0);
       },
       [](TIOParas& r) {
         r.JPEG2000Rate = 1000;
         r.JPEG2000Photometric = 0;
       }},
      {5,
       [](TIOParameter& d) {
         Check(&d, "TIFFCompression", 6);
         Find<QComboBox>(&d, "TIFFPhotometric")->setCurrentIndex(2);
       },
       [](TIOParas& r) {
         r.TIFFCompression = 6;
         r.TIFFPhotometric = 2;
       }},
  };
}

}  // namespace

class IOParameterTest : public QObject {
  Q_OBJECT

 private slots:
  // Each tab's edits reach the record on "OK"; "Cancel" and Esc leave it as it was, and the
  // next showing shows the stored values again.
  void okWritesAndCancelDiscardsEveryTab() {
    // Each pass uses fresh dialogs over fresh copies of Unusual(). A tab's edits can therefore
    // only show up in that tab's properties.
    for (const TabEdit& t : EditsPerTab()) {
      TIOParas record = Unusual();
      TIOParameter dlg(record);
      QCOMPARE(RunModal(dlg, t.tab,
                        [&] {
                          t.edit(dlg);
                          QTest::mouseClick(Find<QPushButton>(&dlg, "BntOK"), Qt::LeftButton);
                        }),
               int(QDialog::Accepted));
      TIOParas expected = Unusual();
      t.expect(expected);
      QCOMPARE(Text(record), Text(expected));

      // A second dialog over a second record, so that the Cancel case starts from the unedited
      // values.
      TIOParas kept = Unusual();
      TIOParameter dlg2(kept);
      QCOMPARE(RunModal(dlg2, t.tab,
                        [&] {
                          t.edit(dlg2);
                          QTest::mouseClick(Find<QPushButton>(&dlg2, "BntCancel"), Qt::LeftButton);
                        }),
               int(QDialog::Rejected));
      QCOMPARE(Text(kept), Text(Unusual()));
      // Esc, after edits on this tab: discarded too; the controls show the record again.
      RunModal(dlg2, t.tab, [&] {
        t.edit(dlg2);
        QTest::keyClick(&dlg2, Qt::Key_Escape);
      });
      QCOMPARE(Text(kept), Text(Unusual()));
      // PrepareForFormat reloads the controls from the record. CollectControls reads them into
      // `shown`, not into the dialog's record, which proves that the edits from before Esc are
      // gone from the controls too.
      dlg2.PrepareForFormat(t.tab);
      TIOParas shown;
      dlg2.CollectControls(shown);
      QCOMPARE(Text(shown), Text(Unusual()));
    }
  }

  void onlyTheFormatsTabIsVisible() {
    TIOParas record;
    TIOParameter dlg(record);
    auto* tabs = dlg.findChild<QTabWidget*>();
    // 9 clamps to tab 5 and -2 to tab 0, and in each case exactly one tab is visible.
    for (int format : {3, 0, 5, 9, -2}) {
      dlg.PrepareForFormat(format);
      const int expected = std::clamp(format, 0, 5);
      QCOMPARE(tabs->currentIndex(), expected);
      for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->isTabVisible(i), i == expected);
    }
    QCOMPARE(tabs->tabText(4), QStringLiteral("JPEG 2000"));
  }

  // Stored values no list item or radio button stands for.
  void loadsOutOfRangeValuesByTheDialogsRules() {
    // The dialog is prepared for format 0, yet the PNG and JPEG 2000 buttons are checked as well,
    // so loading sets the controls of every tab, not only the visible one.
    TIOParas record;
    record.JPEGDCT = 7;              // third button
    record.PNGFilter = -1;           // third button
    record.JPEG2000Photometric = 3;  // "GrayScale"
    record.JPEGSmoothing = 150;      // the box holds 0..100
    record.BMPColor = 12;            // no list item: no selection, stored as -1
    record.PNGCompression = -1;
    TIOParameter dlg(record);
    dlg.PrepareForFormat(0);
    QVERIFY(Find<QButtonGroup>(&dlg, "JPEGDCT")->button(2)->isChecked());
    QVERIFY(Find<QButtonGroup>(&dlg, "PNGFilter")->button(2)->isChecked());
    QVERIFY(Find<QButtonGroup>(&dlg, "JPEG2000Photometric")->button(1)->isChecked());
    TIOParas out;
    dlg.CollectControls(out);
    QCOMPARE(out.JPEGDCT, 2);
    QCOMPARE(out.PNGFilter, 2);
    QCOMPARE(out.JPEG2000Photometric, 1);
    QCOMPARE(out.JPEGSmoothing, 100);
    QCOMPARE(out.BMPColor, -1);
    QCOMPARE(out.PNGCompression, -1);

    // A TIFF compression outside 0..6 leaves the buttons as they were, and OK keeps the value.
    record = TIOParas();
    record.TIFFCompression = 2;
    dlg.PrepareForFormat(5);
    // 42 matches no button, so the button checked by the previous load (2) stays checked.
    record.TIFFCompression = 42;
    dlg.PrepareForFormat(5);
    QVERIFY(Find<QButtonGroup>(&dlg, "TIFFCompression")->button(2)->isChecked());
    TIOParas fresh;
    fresh.TIFFCompression = 42;
    // A new dialog has nothing to keep, so no button is checked. CollectControls then leaves the
    // TIFF compression of `fresh` at 42 instead of writing -1.
    TIOParameter never(fresh);  // first showing: no button checked
    never.PrepareForFormat(5);
    QCOMPARE(Find<QButtonGroup>(&never, "TIFFCompression")->checkedId(), -1);
    never.CollectControls(fresh);
    QCOMPARE(fresh.TIFFCompression, 42);
  }

  // Reset sets the active tab's controls to a fresh record's values (PNG "Interlaced" keeps its
  // state) and touches neither the other tabs nor the record.
  void resetChangesOnlyTheActiveTab() {
    // For every tab, only the active tab's properties in `shown` change, and they change to a
    // default-constructed record's values. PNGInterlaced is left out of case 3, so it keeps the
    // true from Unusual().
    for (int tab = 0; tab < 6; ++tab) {
      TIOParas record = Unusual();
      TIOParameter dlg(record);
      dlg.PrepareForFormat(tab);
      QTest::mouseClick(Find<QPushButton>(&dlg, "BntReset"), Qt::LeftButton);
      QCOMPARE(Text(record), Text(Unusual()));
      TIOParas shown;
      dlg.CollectControls(shown);
      TIOParas expected = Unusual();
      const TIOParas d;
      switch (tab) {
        case 0:
          expected.JPEGQuality = d.JPEGQuality;
          expected.JPEGDCT = d.JPEGDCT;
          expected.JPEGUseOriginalQuality = d.JPEGUseOriginalQuality;
          expected.JPEGSmoothing = d.JPEGSmoothing;
          expected.JPEGPhotometric = d.JPEGPhotometric;
          expected.JPEGOptimalHuffman = d.JPEGOptimalHuffman;
          expected.JPEGProgressive = d.JPEGProgressive;
          expected.JPEGKeepEXIF = d.JPEGKeepEXIF;
          break;
        case 1:
          expected.BMPCompression = d.BMPCompression;
          expected.BMPColor = d.BMPColor;
          break;
        case 2:
          expected.GIFColor = d.GIFColor;
          expected.GIFTransparent = d.GIFTransparent;
          expected.GIFTransColor = d.GIFTransColor;
          expected.GIFInterlaced = d.GIFInterlaced;
          break;
        case 3:
          expected.PNGColor = d.PNGColor;
          expected.PNGCompression = d.PNGCompression;
          expected.PNGFilter = d.PNGFilter;
          expected.PNGBackground = d.PNGBackground;
          break;
        case 4:
          expected.JPEG2000Rate = d.JPEG2000Rate;
          expected.JPEG2000Photometric = d.JPEG2000Photometric;
          break;
        case 5:
          expected.TIFFCompression = d.TIFFCompression;
          expected.TIFFPhotometric = d.TIFFPhotometric;
          break;
      }
      // The tab number is the failure message, which tells which tab reset the wrong controls.
      QVERIFY2(Text(shown) == Text(expected), qPrintable(QString::number(tab)));
    }
  }

  // Slider and number box follow each other; one wheel notch is one step, down adds.
  void sliderPairsStayInStepAndWheelBySteps() {
    TIOParas record;
    TIOParameter dlg(record);
    auto* slide = Find<bv::TStepSlider>(&dlg, "JPEGSlide");
    auto* edit = Find<QSpinBox>(&dlg, "JPEGEdit");
    // Either control drives the other: 42 set in the box reaches the slider, and 77 set on the
    // slider reaches the box.
    edit->setValue(42);
    QCOMPARE(slide->value(), 42);
    slide->setValue(77);
    QCOMPARE(edit->value(), 77);

    // Sends a wheel event with an angle delta only and no pixel delta; sendEvent delivers it
    // before returning. A delta of 120 is one notch, and a negative delta turns downward.
    auto wheel = [](QWidget* w, int delta) {
      QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &e);
    };
    // One notch down adds one step. Two half notches upward add up to one notch, so only the
    // second one moves the value, from 78 back to 77.
    wheel(slide, -120);
    QCOMPARE(edit->value(), 78);
    wheel(slide, 60);  // half a notch: nothing yet
    QCOMPARE(edit->value(), 78);
    wheel(slide, 60);
    QCOMPARE(edit->value(), 77);

    auto* rate = Find<bv::TStepSlider>(&dlg, "JPEG2000Slide");
    auto* rateEdit = Find<QSpinBox>(&dlg, "JPEG2000Edit");
    rateEdit->setValue(850);
    QCOMPARE(rate->value(), 850);
    // On the rate slider one notch moves 100: 850 becomes 750 and then 950. The last notch down
    // would give 1050, and it stops at 1000.
    wheel(rate, 120);
    QCOMPARE(rateEdit->value(), 750);
    wheel(rate, -240);
    QCOMPARE(rateEdit->value(), 950);
    wheel(rate, -120);
    QCOMPARE(rateEdit->value(), 1000);  // held at the end
  }

  void transparentColourShowsOnlyForATransparentGif() {
    TIOParas record;
    TIOParameter dlg(record);
    dlg.PrepareForFormat(2);
    auto* check = Find<QCheckBox>(&dlg, "ChkGIFTransparent");
    auto* label = Find<QLabel>(&dlg, "LabelGIFTransColor");
    auto* swatch = Find<bv::TColorSwatch>(&dlg, "GIFTransColor");
    // With a default record both are hidden. Checking the box shows and enables the swatch, and
    // unchecking hides and disables it again.
    QVERIFY(label->isHidden() && swatch->isHidden());
    check->setChecked(true);
    QVERIFY(!label->isHidden() && !swatch->isHidden() && swatch->isEnabled());
    check->setChecked(false);
    QVERIFY(label->isHidden() && swatch->isHidden() && !swatch->isEnabled());
    record.GIFTransparent = true;
    // Loading a record with transparency on applies the same rule without any click.
    dlg.PrepareForFormat(2);
    QVERIFY(!label->isHidden() && !swatch->isHidden());
  }
};

// QTEST_MAIN, unlike the app-less form, provides the application object that the dialog's widgets
// need.
QTEST_MAIN(IOParameterTest)
#include "IOParameterTest.moc"
