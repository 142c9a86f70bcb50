/*
 * Runs the "Preview for Adjustments" dialog, where colour adjustments are tried out on one picture
 * of the Input List. RefreshTree copies the list into a tree widget, and choosing a file there
 * loads it on a worker thread. Each load carries a number, and PictureLoaded keeps only the result
 * whose number still matches loadNumber_. The Before box shows the loaded thumbnail, and the After
 * box is that thumbnail run through AdjustColors after a single-shot timer. Holding the preview
 * button adjusts the full image on another worker, with progress polled from a shared atomic. The
 * result is cached together with the values and load number it was made for, and shown only while
 * the button is still held.
 */
#include "ui/preview/FullPreview.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/ColorSteps.h"
#include "ui/common/ZoomImageView.h"

namespace bv {

namespace {

// Thumbnail box size in logical pixels; LoadPreviewImage scales it by the device pixel ratio
// before asking for a thumbnail.
constexpr QSize kBoxSize(200, 150);
// Delay after the last slider or check box change before the After box is redone; every change
// restarts the timer.
constexpr int kSliderTimerMs = 10;
constexpr int kProgressPollMs = 30;
// One notch of a standard mouse wheel, in angleDelta units.
constexpr int kWheelStep = 120;
constexpr int kSplitterWidth = 10;
// Item data roles on the copied tree: the node's full path and whether it is a folder.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;

// One adjustment row: caption, slider, number box, and the slider's range and page step.
struct RowInfo {
  const char* caption;
  const char* slideName;
  const char* editName;
  int min;
  int max;
  // Used as the slider's page step, not as a single step.
  int step;
  // The slider value that means "no change"; reset() returns the row to it.
  int neutral;
};

// In the order of AdjustmentValues; gamma (the third) is slider = gamma x 100.
constexpr RowInfo kRows[10] = {
    {"Brightness:", "BrightSlide", "BrightEdit", -255, 255, 51, 0},
    {"Contrast:", "ContrastSlide", "ContrastEdit", -100, 100, 20, 0},
    {"Gamma:", "GammaSlide", "GammaEdit", 10, 1000, 100, 100},
    {"Hue:", "HueSlide", "HueEdit", -100, 100, 36, 0},
    {"Saturation:", "SaturationSlide", "SaturationEdit", -100, 100, 20, 0},
    {"Lightness:", "LightnessSlide", "LightnessEdit", -100, 100, 20, 0},
    {"Red:", "RedSlide", "RedEdit", -255, 255, 36, 0},
    {"Green:", "GreenSlide", "GreenEdit", -255, 255, 20, 0},
    {"Blue:", "BlueSlide", "BlueEdit", -255, 255, 20, 0},
    {"Sharpen:", "SharpenSlide", "SharpenEdit", -20, 20, 20, 0},
};
// Index of the gamma row in kRows, whose number box is a double spin box (slider / 100).
constexpr int kGammaRow = 2;

// A slider that takes the focus when the mouse enters it, so that the wheel acts on what is
// under the mouse; wheel down adds 1 and wheel up subtracts 1.
class AdjustSlider : public QSlider {
 public:
  explicit AdjustSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

 protected:
  void enterEvent(QEnterEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    QSlider::enterEvent(event);
  }
  // Wheel deltas are summed in rest_ and turned into whole steps of 120. For example, a delta of
  // 180 gives one step down, and the 60 left over is added to the next event. Turning the wheel
  // up, with a positive y, lowers the value.
  void wheelEvent(QWheelEvent* event) override {
    rest_ += event->angleDelta().y();
    while (rest_ >= kWheelStep) {
      rest_ -= kWheelStep;
      setValue(value() - 1);
    }
    while (rest_ <= -kWheelStep) {
      rest_ += kWheelStep;
      setValue(value() + 1);
    }
    // The event is accepted so it does not reach a parent scroll area.
    event->accept();
  }

