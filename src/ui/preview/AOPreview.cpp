/*
 * Implements a modal, maximized preview dialog with two modes. Conversion preview walks the input
 * list's nodes and converts each file with a snapshot of the page settings. View mode walks a list
 * of paths and loads each file. Each request goes to work_, whose completion callback passes the
 * outcome to Show, which puts the picture into the ZoomImageView. Zoom and scroll choices are kept
 * per mode in the shared PreviewMemory, so the next opening starts the same way. The first image
 * is requested from a timer after the first show.
 */
#include "ui/preview/AOPreview.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/common/ZoomImageView.h"

namespace bv {

// The status text of the bar: one line, right-aligned against the buttons. When the window is
// too narrow for it the file name at its start is shortened in the middle, so that the sizes stay
// readable (the whole text is its tooltip).
class StatusTextLabel : public QWidget {
 public:
  explicit StatusTextLabel(QWidget* parent) : QWidget(parent) {
    // The ignored horizontal policy lets the layout shrink the label below its text width, which
    // is what makes the elision in paintEvent happen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setObjectName(QStringLiteral("LabelStatus"));
  }
  QString text() const { return name_ + rest_; }
  void setText(const QString& name, const QString& rest) {
    name_ = name;
    rest_ = rest;
    setToolTip(text());
    update();
  }
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    // The name gets the width that the rest leaves over: with a width of 200 and a rest of 150
    // pixels, the name is elided to 50 pixels; with a rest wider than the widget, the room is 0.
    const int room = std::max(0, width() - fm.horizontalAdvance(rest_));
    QString shown = fm.elidedText(name_, Qt::ElideMiddle, room) + rest_;
    // If the text is still too wide, for instance because the rest alone does not fit, the whole
    // text is elided from the left so that its end, with the sizes, stays visible.
    if (fm.horizontalAdvance(shown) > width()) shown = fm.elidedText(shown, Qt::ElideLeft, width());
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown);
  }

 private:
  QString name_;
  QString rest_;
};

