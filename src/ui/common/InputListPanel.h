#pragma once

#include <QStringList>
#include <QWidget>

#include "inputlist/InputList.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace bv {

class TInputTreeModel;
class TInputTreeView;
class TProgressDialog;

// The Input List of a page with everything around it: the label "Input List:", the tree, the
// buttons "Add =>", "Add All ==>", "Remove" and "Clear", the count label, "Sort Files By:",
// the context menu, file drops and the "Processing" window. Both pages use it; the Batch
// Convert page adds "Create Folder", "Conversion Preview", in-place folder renaming and drop
// targets chosen while dragging.
class TInputListPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Page { Convert, Rename };
  explicit TInputListPanel(Page page, QWidget* parent = nullptr);
  ~TInputListPanel() override;

  TInputList& list() { return list_; }
  const TInputList& list() const { return list_; }
  TInputTreeView* tree() const { return tree_; }
  TInputTreeModel* model() const { return model_; }
  TProgressDialog* progressDialog();

  // AddPathsToInputList: adds files and folders at the selected folder (or the selected file's
  // folder, or the top level), asking about names already there; folders are expanded on a
  // worker thread behind the "Processing" window. Page controls clear the selection first so
  // that the items go to the top level. Returns false when the addition was cancelled.
  bool AddPaths(const QStringList& paths, bool clearSelectionFirst = true);
  // "Add =>" and "Add All ==>": the items of the source browser, or the message that none are
  // selected when there are none.
  void AddFromSource(const QStringList& paths);
  void Remove();
  void Clear();
  void SelectAll();
  void SelectNone();
  // "Create Folder": a new folder node whose name is then edited in place.
  void CreateFolder();
  // Sorts by the "Sort Files By:" entry at `index` (what choosing it does).
  void SortListClick(int index);
  // The count label, tree lines and the page's dependent check boxes.
  void RefreshCount();
  // True while an addition or a sort is under way, or while the page runs a conversion over the
  // list (which must not change meanwhile): the list refuses changes and drops wait.
  bool busy() const { return busy_; }
  void setBusy(bool busy) { busy_ = busy; }

  // Whether "Conversion Preview" can be opened at all (it comes with a later window).
  void setPreviewAvailable(bool available) { previewAvailable_ = available; }
  // Paths waiting for the drop timer (tests).
  QStringList pendingDrop() const { return pendingDrop_; }
  // Appends a page's own entry to the tree's context menu, after a separator.
  void AddMenuAction(QAction* action);

 signals:
  void addRequested();     // "Add =>"
  void addAllRequested();  // "Add All ==>"
  // After every count refresh: the page shows or hides the boxes that depend on folders.
  void countRefreshed(int fileCount, int folderCount);
  // A sort was applied with this index ("SortNo").
  void sortApplied(int index);
  // A click or key navigation on the tree (the page's preview).
  void nodeClicked();
  void nodeDoubleClicked();
  // "Conversion Preview" from the context menu.
  void previewRequested();
  // The context menu is about to open: the page updates its own entries.
  void menuOpening();

 private:
  void ShowMenu(const QPoint& globalPos);
  void OnFilesDropped(const QStringList& names);
  void OnDropTimer();
  void ShowRenameRefused();

  Page page_;
  TInputList list_;
  TInputTreeModel* model_ = nullptr;
  TInputTreeView* tree_ = nullptr;
  QPushButton* bntAdd_ = nullptr;
  QPushButton* bntAddAll_ = nullptr;
  QPushButton* bntRemove_ = nullptr;
  QPushButton* bntClear_ = nullptr;
  QLabel* labelFileNumber_ = nullptr;
  QComboBox* sortList_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* createFolderAction_ = nullptr;
  QAction* previewAction_ = nullptr;
  QAction* removeAction_ = nullptr;
  QAction* clearAction_ = nullptr;
  QTimer* countTimer_ = nullptr;
  QTimer* dropTimer_ = nullptr;
  TProgressDialog* progress_ = nullptr;
  QStringList pendingDrop_;
  bool busy_ = false;
  bool previewAvailable_ = false;
};

}  // namespace bv