 private:
  int rest_ = 0;
};

// The adjustments on the full-size picture, one operation after the other in the conversion's
// order, each reporting its share of the progress. False when the sharpen or blur could not get
// its memory: the conversion then leaves the picture unadjusted, and so does the preview.
bool AdjustWithProgress(Image& img, const ColorAdjustParams& p, std::atomic<int>& progress) {
  // Only the operations whose parameters differ from neutral are queued, so progress is split
  // among the work actually done. The lambdas capture img and p by reference, which holds because
  // they all run before this function returns.
  std::vector<std::function<bool()>> ops;
  if (p.brightness != 0 || p.contrast != 0 || p.gamma != 1.0)
    ops.push_back([&] {
      // The comma operator turns the void call into true, so it fits the bool-returning list.
      return AdjustBrightnessContrastGamma(img, p.brightness, p.contrast, p.gamma), true;
    });
  if (p.hue != 0 || p.saturation != 0 || p.lightness != 0)
    ops.push_back(
        [&] { return AdjustHueSaturationLightness(img, p.hue, p.saturation, p.lightness), true; });
  if (p.red != 0 || p.green != 0 || p.blue != 0)
    ops.push_back([&] { return AdjustRGB(img, p.red, p.green, p.blue), true; });
  if (p.sharpen != 0) ops.push_back([&] { return SharpenOrBlur(img, p.sharpen); });
  if (p.grayscale) ops.push_back([&] { return ToGrayscale(img), true; });
  if (p.negative) ops.push_back([&] { return ToNegative(img), true; });
  if (p.sepia) ops.push_back([&] { return ToSepia(img), true; });
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // On a failure img may already be partly adjusted; the caller replaces it with the original.
    if (!ops[i]()) return false;
    // With three operations the progress goes 33, 66, 100. With none, it is never written and the
    // function returns true.
    progress = int((i + 1) * 100 / ops.size());
  }
  return true;
}

}  // namespace

// The label, slider and number box of one adjustment, kept equal: a slider change copies its
// value into the box, a box change moves the slider (gamma: box x 100, rounded).
class AdjustmentRow {
 public:
  // info must outlive the row, since only a reference is stored; every row here is built from
  // kRows, which is constexpr.
  AdjustmentRow(const RowInfo& info, bool gamma, QWidget* parent,
                const std::function<void()>& changed)
      : info_(info) {
    label = new QLabel(QLatin1String(info.caption), parent);
    slider = new AdjustSlider(parent);
    slider->setObjectName(QLatin1String(info.slideName));
    slider->setRange(info.min, info.max);
    slider->setPageStep(info.step);
    slider->setValue(info.neutral);
    slider->setMinimumWidth(100);
    if (gamma) {
      auto* box = new QDoubleSpinBox(parent);
      box->setRange(0.1, 10);
      box->setSingleStep(0.01);
      box->setDecimals(2);
      box->setValue(info.neutral / 100.0);
      // The equality checks in these four connections stop the slider and box from updating each
      // other in a loop. For example, moving the slider to 150 sets the box to 1.50. The box then
      // reports 1.5, which rounds back to 150, so the slider is left alone.
      QObject::connect(box, &QDoubleSpinBox::valueChanged, slider, [this](double v) {
        const int s = int(std::lround(v * 100));
        if (slider->value() != s) slider->setValue(s);
      });
      QObject::connect(slider, &QSlider::valueChanged, box, [box](int v) {
        if (int(std::lround(box->value() * 100)) != v) box->setValue(v / 100.0);
      });
      edit = box;
    } else {
      auto* box = new QSpinBox(parent);
      box->setRange(info.min, info.max);
      box->setValue(info.neutral);
      QObject::connect(box, &QSpinBox::valueChanged, slider, [this](int v) {
        if (slider->value() != v) slider->setValue(v);
      });
      QObject::connect(slider, &QSlider::valueChanged, box, [box](int v) {
        if (box->value() != v) box->setValue(v);
      });
      edit = box;
    }
    edit->setObjectName(QLatin1String(info.editName));
    label->setBuddy(slider);
    // Only the slider reports changes. A box edit arrives through the slider, so an edit that does
    // not move the slider, such as a gamma step that rounds to the same value, does not start the
    // timer.
    QObject::connect(slider, &QSlider::valueChanged, slider, [changed](int) { changed(); });
  }

  int value() const { return slider->value(); }
  // The box follows through the slider's valueChanged connection.
  void setValue(int v) { slider->setValue(v); }
  // The box is set rather than the slider, and the slider follows; gamma returns to 1.00, which is
  // slider 100.
  void reset() {
    if (auto* d = qobject_cast<QDoubleSpinBox*>(edit)) {
      d->setValue(info_.neutral / 100.0);
    } else {
      static_cast<QSpinBox*>(edit)->setValue(info_.neutral);
    }
  }

