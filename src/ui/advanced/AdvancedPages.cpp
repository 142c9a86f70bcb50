/*
 * Builds the advanced options dialog as a tab widget of ten pages and a row of dialog buttons, and
 * later shows or hides its controls from their current states. Small factory helpers create each
 * control with its object name, range or items, and store the pointer in the AdvancedControls
 * struct passed by reference. Page makes each page's bold group check box and empty body, and a
 * per-page builder fills that body. BuildAdvancedControls must run before
 * UpdateAdvancedVisibility, which dereferences every stored pointer. Several widgets share one
 * grid cell and rely on that update to leave only one of them visible.
 */
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include "options/Choices.h"
#include "ui/advanced/AdvancedControls.h"
#include "ui/common/Hints.h"
#include "ui/common/Icons.h"

// The ten pages of the advanced options dialog and the buttons under them: every control with
// its caption, range and object name, laid out; and the rules that show and hide them.

namespace bv {

namespace {

// The page control, with the tab bar that gives captions ending in blanks no extra width.
class TPagesWidget : public QTabWidget {
 public:
  // Qt requires a custom tab bar to be set before any tab is added. Here it is set in the
  // constructor, so BuildAdvancedControls can add tabs right after creating the widget.
  explicit TPagesWidget(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TCaptionTabBar(this));
  }
};

// Resolves a name to a bundled SVG in the resource system, for example "group-on" becomes
// ":/icons/advanced/group-on.svg".
QIcon AdvancedIcon(const QString& name) {
  return QIcon(QStringLiteral(":/icons/advanced/") + name + QStringLiteral(".svg"));
}

QLabel* Label(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

// Creates the check box and gives it the C-string name as its object name. Most named controls
// below get their names through this and the sibling helpers, so the names passed here are the
// ones the widgets carry.
QCheckBox* Check(const QString& text, const char* name, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

QRadioButton* Radio(const QString& text, const char* name, QWidget* parent) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(QLatin1String(name));
  return r;
}

// The range is inclusive at both ends. Accelerated stepping makes a held arrow key or button step
// faster, which matters for ranges up to 100000.
QSpinBox* Spin(int minimum, int maximum, const char* name, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(minimum, maximum);
  s->setAccelerated(true);
  return s;
}

// Passes 0 as the first constructor argument. Every decimal edit built through this helper
// therefore starts its range at 0, and only the maximum and the number of decimals vary per call.
TDecimalSpinBox* Decimal(double maximum, int decimals, const char* name, QWidget* parent) {
  auto* s = new TDecimalSpinBox(0, maximum, decimals, parent);
  s->setObjectName(QLatin1String(name));
  s->setAccelerated(true);
  return s;
}

// Adds plain text items with no item data, so callers read these lists by index or text.
QComboBox* List(const QStringList& items, const char* name, QWidget* parent) {
  auto* l = new QComboBox(parent);
  l->setObjectName(QLatin1String(name));
  l->addItems(items);
  return l;
}

// Stores each Choice value as the item's data next to its UTF-8 caption, so the selection can be
// read by value rather than by position in the list.
QComboBox* ChoiceList(std::span<const Choice> choices, const char* name, QWidget* parent) {
  auto* l = new QComboBox(parent);
  l->setObjectName(QLatin1String(name));
  for (const Choice& c : choices) l->addItem(QString::fromUtf8(c.caption), c.value);
  return l;
}

TColorSwatch* Swatch(const char* name, QWidget* parent) {
  auto* s = new TColorSwatch(parent);
  s->setObjectName(QLatin1String(name));
  return s;
}

// Auto-default is turned off for every button made here. Without this, a focused button would take
// Enter. BuildAdvancedControls turns auto-default back on only for OK and makes OK the default.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  return b;
}

// A label with the control it names: mnemonic-free captions, but the control is the buddy so
// that screen readers announce it.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  QLabel* l = Label(text, parent);
  l->setBuddy(buddy);
  return l;
}

// With `stretch` true, a trailing stretch takes the spare width so that the widgets stay packed at
// the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) row->addWidget(w);
  if (stretch) row->addStretch(1);
  return row;
}

// A page: its group check box at the top, its other controls in `body` below.
QWidget* Page(AdvancedControls& c, int index, const QString& group, const char* name) {
  // The page starts with no parent; addTab in BuildAdvancedControls reparents it into the tab
  // widget.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  c.group[index] = Check(group, name, page);
  QFont f = c.group[index]->font();
  f.setBold(true);
  c.group[index]->setFont(f);
  c.body[index] = new QWidget(page);
  layout->addWidget(c.group[index]);
  // Stretch factor 1 lets a visible body take all the height below the check box.
  layout->addWidget(c.body[index], 1);
  // Takes the room of a hidden body, so that a page switched off keeps its check box at the top.
  layout->addStretch(0);
  return page;
}

