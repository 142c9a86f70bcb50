/*
 * Shows one thumbnail and three info lines for the file selected in the Input List tree (slot 1)
 * or in the source browser (slot 2). The two slots are labels stacked in one grid cell, and
 * showing one hides the other. Each slot remembers its path and info, so reselecting the same file
 * starts no new read. Reads run on a one-thread pool, and each request bumps generation_. A
 * finished read is applied on the GUI thread only if no newer request or Clear came after it.
 */
#include "ui/common/PreviewBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "inputlist/FileNames.h"
#include "inputlist/InputList.h"
#include "ui/browser/SourceBrowser.h"
#include "ui/common/InputTreeView.h"
#include "ui/common/PreviewThumbnail.h"

namespace bv {

TPreviewBox::TPreviewBox(TSourceBrowser* browser, TInputTreeView* tree, QWidget* parent)
    : QWidget(parent), browser_(browser), tree_(tree) {
  // One worker whose queue is cleared before each start means only the newest request waits to
  // run. A read already running finishes, but the generation check drops its result.
  pool_.setMaxThreadCount(1);
  box_ = new QFrame(this);
  box_->setObjectName(QStringLiteral("PreviewBox"));
  box_->setFrameShape(QFrame::StyledPanel);
  // Sized for a preview image plus a 3-pixel allowance and the frame's border on both sides.
  box_->setFixedSize(kPreviewWidth + 3 + 2 * box_->frameWidth(),
                     kPreviewHeight + 3 + 2 * box_->frameWidth());
  QPalette white = box_->palette();
  white.setColor(QPalette::Window, Qt::white);
  box_->setPalette(white);
  box_->setAutoFillBackground(true);
  auto* boxLayout = new QGridLayout(box_);
  boxLayout->setContentsMargins(1, 1, 1, 1);
  for (int i = 0; i < 2; ++i) {
    auto* view = new QLabel(box_);
    view->setObjectName(QStringLiteral("ThumbIOView%1").arg(i + 1));
    view->setAlignment(Qt::AlignCenter);
    view->hide();
    // Both labels share cell (0, 0), so only the visible one is seen.
    boxLayout->addWidget(view, 0, 0);
    slots_[std::size_t(i)].view = view;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(box_, 0, Qt::AlignHCenter);
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("FileInfo%1").arg(i + 1));
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileInfo_[std::size_t(i)] = label;
    layout->addWidget(label);
  }
}

// Queued reads are removed and a running one is waited for, since the job uses this.
TPreviewBox::~TPreviewBox() {
  pool_.clear();
  pool_.waitForDone();
}

// With preview on, the browser wins when its list has focus with exactly one file selected.
// Otherwise the tree's node is used, but only if the tree has focus. Either way the info labels
// follow the check box.
void TPreviewBox::ChkPreviewClick(bool on) {
  ShowFileInfo({});
  if (on) {
    const QString focused = browser_->focusedPath();
    const QString selected = SelectedNodePath();
    if (browser_->listHasFocus() && browser_->selectionCount() == 1 && IsExistingFile(focused))
      LoadPreviewThumbnail(focused, 2);
    else if (tree_->hasFocus() && IsExistingFile(selected))
      LoadPreviewThumbnail(selected, 1);
  } else {
    HideViews();
  }
  SetLabelsVisible(on);
}

// Preview off, or anything but an existing file, hides slot 1 and blanks the info.
void TPreviewBox::TreeViewClick(bool on) {
  const QString path = SelectedNodePath();
  if (on && IsExistingFile(path)) {
    LoadPreviewThumbnail(path, 1);
    return;
  }
  slots_[0].view->hide();
  ShowFileInfo({});
}

// The tree's slot is hidden first, so a browser click always takes over the box.
void TPreviewBox::ShellListClick(bool on) {
  slots_[0].view->hide();
  const QString path = browser_->focusedPath();
  if (on && browser_->selectionCount() == 1 && IsExistingFile(path)) {
    LoadPreviewThumbnail(path, 2);
    return;
  }
  slots_[1].view->hide();
  ShowFileInfo({});
}

void TPreviewBox::LoadPreviewThumbnail(const QString& path, int slotNumber) {
  if (slotNumber < 1 || slotNumber > 2) return;
  Slot& slot = slots_[std::size_t(slotNumber - 1)];
  ShowFileInfo({});
  // 2 - slotNumber is the other slot's index: slot 1 hides index 1 and slot 2 hides index 0.
  slots_[std::size_t(2 - slotNumber)].view->hide();
  slot.view->show();
  // If the earlier read of this path is still running, the info stays blank until ApplyPreview
  // fills it.
  if (path == slot.path) {
    ShowFileInfo(slot.info);  // the view still holds that image
    return;
  }
  slot.path = path;
  slot.info = {};
  slot.view->clear();
  // Example: after requests 7 and 8, only the result tagged 8 matches generation_ and gets
  // applied.
  const quint64 generation = ++generation_;
  const qreal dpr = devicePixelRatioF();
  pool_.clear();
  // The worker runs LoadPreview and hands the result back through a queued call, so the labels are
  // touched only on the GUI thread.
  pool_.start([this, path, slotNumber, generation, dpr] {
    const PreviewResult result = LoadPreview(path, dpr);
    QMetaObject::invokeMethod(
        this,
        [this, slotNumber, generation, result] { ApplyPreview(slotNumber, generation, result); },
        Qt::QueuedConnection);
  });
}

void TPreviewBox::ApplyPreview(int slotNumber, quint64 generation, const PreviewResult& result) {
  if (generation != generation_) return;
  Slot& slot = slots_[std::size_t(slotNumber - 1)];
  // A file that could not be shown leaves an empty view and blank info. Its path stays stored, so
  // selecting it again starts no new read.
  if (!result.shown) {
    slot.view->clear();
    ShowFileInfo({});
    return;
  }
  slot.view->setPixmap(QPixmap::fromImage(result.image));
  slot.info = result.info;
  // Info is shown only while this slot is the visible one; otherwise it waits in slot.info.
  if (slot.view->isVisible()) ShowFileInfo(slot.info);
}

void TPreviewBox::Clear() {
  ++generation_;  // a read still under way is not shown
  for (Slot& s : slots_) {
    s.path.clear();
    s.info = {};
    s.view->clear();
    s.view->hide();
  }
  ShowFileInfo({});
}

void TPreviewBox::SetLabelsVisible(bool visible) {
  for (QLabel* l : fileInfo_) l->setVisible(visible);
}

std::array<QString, 3> TPreviewBox::fileInfoTexts() const {
  return {fileInfo_[0]->text(), fileInfo_[1]->text(), fileInfo_[2]->text()};
}

void TPreviewBox::ShowFileInfo(const std::array<QString, 3>& texts) {
  for (std::size_t i = 0; i < 3; ++i) fileInfo_[i]->setText(texts[i]);
}

void TPreviewBox::HideViews() {
  for (Slot& s : slots_) s.view->hide();
}

QString TPreviewBox::SelectedNodePath() const {
  const TInputNode* n = tree_->SelectedNode();
  return n != nullptr ? n->data.fullPath : QString();
}

}  // namespace bv
