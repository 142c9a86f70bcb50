/*
 * Builds the page layout: a horizontal splitter holds the browser and a vertical splitter, which
 * stacks the Input List over a scroll area holding the settings. The frame watches the settings
 * widget's layout requests and keeps the scroll area's minimum width at the settings' minimum
 * width plus a vertical scroll bar, so the page widens for new controls while the height can
 * scroll. SettleHeights is a separate step because it needs the splitter's real height.
 */
#include "ui/common/PageFrame.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace bv {

TPageFrame::TPageFrame(QWidget* page, QWidget* browser, QWidget* list, QWidget* settings)
    : QObject(page) {
  rightSplitter_ = new QSplitter(Qt::Vertical, page);
  rightSplitter_->setChildrenCollapsible(false);
  rightSplitter_->addWidget(list);
  settingsScroll_ = new QScrollArea(page);
  settingsScroll_->setObjectName(QStringLiteral("SettingsScroll"));
  settingsScroll_->setFrameShape(QFrame::NoFrame);
  settingsScroll_->setWidgetResizable(true);
  settingsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  settingsScroll_->setWidget(settings);
  settingsScroll_->viewport()->setAutoFillBackground(false);
  settings->setAutoFillBackground(false);
  FitSettingsWidth();
  // The scroll area can shrink to half the settings' natural height and no further.
  settingsScroll_->setMinimumHeight(settings->sizeHint().height() / 2);
  // Controls that appear later widen the settings; the scroll area follows, so the window
  // grows instead of cutting them off.
  settings->installEventFilter(this);
  rightSplitter_->addWidget(settingsScroll_);
  // Extra height from resizing goes to the Input List; the settings pane keeps its size.
  rightSplitter_->setStretchFactor(0, 1);
  rightSplitter_->setStretchFactor(1, 0);

  splitter_ = new QSplitter(Qt::Horizontal, page);
  splitter_->setObjectName(QStringLiteral("PageSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(browser);
  splitter_->addWidget(rightSplitter_);
  // The browser takes a third of the width, the Input List and the settings the rest.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 2);
  // 1000 and 2000 only set a 1:2 proportion before the page has a real width.
  splitter_->setSizes({1000, 2000});

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(splitter_);
}

// Example: with a 700-pixel splitter and settings wanting 300, the list gets 400 and the settings
// 300. If the splitter is not taller than the settings' hint, the sizes are left alone and the
// settings scroll.
void TPageFrame::SettleHeights() {
  const int natural = settingsScroll_->widget()->sizeHint().height();
  const int total = rightSplitter_->height();
  if (total > natural) rightSplitter_->setSizes({total - natural, natural});
}

// The event still goes on to the base filter after the width is refitted.
bool TPageFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == settingsScroll_->widget() && event->type() == QEvent::LayoutRequest)
    FitSettingsWidth();
  return QObject::eventFilter(watched, event);
}

void TPageFrame::FitSettingsWidth() {
  // Room for the scroll bar is kept even while it is hidden, so showing it never covers the
  // settings. The horizontal bar is off, so this minimum is what stops them being cut.
  const int width = settingsScroll_->widget()->minimumSizeHint().width() +
                    settingsScroll_->verticalScrollBar()->sizeHint().width();
  if (width != settingsScroll_->minimumWidth()) settingsScroll_->setMinimumWidth(width);
}

}  // namespace bv