// Three modes share one body: pixel size (grid rows 0 and 1), percentage (row 2) and one
// predefined side (row 3). UpdateAdvancedVisibility hides the rows of the other modes, so the grid
// collapses to the rows of the active mode.
void BuildResizePage(AdvancedControls& c, QWidget* body) {
  c.inPixel = Radio(QStringLiteral("In Pixels"), "RadioInPixel", body);
  c.inPercentage = Radio(QStringLiteral("In Percentage"), "RadioInPercentage", body);
  c.basedOneSide = Radio(QStringLiteral("Resize based on one side"), "RadioBasedOneSide", body);
  c.resizeWidth = Spin(0, 100000, "ResizeWidthEdit", body);
  c.resizeHeight = Spin(0, 100000, "ResizeHeightEdit", body);
  c.newWidthLabel = Caption(QStringLiteral("New Width:"), c.resizeWidth, body);
  c.newHeightLabel = Caption(QStringLiteral("New Height:"), c.resizeHeight, body);
  c.resizeSizes = List(ResizeStandardSizes(), "ResizeSizeList", body);
  c.preserveAspect = Check(QStringLiteral("Preserve Aspect Ratio"), "ChkPreserveAspectRatio", body);
  c.smartCropping = Check(QStringLiteral("Smart-Cropping (Result in exact width and height)"),
                          "ChkSmartCropping", body);
  c.onlyLarger = Check(QStringLiteral("Do not resize when original size is less than the new one"),
                       "ChkResizeOnlyLargerThan", body);
  c.switchWH =
      Check(QStringLiteral("Switch Width and Height to match long sides"), "ChkSwitchWH", body);
  // The percentage edit runs from 0 to 5000 with three decimals.
  c.percentage = Decimal(5000, 3, "PercentageEdit", body);
  c.percentageLabel = Caption(QStringLiteral("Percentage:"), c.percentage, body);
  c.percentSign = Label(QStringLiteral("%"), body);
  // The first entry is the kPickPresetPercentage prompt. The preset at position i of
  // PresetPercentages() therefore sits at list index i + 1.
  QStringList percents{kPickPresetPercentage};
  for (const Choice& p : PresetPercentages()) percents << QString::fromUtf8(p.caption);
  c.presetPercentages = List(percents, "PercentageList", body);
  c.sideList = ChoiceList(BasedSideChoices(), "SideList", body);
  c.sideLabel = Caption(QStringLiteral("Predefined Side:"), c.sideList, body);
  c.basedSize = Spin(0, 5000, "BasedSizeEdit", body);
  c.exactlyLabel = Caption(QStringLiteral("exactly =  "), c.basedSize, body);
  c.sideSizes = List(OneSideSizes(), "SideSizeList", body);
  c.pixelsLabel = Label(QStringLiteral("pixels"), body);
  c.aspectNote = Label(QStringLiteral("Note: Aspect Ratio is always preserved"), body);
  c.filter = ChoiceList(ResizeFilterChoices(), "FilterList", body);

  // Owned by `body` and not stored. It groups the three mode radios so that checking one unchecks
  // the others.
  auto* modes = new QButtonGroup(body);
  for (QRadioButton* r : {c.inPixel, c.inPercentage, c.basedOneSide}) modes->addButton(r);

  auto* grid = new QGridLayout;
  // Column 4 holds no widget but takes all spare width, so columns 0 to 3 keep their natural
  // sizes.
  grid->setColumnStretch(4, 1);
  grid->addWidget(c.newWidthLabel, 0, 0);
  grid->addWidget(c.resizeWidth, 0, 1);
  // Spans columns 2 and 3, the same columns that row 2 uses for the percent sign and the preset
  // list.
  grid->addWidget(c.resizeSizes, 0, 2, 1, 2);
  grid->addWidget(c.newHeightLabel, 1, 0);
  grid->addWidget(c.resizeHeight, 1, 1);
  grid->addWidget(c.percentageLabel, 2, 0);
  grid->addWidget(c.percentage, 2, 1);
  grid->addWidget(c.percentSign, 2, 2);
  grid->addWidget(c.presetPercentages, 2, 3);
  grid->addWidget(c.sideLabel, 3, 0);
  // The side row spans columns 1 to 4, so its five widgets are laid out by the Row and not by the
  // grid columns.
  grid->addLayout(Row({c.sideList, c.exactlyLabel, c.basedSize, c.sideSizes, c.pixelsLabel}), 3, 1,
                  1, 4);

  auto* smart = new QHBoxLayout;
  // Indents smart cropping under "Preserve Aspect Ratio", since it is shown only while that box is
  // checked.
  smart->addSpacing(22);
  smart->addWidget(c.smartCropping);
  auto* method = Row({Caption(QStringLiteral("Method:"), c.filter, body), c.filter});

  auto* v = new QVBoxLayout(body);
  // The left margin of 18 indents the body under its group check box; most pages use the same
  // margins.
  v->setContentsMargins(18, 4, 0, 0);
  v->addLayout(Row({c.inPixel, c.inPercentage, c.basedOneSide}));
  v->addSpacing(6);
  v->addLayout(grid);
  v->addWidget(c.preserveAspect);
  v->addLayout(smart);
  v->addWidget(c.onlyLarger);
  v->addWidget(c.switchWH);
  v->addWidget(c.aspectNote);
  v->addSpacing(6);
  v->addLayout(method);
  v->addStretch(1);
}

// Each rotate choice becomes a radio button followed by a 48x48 picture. The radio's id in
// c.angles is the choice value, so checkedId() returns the angle, or -1 when none is checked.
void BuildRotatePage(AdvancedControls& c, QWidget* body) {
  c.flipHorizontal = Check(QStringLiteral("Flip Horizontally"), "ChkFlipHorizontal", body);
  c.flipVertical = Check(QStringLiteral("Flip Vertically"), "ChkFlipVertical", body);
  c.rotate = Check(QStringLiteral("Rotate:"), "ChkRotate", body);
  c.anglesBox = new QWidget(body);
  c.angles = new QButtonGroup(body);
  auto* angles = new QHBoxLayout(c.anglesBox);
  // The left margin of 22 indents the angles under "Rotate:"; UpdateAdvancedVisibility shows the
  // whole anglesBox only while that box is checked.
  angles->setContentsMargins(22, 0, 0, 0);
  for (const Choice& a : RotateChoices()) {
    QRadioButton* r = Radio(QString::fromUtf8(a.caption),
                            a.value == 270  ? "RadioRotate270"
                            : a.value == 90 ? "RadioRotate90"
                                            : "RadioRotate180",
                            c.anglesBox);
    c.angles->addButton(r, a.value);
    auto* picture = new QLabel(c.anglesBox);
    const QString icon = a.value == 270  ? QStringLiteral("rotate-left")
                         : a.value == 90 ? QStringLiteral("rotate-right")
                                         : QStringLiteral("rotate-180");
    picture->setPixmap(AdvancedIcon(icon).pixmap(QSize(48, 48)));
    angles->addWidget(r);
    angles->addWidget(picture);
    angles->addSpacing(24);
  }
  angles->addStretch(1);

  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(18, 4, 0, 0);
  v->addWidget(c.flipHorizontal);
  v->addWidget(c.flipVertical);
  v->addWidget(c.rotate);
  v->addWidget(c.anglesBox);
  v->addStretch(1);
}

