/*
 * Provides a modal dialog that edits a TIOParas record held by reference, with one tab per output
 * format, only the tab for the requested format visible. ShowForFormat selects that tab, reloads
 * every control from the record, sizes and centres the dialog, then runs it. OK copies the
 * controls of all tabs back into the record; Cancel leaves the record untouched. Reset puts only
 * the current tab's controls back to a default-constructed TIOParas. Helpers map stored values to
 * combo item data and to radio button ids, so records store values, not positions.
 */
#include "ui/formatdialog/IOParameter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "options/Choices.h"
#include "ui/formatdialog/ColorSwatch.h"
#include "ui/formatdialog/StepSlider.h"

namespace bv {

namespace {

// The order matches the addTab order in the constructor and the output format index; kTabCount is
// 6.
enum Tab { kJpeg, kBmp, kGif, kPng, kJpeg2000, kTiff, kTabCount };

QComboBox* ChoiceCombo(QWidget* parent, const char* name, std::span<const Choice> choices) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (const Choice& choice : choices) c->addItem(QString::fromUtf8(choice.caption), choice.value);
  // Shows at least 10 items, and every item when the list is longer, so no scrolling is needed.
  c->setMaxVisibleItems(std::max(10, int(choices.size())));
  return c;
}

// A list shows its stored value, or no selection when the value is none of its items.
void SetChoice(QComboBox* c, int value) {
  // findData gives -1 for an unknown value, which clears the selection.
  c->setCurrentIndex(c->findData(value));
}

// A list with no selection stores -1.
int ChoiceOf(const QComboBox* c) {
  // An item with data 3 stores 3; no selection stores -1, which SetChoice then shows as no
  // selection again.
  return c->currentIndex() < 0 ? -1 : c->currentData().toInt();
}

// Radio buttons in a titled group, one per value, in the order given, `columns` to a row.
QButtonGroup* RadioGroup(QGroupBox* box, const char* name, std::span<const Choice> choices,
                         std::initializer_list<int> values, int columns) {
  auto* group = new QButtonGroup(box);
  group->setObjectName(QLatin1String(name));
  auto* grid = new QGridLayout(box);
  int i = 0;
  for (int v : values) {
    const Choice* c = FindChoice(choices, v);
    // A value missing from the choices still gets a button, with no caption.
    auto* b = new QRadioButton(QString::fromUtf8(c ? c->caption : ""), box);
    // The button id is the value, so checkedId returns the stored value directly.
    group->addButton(b, v);
    // Fills row by row: with 7 values in 2 columns the seventh, i = 6, goes to row 3, column 0.
    grid->addWidget(b, i / columns, i % columns);
    ++i;
  }
  // The empty column after the buttons takes the extra width, keeping the buttons to the left.
  grid->setColumnStretch(columns, 1);
  return group;
}

void CheckRadio(QButtonGroup* group, int id) {
  // An id with no button leaves the group as it is.
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(minimum, maximum);
  s->setAlignment(Qt::AlignRight);
  return s;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

// The slider and its number box show one value: whichever changes, the other follows.
void LinkPair(TStepSlider* slider, QSpinBox* edit) {
  // The equality checks stop the pair from setting each other again once they agree.
  QObject::connect(slider, &QSlider::valueChanged, edit, [edit](int v) {
    if (edit->value() != v) edit->setValue(v);
  });
  QObject::connect(edit, &QSpinBox::valueChanged, slider, [slider](int v) {
    if (slider->value() != v) slider->setValue(v);
  });
}

// The slider with its scale below. The slider leaves room on the right for the note of a last
// label such as "10(Lossless)", whose number stands under the last tick.
QWidget* SliderBlock(QWidget* parent, TStepSlider* slider, const QStringList& labels) {
  auto* block = new QWidget(parent);
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  slider->setParent(block);
  const QFontMetrics fm(block->font());
  const QString& last = labels.back();
  // The part of the last label after its number, minus half of the first label, is reserved on the
  // right. With 7-pixel digits and "10(Lossless)" 84 pixels wide, this is 84 - 14/2 - 7/2 = 84 - 7
  // - 3 = 74. For a last label with no '(' the section is the whole label, which gives 14 - 7 - 3
  // = 4.
  const int overhang =
      std::max(0, fm.horizontalAdvance(last) -
                      fm.horizontalAdvance(last.section(QLatin1Char('('), 0, 0)) / 2 -
                      fm.horizontalAdvance(labels.front()) / 2);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, overhang, 0);
  row->addWidget(slider);
  v->addLayout(row);
  v->addWidget(new TSliderScale(slider, labels, block));
  return block;
}

}  // namespace