  QLabel* label = nullptr;
  QSlider* slider = nullptr;
  QAbstractSpinBox* edit = nullptr;

 private:
  const RowInfo& info_;
};

// The values go through TOptionsInfo so that ColorAdjustParamsFrom maps them exactly as a
// conversion run maps its options.
ColorAdjustParams AdjustmentValues::params() const {
  TOptionsInfo options;
  WriteTo(options);
  return ColorAdjustParamsFrom(options);
}

AdjustmentValues AdjustmentValues::From(const TOptionsInfo& o) {
  AdjustmentValues v;
  v.brightness = o.brightness;
  v.contrast = o.contrast;
  // Rounded, so a gamma of 1.255 stored as a double becomes 126 or 125 depending on its binary
  // value, never a truncated 125 by accident of the cast alone.
  v.gammaSlider = int(std::lround(o.gamma * 100));
  v.hue = o.hue;
  v.saturation = o.saturation;
  v.lightness = o.lightness;
  v.red = o.red;
  v.green = o.green;
  v.blue = o.blue;
  v.sharpen = o.Sharpen;
  v.gray = o.grayScale;
  v.negative = o.Negative;
  v.sepia = o.Sepia;
  return v;
}

void AdjustmentValues::WriteTo(TOptionsInfo& o) const {
  o.brightness = brightness;
  o.contrast = contrast;
  o.gamma = gamma();
  o.hue = hue;
  o.saturation = saturation;
  o.lightness = lightness;
  o.red = red;
  o.green = green;
  o.blue = blue;
  o.Sharpen = sharpen;
  o.grayScale = gray;
  o.Negative = negative;
  o.Sepia = sepia;
}

TFullPreview::TFullPreview(TInputList& list, QWidget* parent)
    : QDialog(parent), list_(list), loader_([this](const Loaded& l) { PictureLoaded(l); }) {
  BuildWindow();
}

TFullPreview::~TFullPreview() = default;

void TFullPreview::BuildWindow() {
  setObjectName(QStringLiteral("FullPreview"));
  setWindowTitle(QStringLiteral("Preview for Adjustments"));
  setModal(true);
  resize(792, 521);

  sliderTimer_ = new QTimer(this);
  sliderTimer_->setObjectName(QStringLiteral("SliderTimer"));
  // Single-shot and restarted on each change, so a burst of changes within 10 ms leads to one
  // After update.
  sliderTimer_->setSingleShot(true);
  sliderTimer_->setInterval(kSliderTimerMs);
  connect(sliderTimer_, &QTimer::timeout, this, &TFullPreview::SliderTimerTimer);

  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(kProgressPollMs);
  // The worker writes progressValue_ and this poll copies it into the bar every 30 ms; the pointer
  // is null until the first full-size run.
  connect(progressTimer_, &QTimer::timeout, this, [this] {
    if (progressValue_ != nullptr) progress_->setValue(progressValue_->load());
  });
  // Called on this thread once the full-size worker has returned.
  connect(&fullSize_, &QFutureWatcherBase::finished, this, &TFullPreview::FullSizeFinished);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setHandleWidth(kSplitterWidth);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(BuildTreePanel());

  auto* right = new QWidget(splitter);
  right->setMinimumWidth(kSplitterWidth);
  view_ = new ZoomImageView(right);
  view_->setObjectName(QStringLiteral("ImageView"));
  view_->setBackground(QColor(0xC8, 0xC8, 0xC8));
  view_->setPageScroll(500);
  auto* statusBar = new QStatusBar(right);
  statusBar->setSizeGripEnabled(false);
  sizePanel_ = new QLabel(statusBar);
  // Wide enough for the largest "W x H" text expected, plus 12 pixels of room.
  sizePanel_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000 x 00000")) +
                              12);
  pathPanel_ = new QLabel(statusBar);
  // Ignored horizontal policy lets a long path be cut instead of widening the status bar.
  pathPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar->addWidget(sizePanel_);
  statusBar->addWidget(pathPanel_, 1);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  rightLayout->addWidget(view_, 1);
  rightLayout->addWidget(statusBar);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 800});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addWidget(BuildTopBand());
  layout->addWidget(splitter, 1);

  connect(view_, &ZoomImageView::viewChanged, this, &TFullPreview::UpdateCaption);
}