// The crop methods become radios whose ids are the choice values. The rest of this file treats 1
// as paper, 2 as ratio, and any other id, including -1 for no choice, as pixels.
void BuildCropPage(AdvancedControls& c, QWidget* body) {
  c.cropMethod = new QButtonGroup(body);
  auto* modes = new QHBoxLayout;
  for (const Choice& m : CropMethodChoices()) {
    QRadioButton* r = Radio(QString::fromUtf8(m.caption),
                            m.value == 0   ? "RadioCropPixels"
                            : m.value == 1 ? "RadioCropPaper"
                                           : "RadioCropRatio",
                            body);
    c.cropMethod->addButton(r, m.value);
    modes->addWidget(r);
  }
  modes->addStretch(1);
  c.cropW = Spin(0, 100000, "CropWEdit", body);
  c.cropH = Spin(0, 100000, "CropHEdit", body);
  c.cropPW = Decimal(100000, 6, "CropPWEdit", body);
  c.cropPH = Decimal(100000, 6, "CropPHEdit", body);
  c.cropRW = Decimal(100000, 6, "CropRWEdit", body);
  c.cropRH = Decimal(100000, 6, "CropRHEdit", body);
  c.cropWidthLabel = Label(QStringLiteral(" Width"), body);
  c.cropHeightLabel = Label(QStringLiteral("Height"), body);
  c.cropSeparator = Label(QStringLiteral("x"), body);
  c.cropSeparator->setAlignment(Qt::AlignCenter);
  c.cropSizes = List(CropStandardSizes(), "CropSizeList", body);
  c.cropUnit = ChoiceList(CropUnitChoices(), "CropUnitList", body);
  c.cropUseXY =
      Check(QStringLiteral("Specify X-Y Coordinate (upper left corner )"), "ChkCropUseXY", body);
  c.cropX = Spin(0, 100000, "CropXEdit", body);
  c.cropY = Spin(0, 100000, "CropYEdit", body);
  c.cropXLabel = Caption(QStringLiteral("X:"), c.cropX, body);
  c.cropYLabel = Caption(QStringLiteral("Y:"), c.cropY, body);
  c.cropSwitchWH =
      Check(QStringLiteral("Switch Width and Height to match long sides"), "ChkCropSwitchWH", body);
  c.cropLossless =
      Check(QStringLiteral("Lossless Crop for JPEG format if possible"), "ChkCropLossless", body);

  auto* grid = new QGridLayout;
  // Column 1 keeps at least 16 pixels for the "x" or ":" separator between the width and height
  // edits.
  grid->setColumnMinimumWidth(1, 16);
  grid->addWidget(c.cropWidthLabel, 0, 0);
  grid->addWidget(c.cropHeightLabel, 0, 2);
  // The pixel, paper and ratio width edits are stacked in cell (1,0); the height loop below does
  // the same in (1,2). Only the set for the chosen method is left visible.
  for (QWidget* w : {static_cast<QWidget*>(c.cropW), static_cast<QWidget*>(c.cropPW),
                     static_cast<QWidget*>(c.cropRW)})
    grid->addWidget(w, 1, 0);
  grid->addWidget(c.cropSeparator, 1, 1);
  for (QWidget* w : {static_cast<QWidget*>(c.cropH), static_cast<QWidget*>(c.cropPH),
                     static_cast<QWidget*>(c.cropRH)})
    grid->addWidget(w, 1, 2);
  // The standard sizes list and the unit list share cell (1,3). The sizes show in pixel mode and
  // the unit list in paper mode.
  grid->addWidget(c.cropSizes, 1, 3);
  grid->addWidget(c.cropUnit, 1, 3);
  grid->setColumnStretch(4, 1);

  auto* xy = new QHBoxLayout;
  xy->addWidget(c.cropUseXY);
  xy->addSpacing(12);
  xy->addWidget(c.cropXLabel);
  xy->addWidget(c.cropX);
  xy->addSpacing(8);
  xy->addWidget(c.cropYLabel);
  xy->addWidget(c.cropY);
  xy->addStretch(1);

  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(18, 4, 0, 0);
  v->addLayout(modes);
  v->addSpacing(6);
  v->addLayout(grid);
  v->addLayout(xy);
  v->addSpacing(6);
  v->addWidget(c.cropSwitchWH);
  v->addWidget(c.cropLossless);
  v->addStretch(1);
}