// The record is held by reference; LoadControls runs last, once all six tabs have their controls.
TIOParameter::TIOParameter(TIOParas& record, QWidget* parent) : QDialog(parent), record_(record) {
  setWindowTitle(QStringLiteral("Output Format Options"));
  setObjectName(QStringLiteral("TIOParameter"));

  tabs_ = new QTabWidget(this);
  // Only one tab ever shows; hidden tabs must not make the bar offer scroll arrows.
  tabs_->setUsesScrollButtons(false);
  // Tabs must be added in the order of the Tab enum, since format numbers and tab indexes are the
  // same.
  tabs_->addTab(BuildJpegTab(), QStringLiteral("JPEG"));
  tabs_->addTab(BuildBmpTab(), QStringLiteral("BMP"));
  tabs_->addTab(BuildGifTab(), QStringLiteral("GIF"));
  tabs_->addTab(BuildPngTab(), QStringLiteral("PNG"));
  tabs_->addTab(BuildJpeg2000Tab(), QStringLiteral("JPEG 2000"));
  tabs_->addTab(BuildTiffTab(), QStringLiteral("TIFF"));

  BntOK = new QPushButton(QStringLiteral("OK"), this);
  BntOK->setObjectName(QStringLiteral("BntOK"));
  BntOK->setDefault(true);
  BntCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BntCancel->setObjectName(QStringLiteral("BntCancel"));
  BntReset = new QPushButton(QStringLiteral("Reset"), this);
  BntReset->setObjectName(QStringLiteral("BntReset"));
  // OK writes the controls into the record before accepting; Cancel only rejects, so the record
  // keeps its values.
  connect(BntOK, &QPushButton::clicked, this, [this] { BntOKClick(); });
  connect(BntCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BntReset, &QPushButton::clicked, this, [this] { BntResetClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BntReset);
  buttons->addStretch(1);
  buttons->addWidget(BntOK);
  buttons->addWidget(BntCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(buttons);

  LoadControls(record_);
}

TIOParameter::~TIOParameter() = default;

QWidget* TIOParameter::BuildJpegTab() {
  // Made without a parent; addTab reparents the page.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("JPEGPage"));
  JPEGSlide = new TStepSlider(0, 100, 1, page);
  JPEGSlide->setObjectName(QStringLiteral("JPEGSlide"));
  JPEGEdit = Spin(page, "JPEGEdit", 0, 100);
  LinkPair(JPEGSlide, JPEGEdit);
  QStringList scale;
  // Eleven scale labels, 0 to 10, under the 0 to 100 slider.
  for (int i = 0; i <= 10; ++i) scale << QString::number(i);

  auto* quality = new QHBoxLayout;
  quality->addWidget(Caption(QStringLiteral("Quality :"), JPEGEdit, page));
  quality->addWidget(JPEGEdit);
  quality->addStretch(1);

  auto* dctBox = new QGroupBox(QStringLiteral("DCT method :"), page);
  JPEGDCT = RadioGroup(dctBox, "JPEGDCT", JpegDctChoices(), {0, 1, 2}, 3);

  ChkJPEGUseOriginalQuality =
      Check(page, "ChkJPEGUseOriginalQuality",
            QStringLiteral("Use JPEG quality from the original file if possible"));
  JPEGSmoothing = Spin(page, "JPEGSmoothing", 0, 100);
  JPEGSmoothing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  JPEGPhotometric = ChoiceCombo(page, "JPEGPhotometric", JpegPhotometricChoices());
  ChkJPEGOptimalHuffman = Check(page, "ChkJPEGOptimalHuffman", QStringLiteral("Optimal Huffman"));
  ChkJPEGProgressive = Check(page, "ChkJPEGProgressive", QStringLiteral("Progressive"));
  ChkJPEGKeepEXIF = Check(page, "ChkJPEGKeepEXIF", QStringLiteral("Keep EXIF / IPTC Data"));

  auto* form = new QGridLayout;
  form->addWidget(Caption(QStringLiteral("Smoothing :"), JPEGSmoothing, page), 0, 0);
  form->addWidget(JPEGSmoothing, 0, 1);
  form->addWidget(Caption(QStringLiteral("Photometric :"), JPEGPhotometric, page), 1, 0);
  form->addWidget(JPEGPhotometric, 1, 1);
  form->setColumnStretch(2, 1);

  auto* v = new QVBoxLayout(page);
  v->addLayout(quality);
  v->addWidget(SliderBlock(page, JPEGSlide, scale));
  v->addWidget(dctBox);
  v->addWidget(ChkJPEGUseOriginalQuality);
  v->addLayout(form);
  v->addWidget(ChkJPEGOptimalHuffman);
  v->addWidget(ChkJPEGProgressive);
  v->addWidget(ChkJPEGKeepEXIF);
  v->addStretch(1);
  return page;
}

QWidget* TIOParameter::BuildBmpTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("BMPPage"));
  auto* box = new QGroupBox(QStringLiteral("&Compression:"), page);
  // The two compression values are stacked in one column.
  BMPCompression = RadioGroup(box, "BMPCompression", BmpCompressionChoices(), {0, 1}, 1);
  BMPColor = ChoiceCombo(page, "BMPColor", BmpColorChoices());
  auto* colors = new QHBoxLayout;
  colors->addWidget(Caption(QStringLiteral("Colors:"), BMPColor, page));
  colors->addWidget(BMPColor);
  colors->addStretch(1);
  auto* v = new QVBoxLayout(page);
  v->addWidget(box);
  v->addLayout(colors);
  v->addStretch(1);
  return page;
}