QWidget* TFullPreview::BuildTopBand() {
  auto* band = new QWidget(this);
  auto* h = new QHBoxLayout(band);
  h->setContentsMargins(0, 0, 0, 6);

  auto makeBox = [&](const QString& caption, const char* name, QLabel*& box) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLabel(caption, band));
    box = new QLabel(band);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::StyledPanel);
    box->setAlignment(Qt::AlignCenter);
    // The frame is drawn inside the label, so twice its width is added to keep a 200 x 150 picture
    // area.
    box->setFixedSize(kBoxSize + QSize(2, 2) * box->frameWidth());
    column->addWidget(box);
    column->addStretch(1);
    h->addLayout(column);
  };
  makeBox(QStringLiteral("Before"), "ImageBefore", beforeBox_);
  makeBox(QStringLiteral("After"), "ImageAfter", afterBox_);
  h->addSpacing(8);

  // Ten rows in two columns of five: label, slider, number box.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  auto changed = [this] { sliderTimer_->start(); };
  for (int i = 0; i < 10; ++i) {
    // Rows go down the first column of five, then the second. For example, i = 7 (Green) lands on
    // grid row 2, columns 3 to 5.
    rows_[i] = std::make_unique<AdjustmentRow>(kRows[i], i == kGammaRow, band, changed);
    const int r = i % 5, c = (i / 5) * 3;
    grid->addWidget(rows_[i]->label, r, c);
    grid->addWidget(rows_[i]->slider, r, c + 1);
    grid->addWidget(rows_[i]->edit, r, c + 2);
  }
  // Columns 1 and 4 hold the sliders, which take the spare width.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  grid->setColumnMinimumWidth(3, 0);
  h->addLayout(grid, 1);
  h->addSpacing(8);

  auto* effects = new QVBoxLayout;
  chkGray_ = new QCheckBox(QStringLiteral("Gray"), band);
  chkGray_->setObjectName(QStringLiteral("ChkGray"));
  chkNegative_ = new QCheckBox(QStringLiteral("Negative"), band);
  chkNegative_->setObjectName(QStringLiteral("ChkNegative"));
  chkSepia_ = new QCheckBox(QStringLiteral("Sepia"), band);
  chkSepia_->setObjectName(QStringLiteral("ChkSepia"));
  for (QCheckBox* c : {chkGray_, chkNegative_, chkSepia_}) {
    effects->addWidget(c);
    connect(c, &QCheckBox::toggled, this, [this] { sliderTimer_->start(); });
  }
  effects->addStretch(1);
  h->addLayout(effects);
  h->addSpacing(8);

  auto* buttons = new QVBoxLayout;
  bntReset_ = new QPushButton(QStringLiteral("Reset"), band);
  bntReset_->setObjectName(QStringLiteral("BntReset"));
  progress_ = new QProgressBar(band);
  progress_->setObjectName(QStringLiteral("ProgressBar"));
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(8);
  // Keeps its place while hidden, so the buttons do not jump.
  QSizePolicy keep = progress_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keep);
  progress_->hide();
  bntPreview_ = new QPushButton(QStringLiteral("Hold Down to Preview"), band);
  bntPreview_->setObjectName(QStringLiteral("BntPreview"));
  bntClose_ = new QPushButton(QStringLiteral("Close"), band);
  bntClose_->setObjectName(QStringLiteral("BntClose"));
  // No auto-default, so pressing Enter in a number box does not press Reset, Preview or Close.
  for (QPushButton* b : {bntReset_, bntPreview_, bntClose_}) b->setAutoDefault(false);
  buttons->addWidget(bntReset_);
  buttons->addStretch(1);
  buttons->addWidget(progress_);
  buttons->addWidget(bntPreview_);
  buttons->addWidget(bntClose_);
  h->addLayout(buttons);

  connect(bntReset_, &QPushButton::clicked, this, &TFullPreview::BntResetClick);
  // Pressed and released, not clicked: the full-size picture is shown only while the button is
  // down.
  connect(bntPreview_, &QPushButton::pressed, this, &TFullPreview::BntPreviewPressed);
  connect(bntPreview_, &QPushButton::released, this, &TFullPreview::BntPreviewReleased);
  connect(bntClose_, &QPushButton::clicked, this, &TFullPreview::reject);
  return band;
}