// The canvas page switches between pixel edits and percentage edits that share cells (0,1) and
// (1,1). The alignment list and the standard sizes share cell (0,3). Expand mode changes which of
// these show and what the two captions say.
void BuildCanvasPage(AdvancedControls& c, QWidget* body) {
  c.canvasInPixel = Radio(QStringLiteral("In Pixels"), "RadioCanvasPixels", body);
  c.canvasInPercentage = Radio(QStringLiteral("In Percentage"), "RadioCanvasPercentage", body);
  auto* modes = new QButtonGroup(body);
  modes->addButton(c.canvasInPixel);
  modes->addButton(c.canvasInPercentage);
  c.canvasW = Spin(0, 100000, "CanvasWEdit", body);
  c.canvasH = Spin(0, 100000, "CanvasHEdit", body);
  c.canvasW2 = Decimal(100000, 3, "CanvasW2Edit", body);
  c.canvasH2 = Decimal(100000, 3, "CanvasH2Edit", body);
  c.canvasWLabel = Caption(QStringLiteral("New Canvas Width:"), c.canvasW, body);
  c.canvasHLabel = Caption(QStringLiteral("New Canvas Height:"), c.canvasH, body);
  c.canvasWPercent = Label(QStringLiteral("%"), body);
  c.canvasHPercent = Label(QStringLiteral("%"), body);
  c.canvasSizes = List(CropStandardSizes(), "CanvasSizeList", body);
  c.canvasWAlign = ChoiceList(CanvasWAlignChoices(), "CanvasWAlignList", body);
  c.canvasHAlign = ChoiceList(CanvasHAlignChoices(), "CanvasHAlignList", body);
  c.canvasExpand = Check(QStringLiteral("Expand Mode (Add Space)"), "ChkCanvasExpand", body);
  c.canvasPortrait =
      Check(QStringLiteral("Switch Values for Portrait Images"), "ChkCanvasPortrait", body);
  c.canvasColor = Swatch("CanvasColor", body);

  auto* grid = new QGridLayout;
  grid->addWidget(c.canvasWLabel, 0, 0);
  grid->addWidget(c.canvasW, 0, 1);
  grid->addWidget(c.canvasW2, 0, 1);
  grid->addWidget(c.canvasWPercent, 0, 2);
  grid->addWidget(c.canvasWAlign, 0, 3);
  grid->addWidget(c.canvasSizes, 0, 3);
  grid->addWidget(c.canvasHLabel, 1, 0);
  grid->addWidget(c.canvasH, 1, 1);
  grid->addWidget(c.canvasH2, 1, 1);
  grid->addWidget(c.canvasHPercent, 1, 2);
  grid->addWidget(c.canvasHAlign, 1, 3);
  // Column 2 keeps at least 14 pixels for the "%" labels, so the column has a fixed size whether
  // or not they are visible.
  grid->setColumnMinimumWidth(2, 14);
  grid->setColumnStretch(4, 1);

  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(18, 4, 0, 0);
  v->addLayout(Row({c.canvasInPixel, c.canvasInPercentage}));
  v->addSpacing(6);
  v->addLayout(grid);
  v->addSpacing(6);
  v->addWidget(c.canvasExpand);
  v->addWidget(c.canvasPortrait);
  v->addSpacing(6);
  v->addLayout(
      Row({Caption(QStringLiteral("Background Color:"), c.canvasColor, body), c.canvasColor}));
  v->addStretch(1);
}

// Builds one radio per colour depth choice. Its object name and its id both come from the choice
// value; a value of 24, for example, gives "RadioColorDepth24" and id 24.
void BuildColorDepthPage(AdvancedControls& c, QWidget* body) {
  c.colorDepth = new QButtonGroup(body);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(18, 4, 0, 0);
  for (const Choice& d : ColorDepthChoices()) {
    auto* r = new QRadioButton(QString::fromUtf8(d.caption), body);
    r->setObjectName(QStringLiteral("RadioColorDepth%1").arg(d.value));
    c.colorDepth->addButton(r, d.value);
    v->addWidget(r);
  }
  v->addStretch(1);
}

void BuildAdjustmentsPage(AdvancedControls& c, QWidget* body) {
  c.brightness = Spin(-255, 255, "BrightnessEdit", body);
  c.contrast = Spin(-100, 100, "ContrastEdit", body);
  // Gamma is built by hand because it is the only plain QDoubleSpinBox here. The C locale makes
  // the decimal separator a dot whatever the system locale. The range is 0.1 to 10 in steps of
  // 0.01.
  c.gamma = new QDoubleSpinBox(body);
  c.gamma->setObjectName(QStringLiteral("GammaEdit"));
  c.gamma->setLocale(QLocale::c());
  c.gamma->setRange(0.1, 10);
  c.gamma->setDecimals(2);
  c.gamma->setSingleStep(0.01);
  c.hue = Spin(-100, 100, "HueEdit", body);
  c.saturation = Spin(-100, 100, "SaturationEdit", body);
  c.lightness = Spin(-100, 100, "LightnessEdit", body);
  c.red = Spin(-255, 255, "RedEdit", body);
  c.green = Spin(-255, 255, "GreenEdit", body);
  c.blue = Spin(-255, 255, "BlueEdit", body);
  c.sharpen = Spin(-20, 20, "SharpenEdit", body);
  c.grayScale = Check(QStringLiteral("Grayscale"), "ChkGrayScale", body);
  c.negative = Check(QStringLiteral("Negative"), "ChkNegative", body);
  c.sepia = Check(QStringLiteral("Sepia"), "ChkSepia", body);
  c.adjustmentsReset = Button(QStringLiteral("Reset"), "BntAdjustmentsReset", body);
  c.designPreview = Button(QStringLiteral("Design and Preview"), "BntDesignPreview", body);

  const std::pair<const char*, QWidget*> left[] = {{"Brightness:", c.brightness},
                                                   {"Contrast:", c.contrast},
                                                   {"Gamma:", c.gamma},
                                                   {"Hue:", c.hue},
                                                   {"Saturation:", c.saturation}};
  const std::pair<const char*, QWidget*> right[] = {{"Lightness:", c.lightness},
                                                    {"Red:", c.red},
                                                    {"Green:", c.green},
                                                    {"Blue:", c.blue},
                                                    {"Sharpen / Blur:", c.sharpen}};
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  // Row i holds left caption, left edit, gap column 2 (at least 30 pixels wide), right caption and
  // right edit. Column 5 takes the spare width.
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(Caption(QLatin1String(left[i].first), left[i].second, body), i, 0);
    grid->addWidget(left[i].second, i, 1);
    grid->addWidget(Caption(QLatin1String(right[i].first), right[i].second, body), i, 3);
    grid->addWidget(right[i].second, i, 4);
  }
  grid->setColumnMinimumWidth(2, 30);
  grid->setColumnStretch(5, 1);

  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(18, 4, 0, 0);
  v->addLayout(grid);
  v->addSpacing(8);
  v->addLayout(Row({c.grayScale, c.negative, c.sepia}));
  v->addSpacing(8);
  v->addLayout(Row({c.adjustmentsReset, c.designPreview}));
  v->addStretch(1);
}

