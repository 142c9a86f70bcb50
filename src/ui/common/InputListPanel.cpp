/*
 * Builds the input list page: a tree view over the panel's own list, add, remove and clear
 * buttons, a sort choice, and a context menu. Every structural change to the list goes through
 * model_->ChangeStructure so the view follows it. Reading added paths and dates taken runs through
 * the progress dialog. While busy_ is set, calls to add, remove, clear, sort or create a folder
 * return at once, and drops wait on a timer until it clears. A one-second timer keeps the file
 * count label current.
 */
#include "ui/common/InputListPanel.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "inputlist/Sorting.h"
#include "options/Choices.h"
#include "ui/common/InputTreeModel.h"
#include "ui/common/InputTreeView.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/ProgressDialog.h"
#include "ui/common/WindowServices.h"

namespace bv {

namespace {

// Sorting by date needs the date taken read from every file first.
bool IsDateKey(SortKey key) {
  return key == SortKey::DateTaken || key == SortKey::DateTakenDesc;
}

// Fills the date taken of every file of the list, reporting the share done.
void FillDatesTaken(TInputList& list, IProgressSink& progress) {
  // With 200 files, the bar shows 25 after the 50th file; an empty list sets no percentage, which
  // avoids dividing by zero.
  const int total = list.fileCount();
  int done = 0;
  bool stop = false;
  list.ForEachNode([&](TInputNode* n) {
    // Folders are neither filled nor counted. After a cancel the walk still visits the remaining
    // nodes but does nothing.
    if (stop || n->data.isFolder) return;
    FillDateTaken(n->data);
    ++done;
    if (total > 0) progress.SetPercent(done * 100 / total);
    stop = progress.Cancelled();
  });
}

// The duplicate question as a message box, with the program brought to the front first.
class BoxDuplicateQuestion : public IDuplicateQuestion {
 public:
  explicit BoxDuplicateQuestion(QWidget* parent) : parent_(parent) {}
  // Any answer other than the three named buttons counts as Cancel.
  DuplicateAnswer Ask(const QString& text) override {
    ForceForeground(parent_);
    switch (MessageBoxes().Confirm(
        parent_, text, {BoxButton::Yes, BoxButton::No, BoxButton::Cancel, BoxButton::YesToAll})) {
      case BoxButton::Yes: return DuplicateAnswer::Yes;
      case BoxButton::No: return DuplicateAnswer::No;
      case BoxButton::YesToAll: return DuplicateAnswer::YesToAll;
      default: return DuplicateAnswer::Cancel;
    }
  }