QWidget* TFullPreview::BuildTreePanel() {
  auto* panel = new QWidget(this);
  panel->setMinimumWidth(kSplitterWidth);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(2, 2, 2, 2);
  header->addWidget(new QLabel(QStringLiteral("Input List:"), panel), 1);
  auto makeLink = [&](const QString& caption, const QString& hint, const char* name) {
    auto* link = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption), panel);
    link->setObjectName(QLatin1String(name));
    link->setToolTip(hint);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    header->addWidget(link);
    return link;
  };
  connect(makeLink(QStringLiteral("Fit"), QStringLiteral("Best Fit"), "LinkFit"),
          &QLabel::linkActivated, this, &TFullPreview::LinkFitClick);
  header->addSpacing(8);
  connect(makeLink(QStringLiteral("100%"), QStringLiteral("Actual Size"), "Link100"),
          &QLabel::linkActivated, this, &TFullPreview::Link100Click);

  tree_ = new QTreeWidget(panel);
  tree_->setObjectName(QStringLiteral("TreeView"));
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Mouse tracking makes the viewport send move events, which eventFilter uses to give the tree
  // focus on hover.
  tree_->viewport()->setMouseTracking(true);
  tree_->viewport()->installEventFilter(this);
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { TreeCurrentChanged(item); });

  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addLayout(header);
  v->addWidget(tree_, 1);
  return panel;
}

AdjustmentValues TFullPreview::values() const {
  AdjustmentValues v;
  // The pointers follow the order of kRows, so index i pairs each field with rows_[i]; setValues
  // uses the same order.
  int* ints[10] = {&v.brightness, &v.contrast, &v.gammaSlider, &v.hue,  &v.saturation,
                   &v.lightness,  &v.red,      &v.green,       &v.blue, &v.sharpen};
  for (int i = 0; i < 10; ++i) *ints[i] = rows_[i]->value();
  v.gray = chkGray_->isChecked();
  v.negative = chkNegative_->isChecked();
  v.sepia = chkSepia_->isChecked();
  return v;
}

void TFullPreview::setValues(const AdjustmentValues& v) {
  const int ints[10] = {v.brightness, v.contrast, v.gammaSlider, v.hue,  v.saturation,
                        v.lightness,  v.red,      v.green,       v.blue, v.sharpen};
  for (int i = 0; i < 10; ++i) rows_[i]->setValue(ints[i]);
  chkGray_->setChecked(v.gray);
  chkNegative_->setChecked(v.negative);
  chkSepia_->setChecked(v.sepia);
}

bool TFullPreview::isWorking() const {
  return loader_.busy() || computing_;
}

AdjustmentValues TFullPreview::Execute(const AdjustmentValues& values) {
  PrepareShowing(values);
  // The whole monitor of the window that opens it, maximized where a window manager does that.
  const QScreen* monitor = parentWidget() != nullptr ? parentWidget()->screen() : screen();
  // The geometry is set first, so that the window fills the monitor even where the maximized state
  // is ignored.
  if (monitor != nullptr && !isMaximized()) setGeometry(monitor->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
  // The values are returned whatever result exec() gave, so every way of closing keeps the
  // changes.
  return this->values();
}

void TFullPreview::PrepareShowing(const AdjustmentValues& values) {
  // The cached full-size result is forgotten on each showing, so the first press always computes
  // it again.
  cacheValid_ = false;
  RefreshTree();
  setValues(values);
  // setValues emits no change when the values are already equal, so the timer is started here to
  // redo the After box anyway.
  sliderTimer_->start();
}

void TFullPreview::done(int result) {
  // The next showing starts from the unadjusted picture.
  holding_ = false;
  if (originalPicture_ != nullptr) view_->setPicture(originalPicture_, true);
  QDialog::done(result);
}

void TFullPreview::RefreshTree() {
  // The tree is copied on the first showing, and again only when the list's change flag is set;
  // the flag is cleared here.
  if (treeCopied_ && !list_.changed) return;
  list_.changed = false;
  treeCopied_ = true;
  // Signals are blocked so rebuilding fires no currentItemChanged; the first file is then loaded
  // by the explicit call below.
  const QSignalBlocker block(tree_);
  tree_->clear();
  // Also bumps loadNumber_, so loads and full-size runs still pending for the old tree are
  // dropped.
  ClearViews();
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  std::function<void(const TInputNode*, QTreeWidgetItem*)> copy = [&](const TInputNode* node,
                                                                      QTreeWidgetItem* parent) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, node->data.displayName);
    item->setData(0, kPathRole, node->data.fullPath);
    item->setData(0, kFolderRole, node->data.isFolder);
    item->setIcon(0, node->data.isFolder ? folderIcon : fileIcon);
    for (const auto& child : node->children) copy(child.get(), item);
  };
  for (const auto& node : list_.topLevel()) copy(node.get(), nullptr);
  tree_->expandAll();
  // Walks the items in tree order and picks the first one that is not a folder and whose path is
  // an existing file. If there is none, the views stay empty.
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    const QTreeWidgetItem* item = *it;
    if (!item->data(0, kFolderRole).toBool() &&
        QFileInfo(item->data(0, kPathRole).toString()).isFile()) {
      tree_->setCurrentItem(*it);
      tree_->scrollToItem(*it);
      TreeCurrentChanged(*it);
      break;
    }
  }
}