// The grid is set directly on `body`. Row 2 is empty but stretches, which keeps the two DPI rows
// at the top.
void BuildDpiPage(AdvancedControls& c, QWidget* body) {
  c.dpiX = Spin(0, 5000, "DPIXEdit", body);
  c.dpiY = Spin(0, 5000, "DPIYEdit", body);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(18, 4, 0, 0);
  grid->addWidget(Caption(QStringLiteral("X-DPI:"), c.dpiX, body), 0, 0);
  grid->addWidget(c.dpiX, 0, 1);
  grid->addWidget(Caption(QStringLiteral("Y-DPI:"), c.dpiY, body), 1, 0);
  grid->addWidget(c.dpiY, 1, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(2, 1);
}

// Indexes both name arrays with a.value, so every text alignment value must be 0, 1 or 2. The
// platform theme icon is preferred, and the bundled SVG is the fallback when the theme has none.
QToolButton* AlignButton(const Choice& a, QWidget* parent) {
  auto* b = new QToolButton(parent);
  const QString caption = QString::fromUtf8(a.caption);
  const char* theme[] = {"format-justify-left", "format-justify-center", "format-justify-right"};
  const char* ours[] = {"align-left", "align-center", "align-right"};
  b->setIcon(
      QIcon::fromTheme(QLatin1String(theme[a.value]), AdvancedIcon(QLatin1String(ours[a.value]))));
  SetHint(b, caption);
  b->setAccessibleName(caption);
  // Checkable buttons in c.textAlign, which is exclusive by default, act as a one-of-three choice
  // whose checkedId() is the alignment value.
  b->setCheckable(true);
  b->setAutoRaise(false);
  b->setObjectName(QStringLiteral("BntAlign%1").arg(a.value));
  return b;
}

void BuildTextPage(AdvancedControls& c, QWidget* body) {
  c.text = new QPlainTextEdit(body);
  c.text->setObjectName(QStringLiteral("TextMemo"));
  // Tab moves focus to the next control instead of typing a tab character into the text.
  c.text->setTabChangesFocus(true);
  // Fixed to three text lines plus 12 pixels; with a line spacing of 16, for example, that is 16 *
  // 3 + 12 = 60 pixels.
  c.text->setFixedHeight(c.text->fontMetrics().lineSpacing() * 3 + 12);
  c.insertVariable = Button(QStringLiteral("Insert a Variable"), "BntInsertVariable", body);
  c.textAlign = new QButtonGroup(body);
  auto* align = new QHBoxLayout;
  align->setSpacing(2);
  for (const Choice& a : TextAlignChoices()) {
    QToolButton* b = AlignButton(a, body);
    c.textAlign->addButton(b, a.value);
    align->addWidget(b);
  }
  c.font = Button(QStringLiteral("Font"), "BntFont", body);
  c.fontLabel = Label(QString(), body);
  c.fontLabel->setObjectName(QStringLiteral("FontLabel"));
  align->addSpacing(8);
  align->addWidget(c.font);
  align->addStretch(1);

  c.stampedText = new TElidedLabel(body);
  c.stampedText->setObjectName(QStringLiteral("StampedTextLabel"));
  // The placeholder text role draws the label in the palette's dimmer placeholder colour.
  c.stampedText->setForegroundRole(QPalette::PlaceholderText);

  c.textPosition = ChoiceList(PositionChoices(), "TextPositionList", body);
  c.textX = Spin(-1000, 1000, "TextXEdit", body);
  c.textY = Spin(-1000, 1000, "TextYEdit", body);
  c.textShadow = Check(QStringLiteral("Shadow"), "ChkTextShadow", body);
  c.textColor = Swatch("TextColor", body);
  c.textBackground = Check(QStringLiteral("Background"), "ChkTextBackground", body);
  c.textBackgroundColor = Swatch("TextBackgroundColor", body);
  c.textBackgroundLabel = Caption(QStringLiteral("Background Color"), c.textBackgroundColor, body);
  c.textRound = Check(QStringLiteral("Round"), "ChkTextRound", body);
  c.textOpacitySlider = new TOpacitySlider(body);
  c.textOpacitySlider->setObjectName(QStringLiteral("TextOpacitySlider"));
  c.textTrans = Spin(0, 100, "TextTransEdit", body);
  c.textPreview = new TLayerPreview(QSize(715, 306), body);
  c.textPreview->setObjectName(QStringLiteral("TextPreview"));

  auto* side = new QVBoxLayout;
  side->addWidget(c.insertVariable);
  side->addLayout(align);
  side->addWidget(c.fontLabel);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(c.text, 1);
  top->addLayout(side);

  auto* place = new QHBoxLayout;
  place->addWidget(Caption(QStringLiteral("Position:"), c.textPosition, body));
  place->addWidget(c.textPosition);
  place->addSpacing(12);
  place->addWidget(Caption(QStringLiteral("XY Offset:"), c.textX, body));
  place->addWidget(c.textX);
  place->addWidget(c.textY);
  place->addSpacing(12);
  place->addWidget(Caption(QStringLiteral("Font Color"), c.textColor, body));
  place->addWidget(c.textColor);
  place->addSpacing(12);
  place->addWidget(c.textShadow);
  place->addStretch(1);

  auto* look = new QHBoxLayout;
  look->addWidget(c.textBackground);
  look->addSpacing(8);
  look->addWidget(c.textBackgroundLabel);
  look->addWidget(c.textBackgroundColor);
  look->addSpacing(8);
  look->addWidget(c.textRound);
  look->addStretch(1);
  look->addWidget(Caption(QStringLiteral("Opacity:"), c.textOpacitySlider, body));
  look->addWidget(c.textOpacitySlider);
  look->addWidget(c.textTrans);

  auto* v = new QVBoxLayout(body);
  // The text and watermark pages use no margins, unlike the other pages, which are indented by 18.
  v->setContentsMargins(0, 0, 0, 0);
  v->addLayout(top);
  v->addWidget(c.stampedText);
  v->addLayout(place);
  v->addLayout(look);
  // Stretch factor 1 gives the preview all remaining height on the page.
  v->addWidget(c.textPreview, 1);
}

void BuildWatermarkPage(AdvancedControls& c, QWidget* body) {
  c.imageFilename = new QLineEdit(body);
  c.imageFilename->setObjectName(QStringLiteral("ImageFilenameEdit"));
  c.browseWatermark = new QToolButton(body);
  c.browseWatermark->setObjectName(QStringLiteral("BntBrowseWatermark"));
  c.browseWatermark->setText(QStringLiteral("..."));
  c.browseWatermark->setAccessibleName(QStringLiteral("Choose the watermark image"));
  c.waterPosition = ChoiceList(PositionChoices(), "WaterPositionList", body);
  c.waterX = Spin(-1000, 1000, "WaterXEdit", body);
  c.waterY = Spin(-1000, 1000, "WaterYEdit", body);
  c.waterShadow = Check(QStringLiteral("Shadow"), "ChkWaterShadow", body);
  c.waterBackground = Check(QStringLiteral("Background"), "ChkWaterBackground", body);
  c.waterRound = Check(QStringLiteral("Round"), "ChkWaterRound", body);
  c.waterOpacitySlider = new TOpacitySlider(body);
  c.waterOpacitySlider->setObjectName(QStringLiteral("WaterOpacitySlider"));
  c.waterTrans = Spin(0, 100, "WaterTransEdit", body);
  c.waterPreview = new TLayerPreview(QSize(717, 353), body);
  c.waterPreview->setObjectName(QStringLiteral("WaterPreview"));

  auto* file = new QHBoxLayout;
  file->addWidget(Caption(QStringLiteral(" Watermark Image:"), c.imageFilename, body));
  file->addWidget(c.imageFilename, 1);
  file->addWidget(c.browseWatermark);

  auto* place = new QHBoxLayout;
  place->addWidget(Caption(QStringLiteral("Position:"), c.waterPosition, body));
  place->addWidget(c.waterPosition);
  place->addSpacing(12);
  place->addWidget(Caption(QStringLiteral("XY Offset:"), c.waterX, body));
  place->addWidget(c.waterX);
  place->addWidget(c.waterY);
  place->addStretch(1);

  auto* strength = new QHBoxLayout;
  strength->addWidget(c.waterShadow);
  strength->addSpacing(8);
  strength->addWidget(c.waterBackground);
  strength->addSpacing(8);
  strength->addWidget(c.waterRound);
  strength->addStretch(1);
  strength->addWidget(Caption(QStringLiteral("Opacity:"), c.waterOpacitySlider, body));
  strength->addWidget(c.waterOpacitySlider);
  strength->addWidget(c.waterTrans);

  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->addLayout(file);
  v->addLayout(place);
  v->addLayout(strength);
  v->addWidget(c.waterPreview, 1);
}

// Frame controls take 1-based names from the 0-based index; index 0, for example, gives
// "ChkFrame1", "F1WEdit" and "F1C". Each temporary QByteArray lives until the end of its
// statement, long enough for the helper to copy it into the object name.
void AddFrameRow(AdvancedControls& c, QGridLayout* grid, int row, int index, QWidget* body) {
  // `index` must lie within c.frames; BuildBorderPage calls this only for 0, 1 and 2.
  FrameControls& f = c.frames[std::size_t(index)];
  const QByteArray n = QByteArray::number(index + 1);
  f.on = Check(QStringLiteral("Frame %1").arg(index + 1), "ChkFrame" + n, body);
  f.width = Spin(0, 1000, "F" + n + "WEdit", body);
  f.color = Swatch("F" + n + "C", body);
  f.widthLabel = Caption(QStringLiteral(" Width:"), f.width, body);
  f.colorLabel = Caption(QStringLiteral("Color:"), f.color, body);
  grid->addWidget(f.on, row, 0);
  grid->addWidget(f.widthLabel, row, 1);
  grid->addWidget(f.width, row, 2);
  grid->addWidget(f.colorLabel, row, 3);
  grid->addWidget(f.color, row, 4);
}

void BuildBorderPage(AdvancedControls& c, QWidget* body) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  // Frame i goes on grid row i, so the inner frame and shadow rows follow at rows 3 and 4.
  for (int i = 0; i < 3; ++i) AddFrameRow(c, grid, i, i, body);

  c.inFrame = Check(QStringLiteral("Inner Frame"), "ChkInFrame", body);
  c.inFrameBox = new QWidget(body);
  // The inner frame's controls are children of inFrameBox, so UpdateAdvancedVisibility can hide
  // them all at once with a single setVisible on the box. The shadow controls below use shadowBox
  // the same way.
  c.inFD = Spin(0, 1000, "InFDEdit", c.inFrameBox);
  c.inFW = Spin(0, 50, "InFWEdit", c.inFrameBox);
  c.inFC = Swatch("InFC", c.inFrameBox);
  c.inFFC = Swatch("InFFC", c.inFrameBox);
  c.inFO = Spin(0, 100, "InFOEdit", c.inFrameBox);
  auto* inner = new QGridLayout(c.inFrameBox);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(Caption(QStringLiteral("Distance:"), c.inFD, c.inFrameBox), 0, 0);
  inner->addWidget(c.inFD, 0, 1);
  inner->addWidget(Caption(QStringLiteral(" Width:"), c.inFW, c.inFrameBox), 0, 2);
  inner->addWidget(c.inFW, 0, 3);
  inner->addWidget(Caption(QStringLiteral("Color:"), c.inFC, c.inFrameBox), 0, 4);
  inner->addWidget(c.inFC, 0, 5);
  inner->addWidget(Caption(QStringLiteral("Fill Color:"), c.inFFC, c.inFrameBox), 1, 0);
  inner->addWidget(c.inFFC, 1, 1, Qt::AlignLeft);
  inner->addWidget(Caption(QStringLiteral("Opacity:"), c.inFO, c.inFrameBox), 1, 2);
  inner->addWidget(c.inFO, 1, 3);
  inner->setColumnStretch(6, 1);
  // AlignTop keeps the check box level with the first of the two rows in the inner frame box.
  grid->addWidget(c.inFrame, 3, 0, Qt::AlignTop);
  // The box spans grid columns 1 to 5, under the frame rows' caption and value columns.
  grid->addWidget(c.inFrameBox, 3, 1, 1, 5);

  c.borderShadow = Check(QStringLiteral("Shadow"), "ChkBorderShadow", body);
  c.shadowBox = new QWidget(body);
  c.radius = Spin(1, 50, "RadiusEdit", c.shadowBox);
  c.depth = Spin(-50, 50, "DepthEdit", c.shadowBox);
  c.shadowBK = Swatch("ShadowBK", c.shadowBox);
  c.shadowColor = Swatch("ShadowColor", c.shadowBox);
  auto* shadow = new QGridLayout(c.shadowBox);
  shadow->setContentsMargins(0, 0, 0, 0);
  shadow->addWidget(Caption(QStringLiteral("Radius:"), c.radius, c.shadowBox), 0, 0);
  shadow->addWidget(c.radius, 0, 1);
  shadow->addWidget(Caption(QStringLiteral("Depth:"), c.depth, c.shadowBox), 0, 2);
  shadow->addWidget(c.depth, 0, 3);
  shadow->addWidget(Caption(QStringLiteral("Background:"), c.shadowBK, c.shadowBox), 0, 4);
  shadow->addWidget(c.shadowBK, 0, 5);
  shadow->addWidget(Caption(QStringLiteral("Shadow:"), c.shadowColor, c.shadowBox), 0, 6);
  shadow->addWidget(c.shadowColor, 0, 7);
  shadow->setColumnStretch(8, 1);
  grid->addWidget(c.borderShadow, 4, 0);
  grid->addWidget(c.shadowBox, 4, 1, 1, 5);
  // Column 6 of the outer grid takes the spare width, so the frame columns keep their natural
  // sizes.
  grid->setColumnStretch(6, 1);

  c.borderPreview = new TBorderPreview(body);
  c.borderPreview->setObjectName(QStringLiteral("BorderPreview"));
  c.borderReset = Button(QStringLiteral("Reset"), "BntBorderReset", body);

  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(18, 4, 0, 0);
  v->addLayout(grid);
  v->addSpacing(6);
  v->addWidget(c.borderPreview, 1);
  auto* reset = new QHBoxLayout;
  reset->addStretch(1);
  reset->addWidget(c.borderReset);
  v->addLayout(reset);
}

}  // namespace

