#pragma once

#include <QStringList>
#include <QTreeView>

namespace bv {

class TInputTreeModel;
struct TInputNode;

// The Input List tree control: multiple selection with Ctrl and Shift, the mouse rules of the
// list, its keys, and file drops from other programs (a text/uri-list of local files).
class TInputTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TInputTreeView(QWidget* parent = nullptr);

  TInputTreeModel* inputModel() const;
  // The selected node the list's operations act on: the current node when it is selected,
  // else the first selected one; null when nothing is selected.
  TInputNode* SelectedNode() const;
  // Every selected node, in selection order.
  QList<TInputNode*> SelectedNodes() const;
  // Makes this node the only selected one (and current).
  void SelectOnly(const TInputNode* node);

  // While dragging over the tree, a folder node under the pointer becomes the drop target (the
  // Batch Convert page); otherwise drops go to the folder of the selected node.
  void setDropChoosesFolder(bool on) { dropChoosesFolder_ = on; }

 signals:
  // Local paths dropped from another program, in drop order.
  void filesDropped(const QStringList& paths);
  void removeRequested();
  void selectAllRequested();
  void selectNoneRequested();
  // A click on a node, or the key-up of End, Home or an arrow key.
  void nodeClicked();
  // A double click on a node.
  void nodeDoubleClicked();
  // The context menu at this global position.
  void menuRequested(const QPoint& globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool dropChoosesFolder_ = false;
};

}  // namespace bv