void TFullPreview::ClearViews() {
  // Any load or full-size result asked for before this no longer matches, and is discarded when it
  // arrives.
  ++loadNumber_;
  cacheValid_ = false;
  original_.reset();
  originalPicture_.reset();
  currentFile_.clear();
  before_ = Image();
  after_ = Image();
  beforeBox_->clear();
  afterBox_->clear();
  view_->clear();
  sizePanel_->clear();
  pathPanel_->clear();
}

void TFullPreview::TreeCurrentChanged(QTreeWidgetItem* item) {
  // Folders, and paths that are no longer files, leave the picture on show unchanged.
  if (item == nullptr || item->data(0, kFolderRole).toBool()) return;
  const QString path = item->data(0, kPathRole).toString();
  if (QFileInfo(path).isFile()) LoadPreviewImage(path);
}

void TFullPreview::LoadPreviewImage(const QString& path) {
  cacheValid_ = false;
  view_->setProcessing(true);
  const int number = ++loadNumber_;
  // At a ratio of 1.5 this asks for 300 x 225 device pixels, which ShowBox then shows at 200 x
  // 150.
  const QSize box = kBoxSize * devicePixelRatioF();
  // The worker captures only copies, not this. It returns a Loaded with a null image on any
  // failure: unreadable file, null picture or empty thumbnail.
  loader_.Ask([path, box, number] {
    Loaded out;
    out.number = number;
    out.path = path;
    auto image = std::make_shared<Image>();
    if (!LoadForPreview(path, *image)) return out;
    auto picture = std::make_shared<const ZoomPicture>(ToDisplayImage(*image));
    if (picture->isNull()) return out;
    out.thumbnail = BoxThumbnail(*picture, box);
    if (out.thumbnail.isEmpty()) return out;
    out.image = std::move(image);
    out.picture = std::move(picture);
    return out;
  });
}

void TFullPreview::PictureLoaded(const Loaded& loaded) {
  // Processing ends even for a stale or failed load.
  view_->setProcessing(false);
  // Work for a picture that was cleared or replaced meanwhile is dropped; a picture that could
  // not be read leaves the views as they were.
  if (loaded.image == nullptr || loaded.number != loadNumber_) return;
  const QString& path = loaded.path;
  cacheValid_ = false;
  original_ = loaded.image;
  originalPicture_ = loaded.picture;
  currentFile_ = path;
  view_->setPicture(originalPicture_);
  // The zoom chosen with the links carries over from picture to picture: 100 % or fit.
  view_->setZoom(keep100_ ? 100 : view_->fitZoom());
  before_ = loaded.thumbnail;
  ShowBox(beforeBox_, before_);
  // Called directly so the After box matches the new picture at once, not 10 ms later.
  SliderTimerTimer();
  sizePanel_->setText(QStringLiteral("%1 x %2").arg(original_->width()).arg(original_->height()));
  pathPanel_->setText(path);
  pathPanel_->setToolTip(path);
  emit imageLoaded(path);
}

void TFullPreview::ShowBox(QLabel* box, const Image& image) {
  if (image.isEmpty()) {
    box->clear();
    return;
  }
  QPixmap pixmap = QPixmap::fromImage(ToDisplayImage(image));
  // The pixmap has device pixels, and the ratio makes it occupy the box's logical size.
  pixmap.setDevicePixelRatio(devicePixelRatioF());
  box->setPixmap(pixmap);
}