namespace {

constexpr int kFirstImageDelayMs = 50;
constexpr int kStatusGap = 10;  // between the status text and "Preivous"

// Zoom values are percentages, compared with a tolerance rather than exactly.
bool SameZoom(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

}  // namespace

// Every constructor delegates here; the completion callback shows the outcome, clears the
// processing state and emits imageShown.
TAOPreview::TAOPreview(PreviewMemory& memory, bool viewMode, QWidget* parent)
    : QDialog(parent),
      memory_(memory),
      viewMode_(viewMode),
      work_([this](const PreviewOutcome& outcome) {
        Show(outcome);
        view_->setProcessing(false);
        emit imageShown();
      }) {}

TAOPreview::TAOPreview(const TInputList& list, const TResizerSettings& settings,
                       PreviewMemory& memory, QWidget* parent)
    : TAOPreview(memory, false, parent) {
  list.ForEachNode([this](const TInputNode* n) { nodes_.push_back(n); });
  // Position -1 means "before the first node", so Step(true) lands on the first file; with an
  // empty list the range is -1..-1.
  memory_.position = std::clamp(memory_.position, -1, int(nodes_.size()) - 1);
  // A snapshot of the settings: later changes on the page do not reach this dialog.
  settings_ = PreviewSettingsFrom(settings);
  outputFormat_ = settings.OutputFormat;
  BuildWindow();
}

TAOPreview::TAOPreview(const QStringList& items, int index, PreviewMemory& memory, QWidget* parent)
    : TAOPreview(memory, true, parent) {
  items_ = items;
  index_ = index;
  // The list shows its folders first; the viewer counts only the files after them.
  while (leadingFolders_ < items_.size() && !QFileInfo(items_[leadingFolders_]).isFile())
    ++leadingFolders_;
  fileCount_ = int(std::count_if(items_.begin(), items_.end(),
                                 [](const QString& p) { return QFileInfo(p).isFile(); }));
  BuildWindow();
}

// A conversion still running finishes on its own; its result is dropped.
TAOPreview::~TAOPreview() = default;

// Returns one less than the selected node's position, so the first Step(true) lands on it: a
// selection at 2 gives 1, while a node that is not found or an empty list gives -1.
int TAOPreview::StartPosition(const TInputList& list, const TInputNode* selected) {
  int count = 0, at = -1;
  list.ForEachNode([&](const TInputNode* n) {
    if (n == selected) at = count;
    ++count;
  });
  if (count == 0) return -1;
  return std::clamp(std::max(at, 0), 0, count - 1) - 1;
}

void TAOPreview::BuildWindow() {
  setObjectName(QStringLiteral("AOPreview"));
  setModal(true);
  setSizeGripEnabled(false);

  view_ = new ZoomImageView(this);
  view_->setObjectName(QStringLiteral("ImageView"));
  view_->setBackground(QColor(0x80, 0x80, 0x80));
  status_ = new StatusTextLabel(this);

  auto makeButton = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    // The image view keeps the keyboard: Space and the digits are zoom keys.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    // Each button is at least as wide as the larger of its size hint and its caption plus 24
    // pixels.
    b->setMinimumWidth(
        std::max(b->sizeHint().width(), b->fontMetrics().horizontalAdvance(caption) + 24));
    return b;
  };
  bntPrevious_ = makeButton(QStringLiteral("Preivous"), "BntPrevious");
  bntNext_ = makeButton(QStringLiteral("Next"), "BntNext");
  bntAdd_ = makeButton(QStringLiteral("Add to Input List"), "BntAdd");
  bnt100_ = makeButton(QStringLiteral("100%"), "Bnt100");
  bntFit_ = makeButton(QStringLiteral("Fit"), "BntFit");
  bntClose_ = makeButton(QStringLiteral("Close"), "BntClose");

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 6, 8, 6);
  bar->addWidget(status_, 3);
  bar->addSpacing(kStatusGap);
  for (QPushButton* b : {bntPrevious_, bntNext_, bntAdd_, bnt100_, bntFit_, bntClose_})
    bar->addWidget(b);
  bar->addStretch(2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addLayout(bar);

  connect(bntPrevious_, &QPushButton::clicked, this, &TAOPreview::BntPreviousClick);
  connect(bntNext_, &QPushButton::clicked, this, &TAOPreview::BntNextClick);
  connect(bntAdd_, &QPushButton::clicked, this, &TAOPreview::addToInputListRequested);
  connect(bnt100_, &QPushButton::clicked, this, &TAOPreview::Bnt100Click);
  connect(bntFit_, &QPushButton::clicked, this, &TAOPreview::BntFitClick);
  connect(bntClose_, &QPushButton::clicked, this, &TAOPreview::reject);
  connect(view_, &ZoomImageView::viewChanged, this, [this] {
    // applying_ keeps the zoom and scroll that Show sets from being remembered halfway through;
    // Show calls RememberView itself once it is done.
    if (!applying_) RememberView();
    UpdateCaption();
  });
  connect(view_, &ZoomImageView::userZoomed, this, [this](bool fit) {
    // chose100 is set only by a user zoom that lands on 100 % other than through Fit.
    ModeMemory().chose100 = !fit && SameZoom(view_->zoom(), 100);
    RememberView();
  });

  // The whole monitor of the window that opens it, maximized where a window manager does that.
  const QScreen* monitor = parentWidget() != nullptr ? parentWidget()->screen() : screen();
  // Starts from the available area of the parent's screen, then asks for the window to be
  // maximized.
  if (monitor != nullptr) setGeometry(monitor->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  UpdateCaption();
}

QString TAOPreview::statusText() const {
  return status_->text();
}

bool TAOPreview::isWorking() const {
  return work_.busy();
}

void TAOPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QScreen* s = screen();
  // The Add button appears only in view mode, and only on a screen wider than 800 pixels or when
  // no screen is known.
  bntAdd_->setVisible(viewMode_ && (s == nullptr || s->geometry().width() > 800));
  UpdateCaption();
  view_->setFocus();
  // started_ keeps a later show, after the window was hidden, from requesting the first image
  // again.
  if (!started_) {
    started_ = true;
    // The window paints before the first image is worked on.
    QTimer::singleShot(kFirstImageDelayMs, this, &TAOPreview::ShowFirst);
  }
}

void TAOPreview::ShowFirst() {
  if (!viewMode_) {
    // Shows the next file after the remembered position, which StartPosition sets one before the
    // selection.
    Step(true);
  } else if (index_ >= 0 && index_ < items_.size() && QFileInfo(items_[index_]).isFile()) {
    emit itemShown(index_);
    Request(items_[index_]);
  }
}