// Creates the tab widget, then builds each page in the table order. For each entry, Page creates
// c.group[i] and c.body[i], the builder fills that body, and addTab adds the page. The tab
// captions come from AdvancedPageCaptions and are separate from the group check box captions.
void BuildAdvancedControls(QWidget* dialog, AdvancedControls& c) {
  c.tabs = new TPagesWidget(dialog);
  c.tabs->setObjectName(QStringLiteral("AdvancedPages"));
  // With no scroll buttons, no eliding and no expanding tabs, every tab shows its full caption at
  // its own width.
  c.tabs->setUsesScrollButtons(false);
  c.tabs->setElideMode(Qt::ElideNone);
  c.tabs->setIconSize(QSize(12, 12));
  c.tabs->tabBar()->setExpanding(false);

  struct PageDef {
    const char* group;
    const char* name;
    void (*build)(AdvancedControls&, QWidget*);
  };
  // The array size is kAdvancedPageCount, and the table order fixes each page's index in c.group,
  // c.body and the tabs.
  const PageDef pages[kAdvancedPageCount] = {
      {"Resize", "ChkResize", BuildResizePage},
      {"Flip / Rotate", "ChkRotateGroup", BuildRotatePage},
      {"Crop", "ChkCrop", BuildCropPage},
      {"Change Canvas Size", "ChkCanvas", BuildCanvasPage},
      {"Change Color Depth", "ChkColorDepth", BuildColorDepthPage},
      {"Adjust Colors", "ChkAdjustColors", BuildAdjustmentsPage},
      {"Change DPI", "ChkDPI", BuildDpiPage},
      {"Add Text", "ChkText", BuildTextPage},
      {"Add Watermark", "ChkWatermark", BuildWatermarkPage},
      {"Apply Border Effects", "ChkBorder", BuildBorderPage},
  };
  const auto captions = AdvancedPageCaptions();
  for (int i = 0; i < kAdvancedPageCount; ++i) {
    QWidget* page = Page(c, i, QLatin1String(pages[i].group), pages[i].name);
    pages[i].build(c, c.body[i]);
    c.tabs->addTab(page, QLatin1String(captions[std::size_t(i)]));
  }

  c.conversionPreview = new QToolButton(dialog);
  c.conversionPreview->setObjectName(QStringLiteral("BntConversionPreview"));
  c.conversionPreview->setIcon(BundledIcon(QStringLiteral("preview")));  // the page's glyph
  c.conversionPreview->setIconSize(QSize(20, 20));
  SetHint(c.conversionPreview, QStringLiteral("Conversion Preview"));
  c.conversionPreview->setAccessibleName(QStringLiteral("Conversion Preview"));
  c.saveOptions = Button(QStringLiteral("Save Options to File"), "BntSaveOptions", dialog);
  c.loadOptions = Button(QStringLiteral("Load Options from File"), "BntLoadOptions", dialog);
  c.resetAll = Button(QStringLiteral("Reset all"), "BntResetAll", dialog);
  c.ok = Button(QStringLiteral("OK"), "BntOK", dialog);
  // OK is the only button with auto-default and the default flag, so Enter in the dialog presses
  // OK.
  c.ok->setAutoDefault(true);
  c.ok->setDefault(true);
  c.cancel = Button(QStringLiteral("Cancel"), "BntCancel", dialog);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(c.conversionPreview);
  buttons->addWidget(c.saveOptions);
  buttons->addWidget(c.loadOptions);
  buttons->addWidget(c.resetAll);
  buttons->addStretch(1);
  buttons->addWidget(c.ok);
  buttons->addWidget(c.cancel);

  auto* layout = new QVBoxLayout(dialog);
  // Stretch factor 1 gives the tabs all height beyond the button row.
  layout->addWidget(c.tabs, 1);
  layout->addLayout(buttons);
}