// The After box: the unadjusted thumbnail adjusted with the values current now.
void TFullPreview::SliderTimerTimer() {
  // Stopped because this is also called directly, which makes a pending run redundant.
  sliderTimer_->stop();
  if (before_.isEmpty()) return;
  // Always adjusted from a fresh copy of the unadjusted thumbnail, never from the previous After.
  after_ = before_;
  AdjustColors(after_, values().params());
  ShowBox(afterBox_, after_);
  emit afterBoxUpdated();
}

void TFullPreview::BntResetClick() {
  // Each reset restarts the slider timer, so all of them lead to a single After update.
  for (const auto& row : rows_) row->reset();
  chkGray_->setChecked(false);
  chkNegative_->setChecked(false);
  chkSepia_->setChecked(false);
}

void TFullPreview::LinkFitClick() {
  keep100_ = false;
  view_->setZoom(view_->fitZoom());
}

void TFullPreview::Link100Click() {
  keep100_ = true;
  // The comparison uses a tolerance because the zoom is a double.
  if (std::abs(view_->zoom() - 100) > 1e-9) view_->setZoom(100);
}

void TFullPreview::BntPreviewPressed() {
  holding_ = true;
  if (original_ == nullptr) return;
  const AdjustmentValues v = values();
  // A full-size result made for these exact values and this picture is reused without any work.
  if (cacheValid_ && v == cachedValues_) {
    view_->setPicture(cached_, true);
    emit fullSizeShown();
    return;
  }
  // A second run is not started. FullSizeFinished shows the running result if the button is still
  // held and the values still match.
  if (computing_) return;  // shown when it ends, if still held and still current
  computing_ = true;
  computingValues_ = v;
  // Records which picture this run is for, so that a picture loaded meanwhile makes the result
  // stale.
  computingLoad_ = loadNumber_;
  progressValue_ = std::make_shared<std::atomic<int>>(0);
  progress_->setValue(0);
  progress_->show();
  progressTimer_->start();
  fullSize_.setFuture(RunInBackground<std::shared_ptr<const ZoomPicture>>(
      [original = original_, params = v.params(), progress = progressValue_] {
        Image img = *original;
        // A failed sharpen or blur shows the unadjusted picture, as the conversion would produce
        // it.
        if (!AdjustWithProgress(img, params, *progress)) img = *original;
        return std::make_shared<const ZoomPicture>(ToDisplayImage(img));
      }));
}

void TFullPreview::FullSizeFinished() {
  computing_ = false;
  progressTimer_->stop();
  // The bar is filled and then reset while hidden, so the next run starts from 0.
  progress_->setValue(100);
  progress_->hide();
  progress_->setValue(0);
  const std::shared_ptr<const ZoomPicture> result = fullSize_.result();
  // A result for a picture that was replaced or cleared, or a null result, is dropped and the
  // cache is left as it was.
  if (computingLoad_ != loadNumber_ || result == nullptr || result->isNull()) return;
  // The result is cached even when the button has been released, so the next press can show it at
  // once.
  cached_ = result;
  cachedValues_ = computingValues_;
  cacheValid_ = true;
  emit fullSizeComputed();
  // If the values changed during the run, the result stays cached for those older values but is
  // not shown.
  if (holding_ && values() == cachedValues_) {
    view_->setPicture(cached_, true);
    emit fullSizeShown();
  }
}

void TFullPreview::BntPreviewReleased() {
  holding_ = false;
  // Releasing always returns to the unadjusted picture, whether or not the full-size result had
  // arrived.
  if (originalPicture_ != nullptr) view_->setPicture(originalPicture_, true);
}

void TFullPreview::UpdateCaption() {
  // The zoom is rounded for the title; 66.7 shows as "( 67% )".
  setWindowTitle(QStringLiteral("Preview for Adjustments ( %1% )").arg(std::lround(view_->zoom())));
}

bool TFullPreview::eventFilter(QObject* watched, QEvent* event) {
  // Hovering over the tree gives it focus, so the wheel and keys act on it without a click; the
  // event still goes on to the base class.
  if (watched == tree_->viewport() &&
      (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) && !tree_->hasFocus())
    tree_->setFocus(Qt::MouseFocusReason);
  return QDialog::eventFilter(watched, event);
}

void TFullPreview::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The tree takes focus each time the window becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) tree_->setFocus();
}

}  // namespace bv