 private:
  QWidget* parent_;
};

}  // namespace

TInputListPanel::TInputListPanel(Page page, QWidget* parent) : QWidget(parent), page_(page) {
  model_ = new TInputTreeModel(list_, this);
  // Only the Convert page lets folders be renamed and lets a drop choose its folder.
  model_->setFoldersEditable(page == Page::Convert);
  tree_ = new TInputTreeView(this);
  tree_->setModel(model_);
  tree_->setDropChoosesFolder(page == Page::Convert);

  auto* title = new QLabel(QStringLiteral("Input List:"), this);
  title->setObjectName(QStringLiteral("InputListLabel"));
  title->setBuddy(tree_);
  labelFileNumber_ = new QLabel(list_.FileCountText(), this);
  labelFileNumber_->setObjectName(QStringLiteral("LabelFileNumber"));
  labelFileNumber_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  bntAdd_ = new QPushButton(QStringLiteral("Add =>"), this);
  bntAdd_->setObjectName(QStringLiteral("BntAdd"));
  bntAddAll_ = new QPushButton(QStringLiteral("Add All ==>"), this);
  bntAddAll_->setObjectName(QStringLiteral("BntAddAll"));
  bntRemove_ = new QPushButton(QStringLiteral("Remove"), this);
  bntRemove_->setObjectName(QStringLiteral("BntRemove"));
  bntClear_ = new QPushButton(QStringLiteral("Clear"), this);
  bntClear_->setObjectName(QStringLiteral("BntClear"));
  // None of these buttons becomes the default when it takes focus, so Enter never presses them.
  for (QPushButton* b : {bntAdd_, bntAddAll_, bntRemove_, bntClear_}) b->setAutoDefault(false);

  sortList_ = new QComboBox(this);
  sortList_->setObjectName(QStringLiteral("SortList"));
  // The first sort choice is shown at start; SortListClick turns the activated index back into a
  // key.
  for (const Choice& c : SortChoices()) sortList_->addItem(QString::fromUtf8(c.caption), c.value);
  sortList_->setCurrentIndex(0);
  auto* sortLabel = new QLabel(QStringLiteral("Sort Files By:"), this);
  sortLabel->setBuddy(sortList_);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(bntAdd_);
  buttons->addWidget(bntAddAll_);
  buttons->addSpacing(8);
  buttons->addWidget(bntRemove_);
  buttons->addWidget(bntClear_);
  buttons->addStretch();

  auto* head = new QHBoxLayout;
  head->addWidget(title);
  head->addStretch();
  head->addWidget(labelFileNumber_);

  auto* foot = new QHBoxLayout;
  foot->addStretch();
  foot->addWidget(sortLabel);
  foot->addWidget(sortList_);

  // The buttons sit in column 0. Column 1 holds the header, the tree and the sort row, and its
  // stretch gives the tree all spare room.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addLayout(head, 0, 1);
  grid->addLayout(buttons, 1, 0);
  grid->addWidget(tree_, 1, 1);
  grid->addLayout(foot, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);

  menu_ = new QMenu(this);
  menu_->setToolTipsVisible(true);
  if (page_ == Page::Convert) {
    createFolderAction_ = menu_->addAction(QStringLiteral("Create Folder"));
    connect(createFolderAction_, &QAction::triggered, this, &TInputListPanel::CreateFolder);
    previewAction_ = menu_->addAction(QStringLiteral("Conversion Preview"));
    connect(previewAction_, &QAction::triggered, this, &TInputListPanel::previewRequested);
    menu_->addSeparator();
  }
  removeAction_ = menu_->addAction(QStringLiteral("Remove"));
  removeAction_->setShortcut(QKeySequence(Qt::Key_Delete));
  connect(removeAction_, &QAction::triggered, this, &TInputListPanel::Remove);
  clearAction_ = menu_->addAction(QStringLiteral("Clear(Remove all)"));
  connect(clearAction_, &QAction::triggered, this, &TInputListPanel::Clear);

  connect(bntAdd_, &QPushButton::clicked, this, &TInputListPanel::addRequested);
  connect(bntAddAll_, &QPushButton::clicked, this, &TInputListPanel::addAllRequested);
  connect(bntRemove_, &QPushButton::clicked, this, &TInputListPanel::Remove);
  connect(bntClear_, &QPushButton::clicked, this, &TInputListPanel::Clear);
  connect(sortList_, &QComboBox::activated, this, &TInputListPanel::SortListClick);
  connect(tree_, &TInputTreeView::removeRequested, this, &TInputListPanel::Remove);
  connect(tree_, &TInputTreeView::selectAllRequested, this, &TInputListPanel::SelectAll);
  connect(tree_, &TInputTreeView::selectNoneRequested, this, &TInputListPanel::SelectNone);
  connect(tree_, &TInputTreeView::menuRequested, this, &TInputListPanel::ShowMenu);
  connect(tree_, &TInputTreeView::filesDropped, this, &TInputListPanel::OnFilesDropped);
  connect(tree_, &TInputTreeView::nodeClicked, this, &TInputListPanel::nodeClicked);
  connect(tree_, &TInputTreeView::nodeDoubleClicked, this, &TInputListPanel::nodeDoubleClicked);
  // The message waits until the editor has closed.
  connect(model_, &TInputTreeModel::renameRefused, this, &TInputListPanel::ShowRenameRefused,
          Qt::QueuedConnection);

  // The count catches up with any change once a second, and is refreshed after each change.
  countTimer_ = new QTimer(this);
  countTimer_->setInterval(1000);
  connect(countTimer_, &QTimer::timeout, this, &TInputListPanel::RefreshCount);
  countTimer_->start();
  dropTimer_ = new QTimer(this);
  dropTimer_->setSingleShot(true);
  dropTimer_->setInterval(100);
  connect(dropTimer_, &QTimer::timeout, this, &TInputListPanel::OnDropTimer);
}

TInputListPanel::~TInputListPanel() {
  // The view (with any open name editor) and the model go before the list they show.
  delete tree_;
  delete model_;
}

// Created on first use, parented to the window, and reused after that.
TProgressDialog* TInputListPanel::progressDialog() {
  if (progress_ == nullptr) progress_ = new TProgressDialog(window());
  return progress_;
}

// An empty selection gets a message, and nothing is added.
void TInputListPanel::AddFromSource(const QStringList& paths) {
  if (paths.isEmpty()) {
    MessageBoxes().Information(
        window(), QStringLiteral("No files or folders are selected in the \"Source\" list."));
    return;
  }
  AddPaths(paths);
}

// Returns false when busy, when the duplicate question is cancelled, or when reading is cancelled.
// Otherwise it returns true, including when every path was a refused duplicate.
bool TInputListPanel::AddPaths(const QStringList& paths, bool clearSelectionFirst) {
  if (busy_) return false;
  busy_ = true;
  if (clearSelectionFirst) tree_->clearSelection();
  // Additions go under the target that TargetFor picks for the selected node.
  TInputNode* target = TInputList::TargetFor(tree_->SelectedNode());

  // A copy, so the duplicate answers can narrow it without touching the caller's list.
  QStringList confirmed = paths;
  BoxDuplicateQuestion question(window());
  bool go = true;
  model_->ChangeStructure([&] { go = list_.ConfirmDuplicates(target, confirmed, &question); });
  if (!go || confirmed.isEmpty()) {
    busy_ = false;
    RefreshCount();
    return go;
  }

  // The disk is read on a worker into a list of its own, which then joins the page's list.
  TInputList staged;
  // The staged list accepts the same extensions as the page's list.
  staged.acceptedExtensions = list_.acceptedExtensions;
  const bool datesNeeded = IsDateKey(list_.sortKey);
  const bool finished = progressDialog()->Run(
      QStringLiteral("Adding to Input List ..."), [&](IProgressSink& progress) {
        staged.AddPathsToInputList(confirmed, nullptr, nullptr, &progress);
        // Dates are read only when the current sort key needs them, and not after a cancel.
        if (datesNeeded && !progress.Cancelled()) FillDatesTaken(staged, progress);
      });

  std::vector<TInputNode*> added;
  // Runs even after a cancel, so whatever was read before it joins the list. The new nodes are
  // then selected.
  model_->ChangeStructure([&] { added = list_.Adopt(staged, target); });
  // The target folder is opened so the new nodes are visible.
  if (target != nullptr) tree_->expand(model_->indexOf(target));
  tree_->clearSelection();
  QItemSelection selection;
  for (const TInputNode* n : added) {
    const QModelIndex i = model_->indexOf(n);
    selection.select(i, i);
  }
  tree_->selectionModel()->select(selection, QItemSelectionModel::Select);

  // A cancelled addition is left unsorted. After sorting, the selection of the added nodes is
  // cleared.
  if (finished && list_.sortKey != SortKey::NoSort) {
    model_->ChangeStructure([&] { SortInputList(list_, list_.sortKey); });
    tree_->clearSelection();
  }
  busy_ = false;
  RefreshCount();
  return finished;
}

void TInputListPanel::Remove() {
  if (busy_) return;
  // The selection is cleared before the nodes go, so it holds no indexes of removed nodes.
  const QList<TInputNode*> selected = tree_->SelectedNodes();
  if (!selected.isEmpty()) {
    tree_->clearSelection();
    const std::vector<TInputNode*> nodes(selected.begin(), selected.end());
    model_->ChangeStructure([&] { list_.Remove(nodes); });
  }
  RefreshCount();
}

void TInputListPanel::Clear() {
  if (busy_) return;
  tree_->clearSelection();
  model_->Clear();
  RefreshCount();
}

void TInputListPanel::SelectAll() {
  QItemSelection all;
  // Each level's rows are selected as one range from first to last, and any row with children is
  // visited too. A root with 3 rows, one of them a folder of 2, gives two ranges.
  std::function<void(const QModelIndex&)> level = [&](const QModelIndex& parent) {
    const int rows = model_->rowCount(parent);
    if (rows == 0) return;
    all.select(model_->index(0, 0, parent), model_->index(rows - 1, 0, parent));
    for (int r = 0; r < rows; ++r) {
      const QModelIndex i = model_->index(r, 0, parent);
      if (model_->rowCount(i) > 0) level(i);
    }
  };
  level({});
  tree_->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
  RefreshCount();
}

void TInputListPanel::SelectNone() {
  tree_->clearSelection();
}

// Convert page only: a new folder is made in the target, then selected and opened for renaming.
void TInputListPanel::CreateFolder() {
  if (busy_ || page_ != Page::Convert) return;
  TInputNode* target = TInputList::TargetFor(tree_->SelectedNode());
  TInputNode* made = nullptr;
  model_->ChangeStructure([&] { made = list_.CreateFolder(target); });
  if (target != nullptr) tree_->expand(model_->indexOf(target));
  RefreshCount();
  const QModelIndex i = model_->indexOf(made);
  tree_->SelectOnly(made);
  tree_->scrollTo(i);
  tree_->edit(i);
}

// The key is stored even when busy or when the list is empty, so later additions sort by it.
void TInputListPanel::SortListClick(int index) {
  const std::optional<SortKey> key = SortKeyFromIndex(index);
  if (!key) return;
  // "No Sort" only stops later additions from sorting.
  list_.sortKey = *key;
  // An empty list or No Sort needs no work now.
  if (busy_ || list_.fileCount() <= 0 || *key == SortKey::NoSort) return;
  busy_ = true;
  emit sortApplied(index);
  bool finished = true;
  if (IsDateKey(*key)) {
    // Dates are read from the files on a worker; the order itself is made here.
    finished =
        progressDialog()->Run(QStringLiteral("Sorting files by ") + SortKeyText(*key),
                              [&](IProgressSink& progress) { FillDatesTaken(list_, progress); });
  }
  if (finished) model_->ChangeStructure([&] { SortInputList(list_, *key); });
  // Focus returns to the tree only when this window is active.
  if (isActiveWindow()) tree_->setFocus();
  tree_->clearSelection();
  busy_ = false;
}

void TInputListPanel::RefreshCount() {
  labelFileNumber_->setText(list_.FileCountText());
  // Top-level expand marks are shown only when the list has folders.
  tree_->setRootIsDecorated(list_.folderCount() > 0);
  emit countRefreshed(list_.fileCount(), list_.folderCount());
}

// Create Folder needs no selection or a selected folder. The preview needs previewAvailable_ and
// at least one file; otherwise its tooltip says why it is off.
void TInputListPanel::ShowMenu(const QPoint& globalPos) {
  TInputNode* selected = tree_->SelectedNode();
  removeAction_->setEnabled(selected != nullptr);
  clearAction_->setEnabled(!list_.empty());
  if (createFolderAction_ != nullptr)
    createFolderAction_->setEnabled(selected == nullptr || selected->data.isFolder);
  if (previewAction_ != nullptr) {
    previewAction_->setEnabled(previewAvailable_ && list_.fileCount() > 0);
    previewAction_->setToolTip(previewAvailable_ ? QString()
                                                 : QStringLiteral("Comes with a later version"));
  }
  // Emitted before the menu pops up, so receivers can adjust the actions added through
  // AddMenuAction.
  emit menuOpening();
  menu_->popup(globalPos);
}

// Each added action gets its own separator before it.
void TInputListPanel::AddMenuAction(QAction* action) {
  menu_->addSeparator();
  menu_->addAction(action);
}

void TInputListPanel::OnFilesDropped(const QStringList& names) {
  // The drop only records the names; they are added once the drag has returned to its source.
  pendingDrop_ = list_.FilterDroppedPaths(names);
  dropTimer_->start();
}

// While an addition runs, the 100 ms timer is restarted and the drop waits.
void TInputListPanel::OnDropTimer() {
  if (busy_) {
    dropTimer_->start();  // after the running addition
    return;
  }
  // Copied and cleared first, so a drop made during this addition is kept for the next timer run.
  const QStringList paths = pendingDrop_;
  pendingDrop_.clear();
  // The selection is kept, so the drop goes into the selected folder.
  if (!paths.isEmpty()) AddPaths(paths, false);
  RefreshCount();
}

// Runs queued after renameRefused, once the editor has closed.
void TInputListPanel::ShowRenameRefused() {
  MessageBoxes().Information(window(), QString::fromUtf8(kNameChangeFailedMessage));
}

}  // namespace bv