QWidget* TIOParameter::BuildGifTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("GIFPage"));
  GifColor = ChoiceCombo(page, "GifColor", GifColorChoices());
  ChkGIFTransparent = Check(page, "ChkGIFTransparent", QStringLiteral("Transparent"));
  GIFTransColor = new TColorSwatch(page);
  GIFTransColor->setObjectName(QStringLiteral("GIFTransColor"));
  GIFTransColor->setAccessibleName(QStringLiteral("Transparent color"));
  LabelGIFTransColor = Caption(QStringLiteral("Transparent color:"), GIFTransColor, page);
  LabelGIFTransColor->setObjectName(QStringLiteral("LabelGIFTransColor"));
  ChkGIFInterlaced = Check(page, "ChkGIFInterlaced", QStringLiteral("Interlaced"));
  // The colour matters only for a transparent GIF: it is shown, and can be chosen, only then.
  connect(ChkGIFTransparent, &QCheckBox::toggled, this, [this](bool on) {
    LabelGIFTransColor->setVisible(on);
    GIFTransColor->setVisible(on);
    GIFTransColor->setEnabled(on);
  });

  auto* grid = new QGridLayout;
  grid->addWidget(Caption(QStringLiteral("Colors:"), GifColor, page), 0, 0);
  grid->addWidget(GifColor, 0, 1);
  grid->addWidget(ChkGIFTransparent, 1, 0, 1, 2);
  grid->addWidget(LabelGIFTransColor, 2, 0);
  grid->addWidget(GIFTransColor, 2, 1, Qt::AlignLeft);
  grid->addWidget(ChkGIFInterlaced, 3, 0, 1, 2);
  grid->setColumnStretch(2, 1);
  auto* v = new QVBoxLayout(page);
  v->addLayout(grid);
  v->addStretch(1);
  return page;
}