void TAOPreview::BntNextClick() {
  Step(true);
}
void TAOPreview::BntPreviousClick() {
  Step(false);
}
void TAOPreview::Bnt100Click() {
  view_->zoomTo100();
}
void TAOPreview::BntFitClick() {
  view_->zoomToFit();
}

void TAOPreview::Step(bool forward) {
  const int delta = forward ? 1 : -1;
  if (viewMode_) {
    const int i = index_ + delta;
    // View mode does not skip entries: stepping stops at either end and at any non-file, which
    // includes the leading folders.
    if (i < 0 || i >= items_.size() || !QFileInfo(items_[i]).isFile()) return;
    index_ = i;
    emit itemShown(i);
    Request(items_[i]);
    return;
  }
  const int count = int(nodes_.size());
  // Skips folder nodes: with 5 nodes, a position of 1, node 2 a folder and node 3 a file, node 3
  // is shown. If no file is found, the position and the picture stay as they were.
  for (int p = memory_.position; forward ? p < count - 1 : p > 0;) {
    p += delta;
    if (!nodes_[p]->data.isFolder) {
      memory_.position = p;
      emit nodeShown(nodes_[p]);
      Request(nodes_[p]->data.fullPath);
      return;
    }
  }
}

void TAOPreview::Request(const QString& path) {
  view_->setProcessing(true);
  if (viewMode_) {
    work_.Ask([path] { return LoadForViewing(path); });
  } else {
    // The path and settings are captured by value, so the job does not read the dialog's members.
    work_.Ask([path, settings = settings_] { return ConvertForPreview(path, settings); });
  }
}

void TAOPreview::Show(const PreviewOutcome& outcome) {
  PreviewViewMemory& m = ModeMemory();
  applying_ = true;
  view_->setPicture(outcome.picture);
  // Without openAt100 the picture opens at its fit zoom capped at 100 %, so a fit of 250 gives 100
  // and a fit of 40 gives 40; small images are never enlarged.
  view_->setZoom(m.openAt100 ? 100 : std::min(view_->fitZoom(), 100.0));
  // The stored scroll offset is restored only for the first image of this opening, and only at 100
  // %.
  if (!firstShown_ && SameZoom(view_->zoom(), 100)) view_->setScrollOffset(m.scroll100);
  firstShown_ = true;
  applying_ = false;
  RememberView();
  UpdateCaption();
  const QString text = viewMode_
                           ? ViewImageStatusText(outcome, index_ - leadingFolders_ + 1, fileCount_)
                           : ConversionStatusText(outcome, outputFormat_);
  const qsizetype nameLength = QFileInfo(outcome.path).fileName().size();
  // The first characters of the status text, as many as the file name has, become the part that
  // may be elided.
  status_->setText(text.left(nameLength), text.mid(nameLength));
}

PreviewViewMemory& TAOPreview::ModeMemory() {
  return viewMode_ ? memory_.viewImage : memory_.conversion;
}

// Opens at 100 % next time when left at 100 %, unless the image fits at 100 % anyway: then only
// when the user chose 100 % (so that a small picture does not make the next ones open at 100 %).
void TAOPreview::RememberView() {
  PreviewViewMemory& m = ModeMemory();
  if (!SameZoom(view_->zoom(), 100)) {
    m.openAt100 = false;
  } else {
    // When the whole image fits at 100 % anyway, being at 100 % is remembered only if the user
    // chose it.
    m.openAt100 = view_->fitZoom() >= 100 ? m.chose100 : true;
  }
}

void TAOPreview::UpdateCaption() {
  const QString mode =
      viewMode_ ? QStringLiteral("View Image") : QStringLiteral("Conversion Preview");
  // The zoom is rounded into the title, for example "View Image  ( 50% )".
  setWindowTitle(QStringLiteral("%1  ( %2% )").arg(mode).arg(std::lround(view_->zoom())));
}

void TAOPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Page Up and Page Down step like the Preivous and Next buttons.
    case Qt::Key_PageUp: BntPreviousClick(); return;
    case Qt::Key_PageDown: BntNextClick(); return;
    default: QDialog::keyPressEvent(event);
  }
}

void TAOPreview::done(int result) {
  RememberView();
  // The scroll offset is stored only at 100 %, the only zoom at which Show restores it.
  if (SameZoom(view_->zoom(), 100)) ModeMemory().scroll100 = view_->scrollOffset();
  QDialog::done(result);
}

}  // namespace bv