// Only reads the current check and radio states and sets visibility, captions and icons. It can be
// called again after any change. The two icons are static, so they are loaded once on the first
// call.
void UpdateAdvancedVisibility(AdvancedControls& c) {
  static const QIcon on = AdvancedIcon(QStringLiteral("group-on"));
  static const QIcon off = AdvancedIcon(QStringLiteral("group-off"));
  for (int i = 0; i < kAdvancedPageCount; ++i) {
    // A page's body shows only while its group box is checked, and the tab icon shows the same
    // state even when another tab is open.
    const bool checked = c.group[std::size_t(i)]->isChecked();
    c.body[std::size_t(i)]->setVisible(checked);
    c.tabs->setTabIcon(i, checked ? on : off);
  }

  // Resize: one set of controls per mode; the filter in every mode.
  const bool pixels = c.inPixel->isChecked();
  // Pixels win if checked, then percentage; with no mode radio checked, both are false and the
  // side mode is used.
  const bool percent = !pixels && c.inPercentage->isChecked();
  const bool side = !pixels && !percent;
  for (QWidget* w : {static_cast<QWidget*>(c.newWidthLabel), static_cast<QWidget*>(c.resizeWidth),
                     static_cast<QWidget*>(c.newHeightLabel), static_cast<QWidget*>(c.resizeHeight),
                     static_cast<QWidget*>(c.resizeSizes), static_cast<QWidget*>(c.preserveAspect),
                     static_cast<QWidget*>(c.switchWH)})
    w->setVisible(pixels);
  // Smart cropping shows only in pixel mode with aspect ratio preserved.
  c.smartCropping->setVisible(pixels && c.preserveAspect->isChecked());
  // Hidden only when both aspect preservation and smart cropping are checked. With preserve off,
  // it shows even if smartCropping is still checked, because the && is then false.
  c.onlyLarger->setVisible(pixels &&
                           !(c.preserveAspect->isChecked() && c.smartCropping->isChecked()));
  for (QWidget* w :
       {static_cast<QWidget*>(c.percentageLabel), static_cast<QWidget*>(c.percentage),
        static_cast<QWidget*>(c.percentSign), static_cast<QWidget*>(c.presetPercentages)})
    w->setVisible(percent);
  for (QWidget* w : {static_cast<QWidget*>(c.sideLabel), static_cast<QWidget*>(c.sideList),
                     static_cast<QWidget*>(c.exactlyLabel), static_cast<QWidget*>(c.basedSize),
                     static_cast<QWidget*>(c.sideSizes), static_cast<QWidget*>(c.pixelsLabel),
                     static_cast<QWidget*>(c.aspectNote)})
    w->setVisible(side);

  // Rotate: the angles only with "Rotate:".
  c.anglesBox->setVisible(c.rotate->isChecked());

  // Crop: the values of the chosen method; the corner only in pixels, its edits when asked.
  const int method = c.cropMethod->checkedId();
  // checkedId() is -1 when no method is checked, which counts as pixels here.
  const bool cropPixels = method != 1 && method != 2;
  for (QWidget* w : {static_cast<QWidget*>(c.cropW), static_cast<QWidget*>(c.cropH),
                     static_cast<QWidget*>(c.cropSizes), static_cast<QWidget*>(c.cropUseXY)})
    w->setVisible(cropPixels);
  for (QWidget* w : {static_cast<QWidget*>(c.cropXLabel), static_cast<QWidget*>(c.cropX),
                     static_cast<QWidget*>(c.cropYLabel), static_cast<QWidget*>(c.cropY)})
    w->setVisible(cropPixels && c.cropUseXY->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(c.cropPW), static_cast<QWidget*>(c.cropPH),
                     static_cast<QWidget*>(c.cropUnit)})
    w->setVisible(method == 1);
  c.cropRW->setVisible(method == 2);
  c.cropRH->setVisible(method == 2);
  // The separator reads "W:H" for a ratio and "W x H" for every other method.
  c.cropSeparator->setText(method == 2 ? QStringLiteral(":") : QStringLiteral("x"));

  // Canvas: pixels or percentages; the standard sizes only for a new size in pixels; the
  // placement lists and the other labels in expand mode.
  const bool canvasPixels = c.canvasInPixel->isChecked();
  const bool expand = c.canvasExpand->isChecked();
  c.canvasW->setVisible(canvasPixels);
  c.canvasH->setVisible(canvasPixels);
  // Shares cell (0,3) with canvasWAlign, which shows only in expand mode. In percentage mode
  // without expand, neither of the two shows.
  c.canvasSizes->setVisible(canvasPixels && !expand);
  c.canvasW2->setVisible(!canvasPixels);
  c.canvasH2->setVisible(!canvasPixels);
  c.canvasWPercent->setVisible(!canvasPixels);
  c.canvasHPercent->setVisible(!canvasPixels);
  c.canvasWAlign->setVisible(expand);
  c.canvasHAlign->setVisible(expand);
  // In expand mode, the two edits give the space to add rather than the new size, so their
  // captions change with the mode.
  c.canvasWLabel->setText(expand ? QStringLiteral("Add Space Horizontally:")
                                 : QStringLiteral("New Canvas Width:"));
  c.canvasHLabel->setText(expand ? QStringLiteral("Add Space Vertically:")
                                 : QStringLiteral("New Canvas Height:"));

  // Text and watermark: the background's colour and roundness only with a background.
  const bool textBackground = c.textBackground->isChecked();
  c.textBackgroundLabel->setVisible(textBackground);
  c.textBackgroundColor->setVisible(textBackground);
  c.textRound->setVisible(textBackground);
  // Only the roundness follows the watermark background box; the watermark page has no background
  // colour control.
  c.waterRound->setVisible(c.waterBackground->isChecked());

  // Border: each effect's values only while it is on.
  for (FrameControls& f : c.frames) {
    // Each frame's width and colour controls show only while that frame's own check box is on.
    const bool frameOn = f.on->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(f.widthLabel), static_cast<QWidget*>(f.width),
                       static_cast<QWidget*>(f.colorLabel), static_cast<QWidget*>(f.color)})
      w->setVisible(frameOn);
  }
  c.inFrameBox->setVisible(c.inFrame->isChecked());
  c.shadowBox->setVisible(c.borderShadow->isChecked());
}

}  // namespace bv