QWidget* TIOParameter::BuildPngTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("PNGPage"));
  PNGColor = ChoiceCombo(page, "PNGColor", PngColorChoices());
  PNGCompression = ChoiceCombo(page, "PNGCompression", PngCompressionChoices());
  auto* filterBox = new QGroupBox(QStringLiteral("Filter:"), page);
  PNGFilter = RadioGroup(filterBox, "PNGFilter", PngFilterChoices(), {0, 1, 2}, 3);
  ChkPNGInterlaced = Check(page, "ChkPNGInterlaced", QStringLiteral("Interlaced"));
  PNGBackground = new TColorSwatch(page);
  PNGBackground->setObjectName(QStringLiteral("PNGBackground"));
  PNGBackground->setAccessibleName(QStringLiteral("Background color"));

  auto* grid = new QGridLayout;
  grid->addWidget(Caption(QStringLiteral("Colors:"), PNGColor, page), 0, 0);
  grid->addWidget(PNGColor, 0, 1);
  grid->addWidget(Caption(QStringLiteral("Compression:"), PNGCompression, page), 1, 0);
  grid->addWidget(PNGCompression, 1, 1);
  grid->setColumnStretch(2, 1);
  auto* background = new QHBoxLayout;
  background->addWidget(Caption(QStringLiteral("Background color:"), PNGBackground, page));
  background->addWidget(PNGBackground);
  background->addStretch(1);
  auto* v = new QVBoxLayout(page);
  v->addLayout(grid);
  v->addWidget(filterBox);
  v->addWidget(ChkPNGInterlaced);
  v->addLayout(background);
  v->addStretch(1);
  return page;
}

QWidget* TIOParameter::BuildJpeg2000Tab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("JPEG2000Page"));
  JPEG2000Slide = new TStepSlider(0, 1000, 100, page);
  JPEG2000Slide->setObjectName(QStringLiteral("JPEG2000Slide"));
  JPEG2000Edit = Spin(page, "JPEG2000Edit", 0, 1000);
  LinkPair(JPEG2000Slide, JPEG2000Edit);
  QStringList scale;
  for (int i = 0; i <= 9; ++i) scale << QString::number(i);
  // The scale reaches 10 at the slider's 1000 end, labelled as lossless.
  scale << QStringLiteral("10(Lossless)");

  auto* rate = new QHBoxLayout;
  rate->addWidget(Caption(QStringLiteral("Rate:"), JPEG2000Edit, page));
  rate->addWidget(JPEG2000Edit);
  rate->addStretch(1);
  auto* box = new QGroupBox(QStringLiteral("Photometric:"), page);
  JPEG2000Photometric =
      RadioGroup(box, "JPEG2000Photometric", Jpeg2000PhotometricChoices(), {1, 0}, 2);
  auto* v = new QVBoxLayout(page);
  v->addLayout(rate);
  v->addWidget(SliderBlock(page, JPEG2000Slide, scale));
  v->addWidget(box);
  v->addStretch(1);
  return page;
}

QWidget* TIOParameter::BuildTiffTab() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TIFFPage"));
  auto* box = new QGroupBox(QStringLiteral("&Compression:"), page);
  TIFFCompression =
      RadioGroup(box, "TIFFCompression", TiffCompressionChoices(), {0, 1, 2, 3, 4, 5, 6}, 2);
  TIFFPhotometric = ChoiceCombo(page, "TIFFPhotometric", TiffPhotometricChoices());
  auto* photometric = new QHBoxLayout;
  photometric->addWidget(Caption(QStringLiteral("Photometric :"), TIFFPhotometric, page));
  photometric->addWidget(TIFFPhotometric);
  photometric->addStretch(1);
  auto* v = new QVBoxLayout(page);
  v->addWidget(box);
  v->addLayout(photometric);
  v->addStretch(1);
  return page;
}

