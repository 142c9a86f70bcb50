/*
 * Tree control for the Input List that turns mouse, key and drag events into signals for the panel
 * instead of changing the list itself. Selection is read and set through the attached
 * TInputTreeModel; with no such model the selection helpers return nothing. A right press selects
 * the row and requests the menu at once. Left clicks and the releases of arrow, Home and End keys
 * report nodeClicked. Delete, Ctrl+A and Ctrl+D become requests. Drops pass on local file paths
 * only, and with dropChoosesFolder_ set the drag itself moves the selection to the receiving
 * folder.
 */
#include "ui/common/InputTreeView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "ui/common/InputTreeModel.h"

namespace bv {

namespace {

// Keeps only URLs naming local files, in mime order; null data or data without URLs gives an empty
// list.
QStringList LocalPaths(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

// Rows are edited by the edit key or by a click on an already selected row. The tree accepts drops
// but never starts drags, and it draws no drop indicator; dragMoveEvent shows the target through
// the selection instead.
TInputTreeView::TInputTreeView(QWidget* parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("TreeView"));
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setIndentation(19);
  setUniformRowHeights(true);
  setRootIsDecorated(false);
  setItemsExpandable(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DropOnly);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(true);
}

TInputTreeModel* TInputTreeView::inputModel() const {
  return qobject_cast<TInputTreeModel*>(model());
}

// Example: with rows 2 and 5 selected and the current index on 5, node 5 is returned. If the
// current index is on unselected row 3, the first entry of selectedIndexes is used.
TInputNode* TInputTreeView::SelectedNode() const {
  TInputTreeModel* m = inputModel();
  if (m == nullptr || selectionModel() == nullptr) return nullptr;
  const QModelIndex current = currentIndex();
  if (current.isValid() && selectionModel()->isSelected(current)) return m->node(current);
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? nullptr : m->node(selected.first());
}

// Only column-0 indexes are counted, so each selected row appears once.
QList<TInputNode*> TInputTreeView::SelectedNodes() const {
  QList<TInputNode*> nodes;
  TInputTreeModel* m = inputModel();
  if (m == nullptr || selectionModel() == nullptr) return nodes;
  for (const QModelIndex& i : selectionModel()->selectedIndexes())
    if (i.column() == 0) nodes.append(m->node(i));
  return nodes;
}

// A node the model cannot place, such as null, clears the selection instead.
void TInputTreeView::SelectOnly(const TInputNode* node) {
  TInputTreeModel* m = inputModel();
  if (m == nullptr) return;
  const QModelIndex i = m->indexOf(node);
  if (!i.isValid()) {
    clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
}

void TInputTreeView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    // The node under the pointer becomes the only selected one; over empty space none is.
    if (at.isValid())
      selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    else
      clearSelection();
    emit menuRequested(event->globalPosition().toPoint());
    return;
  }
  // A plain left press on empty space or on an unselected row clears the selection before
  // QTreeView handles the press. A press on a selected row leaves the selection to QTreeView.
  if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
      (!at.isValid() || !selectionModel()->isSelected(at))) {
    clearSelection();
  }
  QTreeView::mousePressEvent(event);
}

// The signal follows the base handling, so the selection and current index already reflect the
// click when the page reads them.
void TInputTreeView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit nodeClicked();
}

void TInputTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit nodeDoubleClicked();
}

// While a row is being edited the shortcuts are not intercepted, and the key goes to QTreeView's
// own handling.
void TInputTreeView::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    // The keypad flag is dropped so that Delete on the numeric keypad counts as a plain Delete.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
      emit removeRequested();
      return;
    }
    if (event->key() == Qt::Key_A && mods == Qt::ControlModifier) {
      emit selectAllRequested();
      return;
    }
    if (event->key() == Qt::Key_D && mods == Qt::ControlModifier) {
      emit selectNoneRequested();
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

// Auto-repeated releases are skipped, so holding an arrow key moves through rows and reports
// nodeClicked only once the key is let go.
void TInputTreeView::keyReleaseEvent(QKeyEvent* event) {
  QTreeView::keyReleaseEvent(event);
  switch (event->key()) {
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (!event->isAutoRepeat()) emit nodeClicked();
      break;
    default: break;
  }
}

void TInputTreeView::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse opens the menu on the press; this is the keyboard's menu key.
  if (event->reason() != QContextMenuEvent::Mouse) emit menuRequested(event->globalPos());
}

void TInputTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Drags from the program's own controls are accepted too; dropping them does nothing.
  if (event->mimeData()->hasUrls() || event->source() != nullptr) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

// A folder is the target only inside its label. Example: a 16-pixel icon counts as 20, and a name
// 60 pixels wide adds 8 pixels of slack, so x from label.left() to label.left()+88 selects that
// folder.
void TInputTreeView::dragMoveEvent(QDragMoveEvent* event) {
  if (dropChoosesFolder_ && inputModel() != nullptr) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex at = indexAt(pos);
    const TInputNode* n = inputModel()->node(at);
    // Inside a folder's label the drop goes into that folder; elsewhere to the top level.
    const QRect label = visualRect(at);
    const int textWidth = fontMetrics().horizontalAdvance(at.data().toString());
    // When no icon size is set, 20 pixels are assumed.
    const int iconWidth = iconSize().width() > 0 ? iconSize().width() + 4 : 20;
    if (n != nullptr && n->data.isFolder && pos.x() >= label.left() &&
        pos.x() <= label.left() + iconWidth + textWidth + 8) {
      // The selection is rewritten only when it is not already exactly this folder, so repeated
      // move events over one label emit no new selection changes.
      if (SelectedNode() != n || selectionModel()->selectedIndexes().size() != 1) SelectOnly(n);
      setFocus();
    } else if (selectionModel()->hasSelection()) {
      clearSelection();
    }
  }
  // Accepting everywhere lets a drop below the last row still reach dropEvent.
  event->acceptProposedAction();
}

void TInputTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  event->accept();
}

void TInputTreeView::dropEvent(QDropEvent* event) {
  // File addresses are taken from other programs and from the source browser's list; other
  // drags from inside the program carry none and have no effect.
  const QStringList paths = event->source() != this ? LocalPaths(event->mimeData()) : QStringList();
  // The drop is accepted even when it carries no paths, so the drag ends as accepted.
  event->acceptProposedAction();
  if (!paths.isEmpty()) emit filesDropped(paths);
}

}  // namespace bv