void TIOParameter::LoadControls(const TIOParas& r) {
  JPEGEdit->setValue(r.JPEGQuality);
  // Any stored method other than 0 or 1 shows as 2; a stored 5 checks button 2.
  CheckRadio(JPEGDCT, r.JPEGDCT == 0 || r.JPEGDCT == 1 ? r.JPEGDCT : 2);
  ChkJPEGUseOriginalQuality->setChecked(r.JPEGUseOriginalQuality);
  JPEGSmoothing->setValue(r.JPEGSmoothing);
  SetChoice(JPEGPhotometric, r.JPEGPhotometric);
  ChkJPEGOptimalHuffman->setChecked(r.JPEGOptimalHuffman);
  ChkJPEGProgressive->setChecked(r.JPEGProgressive);
  ChkJPEGKeepEXIF->setChecked(r.JPEGKeepEXIF);

  // Any nonzero stored compression checks button 1.
  CheckRadio(BMPCompression, r.BMPCompression == 0 ? 0 : 1);
  SetChoice(BMPColor, r.BMPColor);

  SetChoice(GifColor, r.GIFColor);
  ChkGIFTransparent->setChecked(r.GIFTransparent);
  GIFTransColor->setColor(r.GIFTransColor);
  // toggled fires only when the check state changes, so the colour's visibility is set here too.
  // Otherwise an unchanged state would leave a previous visibility.
  LabelGIFTransColor->setVisible(r.GIFTransparent);
  GIFTransColor->setVisible(r.GIFTransparent);
  GIFTransColor->setEnabled(r.GIFTransparent);
  ChkGIFInterlaced->setChecked(r.GIFInterlaced);

  SetChoice(PNGColor, r.PNGColor);
  SetChoice(PNGCompression, r.PNGCompression);
  CheckRadio(PNGFilter, r.PNGFilter == 0 || r.PNGFilter == 1 ? r.PNGFilter : 2);
  ChkPNGInterlaced->setChecked(r.PNGInterlaced);
  PNGBackground->setColor(r.PNGBackground);

  JPEG2000Edit->setValue(r.JPEG2000Rate);
  CheckRadio(JPEG2000Photometric, r.JPEG2000Photometric == 0 ? 0 : 1);

  // A stored compression outside the list leaves the buttons as they were.
  if (r.TIFFCompression >= 0 && r.TIFFCompression <= 6)
    CheckRadio(TIFFCompression, r.TIFFCompression);
  SetChoice(TIFFPhotometric, r.TIFFPhotometric);
}

// Writes every tab, not just the visible one, so values loaded from the record pass through any
// normalising done here.
void TIOParameter::CollectControls(TIOParas& r) const {
  r.JPEGQuality = JPEGEdit->value();
  const int dct = JPEGDCT->checkedId();
  r.JPEGDCT = dct == 0 || dct == 1 ? dct : 2;
  r.JPEGUseOriginalQuality = ChkJPEGUseOriginalQuality->isChecked();
  r.JPEGSmoothing = JPEGSmoothing->value();
  r.JPEGPhotometric = ChoiceOf(JPEGPhotometric);
  r.JPEGOptimalHuffman = ChkJPEGOptimalHuffman->isChecked();
  r.JPEGProgressive = ChkJPEGProgressive->isChecked();
  r.JPEGKeepEXIF = ChkJPEGKeepEXIF->isChecked();

  // Button 0 checked stores 0; anything else, including no checked button, stores 1.
  r.BMPCompression = BMPCompression->button(0)->isChecked() ? 0 : 1;
  r.BMPColor = ChoiceOf(BMPColor);

  r.GIFColor = ChoiceOf(GifColor);
  r.GIFTransparent = ChkGIFTransparent->isChecked();
  r.GIFTransColor = GIFTransColor->color();
  r.GIFInterlaced = ChkGIFInterlaced->isChecked();

  r.PNGColor = ChoiceOf(PNGColor);
  r.PNGCompression = ChoiceOf(PNGCompression);
  const int filter = PNGFilter->checkedId();
  r.PNGFilter = filter == 0 || filter == 1 ? filter : 2;
  r.PNGInterlaced = ChkPNGInterlaced->isChecked();
  r.PNGBackground = PNGBackground->color();

  r.JPEG2000Rate = JPEG2000Edit->value();
  // The same rule as BMP: 0 only when button 0 is checked.
  r.JPEG2000Photometric = JPEG2000Photometric->button(0)->isChecked() ? 0 : 1;

  // With no button checked, the record keeps its stored compression.
  if (TIFFCompression->checkedId() >= 0) r.TIFFCompression = TIFFCompression->checkedId();
  r.TIFFPhotometric = ChoiceOf(TIFFPhotometric);
}

void TIOParameter::ResetTab(int tab) {
  // A default-constructed record supplies the defaults. Only controls change here; the record
  // changes on OK.
  const TIOParas fresh;
  switch (tab) {
    case kJpeg:
      JPEGEdit->setValue(fresh.JPEGQuality);
      CheckRadio(JPEGDCT, fresh.JPEGDCT);
      ChkJPEGUseOriginalQuality->setChecked(fresh.JPEGUseOriginalQuality);
      JPEGSmoothing->setValue(fresh.JPEGSmoothing);
      SetChoice(JPEGPhotometric, fresh.JPEGPhotometric);
      ChkJPEGOptimalHuffman->setChecked(fresh.JPEGOptimalHuffman);
      ChkJPEGProgressive->setChecked(fresh.JPEGProgressive);
      ChkJPEGKeepEXIF->setChecked(fresh.JPEGKeepEXIF);
      break;
    case kBmp:
      CheckRadio(BMPCompression, fresh.BMPCompression);
      SetChoice(BMPColor, fresh.BMPColor);
      break;
    case kGif:
      SetChoice(GifColor, fresh.GIFColor);
      ChkGIFTransparent->setChecked(fresh.GIFTransparent);
      GIFTransColor->setColor(fresh.GIFTransColor);
      ChkGIFInterlaced->setChecked(fresh.GIFInterlaced);
      break;
    case kPng:
      // "Interlaced" keeps its state.
      SetChoice(PNGColor, fresh.PNGColor);
      SetChoice(PNGCompression, fresh.PNGCompression);
      CheckRadio(PNGFilter, fresh.PNGFilter);
      PNGBackground->setColor(fresh.PNGBackground);
      break;
    case kJpeg2000:
      JPEG2000Edit->setValue(fresh.JPEG2000Rate);
      CheckRadio(JPEG2000Photometric, fresh.JPEG2000Photometric);
      break;
    case kTiff:
      CheckRadio(TIFFCompression, fresh.TIFFCompression);
      SetChoice(TIFFPhotometric, fresh.TIFFPhotometric);
      break;
    // Any other index resets nothing.
    default: break;
  }
}

void TIOParameter::PrepareForFormat(int outputFormat) {
  // Out-of-range formats fall back to the nearest tab: -1 gives JPEG, 9 gives TIFF.
  const int tab = std::clamp(outputFormat, 0, kTabCount - 1);
  // Make the new tab visible and current before hiding the others, so the tab bar never has
  // to pick another tab in between.
  tabs_->setTabVisible(tab, true);
  tabs_->setCurrentIndex(tab);
  for (int i = 0; i < kTabCount; ++i)
    if (i != tab) tabs_->setTabVisible(i, false);
  // Reloading from the record drops edits left in the controls by an earlier opening that was
  // cancelled.
  LoadControls(record_);
}

int TIOParameter::ShowForFormat(int outputFormat) {
  PrepareForFormat(outputFormat);
  // Never smaller than 395 by 407, even if the visible tab needs less.
  resize(sizeHint().expandedTo(QSize(395, 407)));
  CentreOnMainMonitor();
  return exec();
}

// Centred on the screen of the main window, a little above the middle for the title bar
// (halves round to even).
void TIOParameter::CentreOnMainMonitor() {
  // Uses the screen of the window that owns the dialog, falling back to the dialog's own screen.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = owner ? owner->screen() : this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size().expandedTo(this->size());
  // With an available area of 1920 by 1040 at 0,0 and a 400 by 420 dialog: x = lrint(1520 / 2.0) =
  // 760, and y = lrint(595 / 2.0) = lrint(297.5) = 298.
  move(area.left() + int(std::lrint((area.width() - size.width()) / 2.0)),
       area.top() + int(std::lrint((area.height() - size.height() - 25) / 2.0)));
}

void TIOParameter::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus goes to OK on every show, so Enter accepts.
  BntOK->setFocus(Qt::OtherFocusReason);
}

void TIOParameter::BntOKClick() {
  CollectControls(record_);
  accept();
}

void TIOParameter::BntResetClick() {
  // Resets only the tab on show; the others keep their edits.
  ResetTab(tabs_->currentIndex());
}

}  // namespace bv
