/*
 * Builds the browser panel, in which one TFolderModel feeds both a report tree view and a list
 * view held in a QStackedWidget. Both views share one selection model, so switching view style
 * keeps the selection and the current item. navigate() is the one path for changing folder: it
 * stores an item to select later, points the model at the folder and resets the combo, the Up
 * button and the count label. When the model emits populated, ShellListPopulated fills in the
 * counts and selects the stored item. Keys and clicks reach the panel through an event filter on
 * both views and their viewports, and the buttons, menu and filter combo call handlers that mostly
 * emit signals for the page.
 */
#include "ui/browser/SourceBrowser.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "inputlist/ExtensionList.h"
#include "ui/browser/BrowserIcons.h"
#include "ui/browser/FileTypeFilter.h"
#include "ui/browser/FolderCombo.h"
#include "ui/browser/FolderModel.h"
#include "ui/browser/PropertiesBox.h"
#include "ui/browser/ThumbnailDelegate.h"
#include "ui/browser/Trash.h"

namespace bv {

namespace {

// Makes one toolbar button; checkable is true for the three view-style buttons and false for Up.
// TabFocus means a mouse click on the button does not take the focus away from the list.
QToolButton* MakeViewButton(QWidget* parent, const char* name, const QString& hint,
                            BrowserIcon icon, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoRaise(true);
  b->setIcon(BrowserIconOf(icon));
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  b->setCheckable(checkable);
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

// Settings shared by both views: multi-row selection, dragging out only as a copy, and renaming
// started only by the edit key. CustomContextMenu routes right clicks to LVMenuPopup. Middle
// elision keeps both the start of a long name and its extension visible.
void SetUpItemView(QAbstractItemView* v) {
  v->setSelectionMode(QAbstractItemView::ExtendedSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setDragEnabled(true);
  v->setDragDropMode(QAbstractItemView::DragOnly);
  v->setDefaultDropAction(Qt::CopyAction);
  v->setEditTriggers(QAbstractItemView::EditKeyPressed);
  v->setContextMenuPolicy(Qt::CustomContextMenu);
  v->setTextElideMode(Qt::ElideMiddle);
}

}  // namespace

TSourceBrowser::TSourceBrowser(QWidget* parent) : QWidget(parent) {
  model_ = new TFolderModel(this);
  model_->setPatterns(MaskPatterns(StartFileMask()));

  SourceFileCount = new QLabel(QStringLiteral("Source:"), this);
  SourceFileCount->setObjectName(QStringLiteral("SourceFileCount"));

  JamShellCombo = new TFolderCombo(this);
  JamShellCombo->setObjectName(QStringLiteral("JamShellCombo"));
  ParentButton = MakeViewButton(this, "ParentButton", QStringLiteral("Up"), BrowserIcon::Up, false);
  DetailsButton = MakeViewButton(this, "DetailsButton", QStringLiteral("Report View"),
                                 BrowserIcon::ReportView, true);
  IconListButton = MakeViewButton(this, "IconListButton", QStringLiteral("Small Icon View"),
                                  BrowserIcon::SmallIconView, true);
  TumbnailsButton = MakeViewButton(this, "TumbnailsButton", QStringLiteral("Thumbnail View"),
                                   BrowserIcon::ThumbnailView, true);
  DetailsButton->setChecked(true);

  reportView_ = new QTreeView(this);
  reportView_->setObjectName(QStringLiteral("ShellList"));
  iconView_ = new QListView(this);
  iconView_->setObjectName(QStringLiteral("ShellListIcons"));
  reportView_->setModel(model_);
  iconView_->setModel(model_);
  // One selection for both views, so switching views keeps it.
  selection_ = new QItemSelectionModel(model_, this);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(reportView_), static_cast<QAbstractItemView*>(iconView_)}) {
    // setModel gave each view its own selection model, and setSelectionModel does not delete the
    // model it replaces, so the old one is deleted here by hand.
    QItemSelectionModel* own = v->selectionModel();
    v->setSelectionModel(selection_);
    delete own;
    SetUpItemView(v);
    // The filter on the view gets its key presses; the filter on the viewport gets mouse releases
    // and resizes, which are delivered to the viewport rather than the view.
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    // The clicked index is not passed on: ShellListDblClick works from the current index of the
    // shared selection.
    connect(v, &QAbstractItemView::doubleClicked, this, [this] { ShellListDblClick(); });
    connect(v, &QWidget::customContextMenuRequested, this,
            [this, v](const QPoint& pos) { LVMenuPopup(v->viewport()->mapToGlobal(pos)); });
  }
  reportView_->setRootIsDecorated(false);
  reportView_->setItemsExpandable(false);
  reportView_->setUniformRowHeights(true);
  reportView_->setAllColumnsShowFocus(true);
  reportView_->setSortingEnabled(true);
  reportView_->sortByColumn(TFolderModel::NameColumn, Qt::AscendingOrder);
  QHeaderView* header = reportView_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  // Column widths are counted in average character widths so they follow the font; with 7-pixel
  // characters, for example, the name column is 182 pixels wide and the size column 77.
  const int ch = fontMetrics().averageCharWidth();
  header->resizeSection(TFolderModel::NameColumn, ch * 26);
  header->resizeSection(TFolderModel::SizeColumn, ch * 11);
  header->resizeSection(TFolderModel::TypeColumn, ch * 14);
  header->resizeSection(
      TFolderModel::ModifiedColumn,
      fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + ch * 3);
  // Static movement stops items from being dragged about inside the list, and Adjust lays the
  // items out again whenever the view is resized.
  iconView_->setMovement(QListView::Static);
  iconView_->setResizeMode(QListView::Adjust);
  iconView_->setSelectionRectVisible(true);
  // Both delegates are created once here; setViewStyle installs one or the other on iconView_.
  thumbnailDelegate_ = new TThumbnailDelegate(this);
  plainDelegate_ = new QStyledItemDelegate(this);

  stack_ = new QStackedWidget(this);
  stack_->addWidget(reportView_);
  stack_->addWidget(iconView_);
  // Must come after both views exist, because it sets their palettes.
  keepSelectionVisible();

  FiletypeList = new QComboBox(this);
  FiletypeList->setObjectName(QStringLiteral("FiletypeList"));
  FiletypeList->addItems(FileTypeEntries());
  FiletypeList->setMaxVisibleItems(20);
  FiletypeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FiletypeList->setMinimumContentsLength(12);
  FiletypeList->view()->setTextElideMode(Qt::ElideNone);
  // With elision off, the popup is made as wide as the widest entry plus 24 pixels, while the
  // closed combo only needs room for 12 characters.
  FiletypeList->view()->setMinimumWidth(FiletypeList->view()->sizeHintForColumn(0) + 24);

  LVMenu = new QMenu(this);
  LVMenu->setObjectName(QStringLiteral("LVMenu"));
  addAction_ = LVMenu->addAction(QStringLiteral("Add to Input List"));
  LVMenu->addSeparator();
  viewAction_ = LVMenu->addAction(QStringLiteral("View Image"));
  explorerAction_ = LVMenu->addAction(QStringLiteral("Open File Manager"));
  // The W and F5 shortcuts are shown in the menu as hints; eventFilter also handles both keys
  // while a list has the focus.
  explorerAction_->setShortcut(QKeySequence(Qt::Key_W));
  explorerAction_->setShortcutVisibleInContextMenu(true);
  propertiesAction_ = LVMenu->addAction(QStringLiteral("Properties"));
  LVMenu->addSeparator();
  refreshAction_ = LVMenu->addAction(QStringLiteral("Refresh"));
  refreshAction_->setShortcut(QKeySequence(Qt::Key_F5));
  refreshAction_->setShortcutVisibleInContextMenu(true);
  // Stays disabled here; LVMenuPopup turns it on only when items are selected and
  // viewImageEnabled_ is set.
  viewAction_->setEnabled(false);
  connect(addAction_, &QAction::triggered, this, [this] { AddtoInputList1Click(); });
  connect(viewAction_, &QAction::triggered, this, [this] { Open1Click(); });
  connect(explorerAction_, &QAction::triggered, this, [this] { OpenWindowsExplorer1Click(); });
  connect(propertiesAction_, &QAction::triggered, this, [this] { Properties1Click(); });
  connect(refreshAction_, &QAction::triggered, this, [this] { Refresh1Click(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(SourceFileCount);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addWidget(JamShellCombo, 1);
  row->addWidget(ParentButton);
  row->addWidget(DetailsButton);
  row->addWidget(IconListButton);
  row->addWidget(TumbnailsButton);
  layout->addLayout(row);
  layout->addWidget(stack_, 1);
  layout->addWidget(FiletypeList);
  // style_ starts as Report, so the report view takes the panel's focus; setViewStyle moves the
  // proxy when the style changes.
  setFocusProxy(reportView_);

  connect(model_, &TFolderModel::populated, this, [this] { ShellListPopulated(); });
  connect(model_, &TFolderModel::folderMissing, this, [this](const QString& folder) {
    // The folder went away: show the nearest one that still exists.
    QDir d(folder);
    // Climbs one level per pass and navigates to the first level reached that exists. When cdUp
    // fails, the loop ends and the list falls back to the top level.
    while (d.cdUp()) {
      if (d.exists()) {
        navigate(TFolderModel::NormalizeFolder(d.absolutePath()));
        return;
      }
    }
    navigate(QString());
  });
  connect(model_, &TFolderModel::renameFailed, this, [this](const QString& message) {
    QMessageBox::warning(window(), QApplication::applicationDisplayName(), message);
  });
  // A folder picked in the combo is shown, and nothing in it is selected.
  connect(JamShellCombo, &TFolderCombo::folderChosen, this,
          [this](const QString& folder) { navigate(folder); });
  connect(JamShellCombo, &TFolderCombo::fileChosen, this, [this](const QString& path) {
    // A file picked in the combo opens its folder, and its path is passed as the item to select
    // once the listing is done.
    navigate(TFolderModel::NormalizeFolder(QFileInfo(path).absolutePath()), path);
  });
  connect(ParentButton, &QToolButton::clicked, this, [this] { ParentButtonClick(); });
  connect(DetailsButton, &QToolButton::clicked, this, [this] { DetailsButtonClick(); });
  connect(IconListButton, &QToolButton::clicked, this, [this] { IconListButtonClick(); });
  connect(TumbnailsButton, &QToolButton::clicked, this, [this] { TumbnailsButtonClick(); });
  // activated fires only on a user's choice, not on setCurrentIndex, which is why setFileTypeIndex
  // calls FiletypeListChange itself.
  connect(FiletypeList, &QComboBox::activated, this, [this](int i) { FiletypeListChange(i); });

  // The panel starts at the top level.
  navigate(QString());
}

TSourceBrowser::~TSourceBrowser() = default;

QAbstractItemView* TSourceBrowser::activeView() const {
  // SmallIcon and Thumbnail both use iconView_; only the delegate and layout settings differ.
  return style_ == ViewStyle::Report ? static_cast<QAbstractItemView*>(reportView_)
                                     : static_cast<QAbstractItemView*>(iconView_);
}

QString TSourceBrowser::currentFolder() const {
  return model_->folder();
}

void TSourceBrowser::setCurrentFolder(const QString& folder) {
  // An empty or whitespace-only folder goes to the top level. A path that is not an existing
  // directory is ignored, and the list stays where it was.
  if (folder.trimmed().isEmpty()) {
    navigate(QString());
  } else if (QFileInfo(folder).isDir()) {
    navigate(TFolderModel::NormalizeFolder(folder));
  }
}

void TSourceBrowser::navigate(const QString& folder, const QString& select) {
  // Stored before setFolder starts the listing, so ShellListPopulated finds it when that listing
  // ends.
  pendingSelect_ = select;
  model_->setFolder(folder);
  JamShellCombo->showFolder(model_->folder());
  // Up is disabled only at the top level, where the folder is empty.
  ParentButton->setEnabled(!model_->folder().isEmpty());
  // The label keeps just the prefix until ShellListPopulated writes the new counts.
  SourceFileCount->setText(QStringLiteral("Source:"));
  emit currentFolderChanged(model_->folder());
}

QList<int> TSourceBrowser::selectedRows() const {
  QList<int> rows;
  // selectedIndexes returns one index per selected cell, so in the report view each row comes back
  // once per column. Sorting and then unique leaves each row once, in ascending order; for example
  // {3, 1, 3, 1} becomes {1, 3}.
  for (const QModelIndex& i : selection_->selectedIndexes()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

QStringList TSourceBrowser::selectedPaths() const {
  QStringList paths;
  // Row order is list order, so paths follow the list's current sort.
  for (int r : selectedRows()) paths << model_->entryAt(r).path;
  return paths;
}

QStringList TSourceBrowser::listedPaths() const {
  QStringList paths;
  for (int r = 0; r < model_->rowCount(); ++r) paths << model_->entryAt(r).path;
  return paths;
}

int TSourceBrowser::focusedRow() const {
  const QModelIndex i = selection_->currentIndex();
  // -1 when there is no current item, for example after a new listing.
  return i.isValid() ? i.row() : -1;
}

QString TSourceBrowser::focusedPath() const {
  const int r = focusedRow();
  return r >= 0 ? model_->entryAt(r).path : QString();
}

int TSourceBrowser::selectionCount() const {
  return int(selectedRows().size());
}

bool TSourceBrowser::listHasFocus() const {
  return activeView()->hasFocus();
}

void TSourceBrowser::refresh() {
  model_->relist();
}

bool TSourceBrowser::isListing() const {
  return model_->isListing();
}

void TSourceBrowser::selectAll() {
  // The selection model is shared, so both views see this selection.
  activeView()->selectAll();
}

void TSourceBrowser::selectItem(int index) {
  // An index outside the list is ignored. The item is only scrolled into view, not centred.
  if (index >= 0 && index < model_->rowCount()) selectRow(index, false);
}

int TSourceBrowser::leadingFolderCount() const {
  int n = 0;
  while (n < model_->rowCount() && model_->entryAt(n).isFolder()) ++n;
  return n;
}

void TSourceBrowser::selectRow(int row, bool centre) {
  const QModelIndex index = model_->index(row, 0);
  // Clears first, then selects and sets the current item in one step; Rows selects every column of
  // the row.
  selection_->clearSelection();
  selection_->setCurrentIndex(index,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QAbstractItemView* v = activeView();
  // In the report view, the item comes to about the middle when more than two rows show.
  const int rowHeight = std::max(1, v->sizeHintForRow(0));
  // With a 300-pixel viewport and 20-pixel rows, 15 rows fit, so a centred request uses
  // PositionAtCenter; with only two rows showing, the view just scrolls the item into view.
  const bool manyRows = v->viewport()->height() / rowHeight > 2;
  v->scrollTo(index, centre && style_ == ViewStyle::Report && manyRows
                         ? QAbstractItemView::PositionAtCenter
                         : QAbstractItemView::EnsureVisible);
}

void TSourceBrowser::setViewImageEnabled(bool enabled) {
  // Only stores the flag; LVMenuPopup reads it the next time the menu opens.
  viewImageEnabled_ = enabled;
}

void TSourceBrowser::setFileTypeIndex(int index) {
  // Indexes outside the combo's entries are ignored, and the filter is left as it was.
  if (index < 0 || index >= FiletypeList->count()) return;
  FiletypeList->setCurrentIndex(index);
  FiletypeListChange(index);
}

void TSourceBrowser::setViewStyle(ViewStyle style) {
  // The focus and the current item are read before the style changes, because activeView() changes
  // with style_.
  const bool hadFocus = activeView()->hasFocus();
  const QModelIndex current = selection_->currentIndex();
  style_ = style;
  DetailsButton->setChecked(style == ViewStyle::Report);
  IconListButton->setChecked(style == ViewStyle::SmallIcon);
  TumbnailsButton->setChecked(style == ViewStyle::Thumbnail);
  // Report needs no setup here, since reportView_ was configured in the constructor.
  if (style == ViewStyle::SmallIcon) {
    iconView_->setViewMode(QListView::ListMode);
    iconView_->setFlow(QListView::TopToBottom);
    iconView_->setWrapping(true);
    iconView_->setMovement(QListView::Static);
    // Clears any grid a previous thumbnail layout set, so small icons are packed by their own
    // sizes.
    iconView_->setGridSize(QSize());
    iconView_->setSpacing(1);
    iconView_->setIconSize(QSize(16, 16));
    iconView_->setItemDelegate(plainDelegate_);
    iconView_->setUniformItemSizes(false);
  } else if (style == ViewStyle::Thumbnail) {
    // The model's thumbnails are made at the delegate's box size and the view's pixel ratio,
    // before the view starts asking for them.
    model_->thumbnails()->setBox(TThumbnailDelegate::Box(), iconView_->devicePixelRatioF());
    iconView_->setViewMode(QListView::IconMode);
    iconView_->setFlow(QListView::LeftToRight);
    iconView_->setWrapping(true);
    iconView_->setMovement(QListView::Static);
    iconView_->setSpacing(0);
    iconView_->setIconSize(TThumbnailDelegate::Box());
    // style_ was already set above, so the style check in adjustThumbnailGrid passes here.
    adjustThumbnailGrid();
    iconView_->setItemDelegate(thumbnailDelegate_);
    // Equal cells, and sizing never asks for a picture: only painted items are loaded.
    iconView_->setUniformItemSizes(true);
  }
  // The panel's focus proxy follows the visible view, so setting focus on the panel reaches the
  // list that is shown.
  setFocusProxy(activeView());
  stack_->setCurrentWidget(activeView());
  // The report view shows whole rows selected; the list views select the name column only.
  selection_->select(selection_->selection(),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Keeps the current item in view after the layout changes.
  if (current.isValid()) activeView()->scrollTo(current);
  // Hands the focus back only if the old view had it, so switching style by a button does not take
  // it from elsewhere.
  if (hadFocus) activeView()->setFocus();
}

// Thumbnail cells share the row's width out evenly, so no strip of the list stays empty.
void TSourceBrowser::adjustThumbnailGrid() {
  // In other styles it does nothing, so resizes in small-icon mode leave the grid cleared.
  if (style_ != ViewStyle::Thumbnail) return;
  const QSize cell = TThumbnailDelegate::CellSize(iconView_->fontMetrics());
  // The list lays out as if its scroll bar were there already, and wraps a row whose cells fill
  // it exactly: leave it that room and a pixel.
  int width = iconView_->viewport()->width() - 1;
  // When the scroll bar is hidden its width is taken off as well, so the grid does not change when
  // the bar appears.
  if (!iconView_->verticalScrollBar()->isVisible())
    width -= iconView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, iconView_);
  // With a usable width of 700 and cells 120 wide, 5 cells fit, and each grid cell becomes 140
  // wide. There is always at least one cell per row, and a cell is never narrower than CellSize.
  const int perRow = std::max(1, width / cell.width());
  const QSize grid(std::max(cell.width(), width / perRow), cell.height());
  // Sets the grid only when it changes, so a resize that keeps the same grid causes no new layout.
  if (iconView_->gridSize() != grid) iconView_->setGridSize(grid);
}

// The selection stays visible in its own colours while the list does not have the focus.
void TSourceBrowser::keepSelectionVisible() {
  // Starts from the panel's palette and copies the active highlight colours into the inactive
  // group.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  reportView_->setPalette(p);
  iconView_->setPalette(p);
}

void TSourceBrowser::changeEvent(QEvent* event) {
  // The reportView_ check skips palette changes that arrive before the constructor has created the
  // views.
  if (event->type() == QEvent::PaletteChange && reportView_) keepSelectionVisible();
  QWidget::changeEvent(event);
}

bool TSourceBrowser::eventFilter(QObject* watched, QEvent* event) {
  const bool onView = watched == reportView_ || watched == iconView_;
  const bool onViewport = watched == reportView_->viewport() || watched == iconView_->viewport();
  if (onView && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys an open name editor did not take are not the list's.
    QWidget* focus = QApplication::focusWidget();
    // When the focus is in a child of the view, such as the name editor, the key is left alone so
    // that the editor's own keys still work.
    if (focus && focus != watched && static_cast<QWidget*>(watched)->isAncestorOf(focus))
      return false;
    switch (key->key()) {
      // Handled keys return true so the view does not also act on them.
      case Qt::Key_W: OpenWindowsExplorer1Click(); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: ShellListDblClick(); return true;
      case Qt::Key_Backspace: ParentButtonClick(); return true;
      case Qt::Key_Up:
        // Only Alt+Up goes to the parent folder; a plain Up falls through to the view's own
        // navigation.
        if (key->modifiers() & Qt::AltModifier) {
          ParentButtonClick();
          return true;
        }
        break;
      case Qt::Key_F5: Refresh1Click(); return true;
      case Qt::Key_Delete: deleteSelection(); return true;
      default: break;
    }
  } else if (onView && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_End:
      case Qt::Key_Home:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
        // Auto-repeat releases are skipped, so holding an arrow key down signals only once, when
        // the key is let go.
        if (!key->isAutoRepeat()) ShellListClick();
        break;
      default: break;
    }
  } else if (watched == iconView_->viewport() && event->type() == QEvent::Resize) {
    adjustThumbnailGrid();
  }
  // Checked apart from the chain above, so a viewport's mouse release is seen whatever came before
  // it; only the left button counts as a click.
  if (onViewport && event->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ShellListClick();
  }
  // QWidget::eventFilter returns false, so the events not consumed above go on to the view.
  return QWidget::eventFilter(watched, event);
}

// After every listing: the count label, and the item a navigation asked for.
void TSourceBrowser::ShellListPopulated() {
  const int folders = model_->folderCount();
  QString text = QStringLiteral("Source: ");
  // 3 folders and 12 files give "Source: 3 Folders, 12 Files"; with no folders it is "Source: 12
  // Files".
  if (folders > 0) text += QString::number(folders) + QStringLiteral(" Folders, ");
  text += QString::number(model_->fileCount()) + QStringLiteral(" Files");
  SourceFileCount->setText(text);

  if (!pendingSelect_.isEmpty()) {
    const int row = model_->rowOfPath(pendingSelect_);
    // Cleared before selecting, so a later refresh of the same folder does not select the item
    // again. A path that is no longer listed gives -1, and nothing is selected.
    pendingSelect_.clear();
    if (row >= 0) {
      selectRow(row, true);
      // The focus is taken only while the application has an active window, so a listing that ends
      // in the background does not pull the focus.
      if (QApplication::activeWindow() && !activeView()->hasFocus()) activeView()->setFocus();
    }
  }
  emit listed();
}

void TSourceBrowser::ShellListClick() {
  emit listClicked();
}

// A file opens in the viewer; a folder opens in the list.
void TSourceBrowser::ShellListDblClick() {
  const int row = focusedRow();
  // Acts on the current item, not on the selection; with no current item it does nothing.
  if (row < 0) return;
  const FolderEntry& e = model_->entryAt(row);
  if (!e.isFolder()) {
    // A file that is no longer a regular file on disk, or a folder that is no longer a directory,
    // is ignored.
    if (QFileInfo(e.path).isFile()) emit viewImageRequested(e.path, row);
    return;
  }
  if (QFileInfo(e.path).isDir()) navigate(e.path);
}

void TSourceBrowser::LVMenuPopup(const QPoint& globalPos) {
  const bool any = selectionCount() > 0;
  addAction_->setEnabled(any);
  // View Image also needs the page's permission from setViewImageEnabled.
  viewAction_->setEnabled(any && viewImageEnabled_);
  propertiesAction_->setEnabled(any);
  // popup does not block, so the actions run later through their triggered connections.
  LVMenu->popup(globalPos);
}

void TSourceBrowser::AddtoInputList1Click() {
  emit addToInputListRequested();
}

void TSourceBrowser::Open1Click() {
  const int row = focusedRow();
  // Uses the current item, which can differ from the first selected one.
  if (row >= 0) emit viewImageRequested(model_->entryAt(row).path, row);
}

// The focused folder when it is also the first selected item, else the folder on show.
void TSourceBrowser::OpenWindowsExplorer1Click() {
  QString path = model_->folder();
  const int focused = focusedRow();
  const QList<int> rows = selectedRows();
  // A focused folder that is also the first selected row opens itself; otherwise the folder on
  // show opens. At the top level, with no folder on show, nothing opens.
  if (focused >= 0 && !rows.isEmpty() && rows.front() == focused &&
      QFileInfo(model_->entryAt(focused).path).isDir())
    path = model_->entryAt(focused).path;
  if (!path.isEmpty() && QFileInfo(path).isDir())
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TSourceBrowser::Properties1Click() {
  const QStringList paths = selectedPaths();
  if (paths.isEmpty()) return;
  // Parented to the window; the box is modeless and deletes itself when closed, so no pointer is
  // kept.
  auto* box = new TPropertiesBox(paths, window());
  box->show();
}

void TSourceBrowser::Refresh1Click() {
  refresh();
}

// Goes to the parent folder and selects the folder it came from.
void TSourceBrowser::ParentButtonClick() {
  const QString from = model_->folder();
  // Already at the top level: nothing above it.
  if (from.isEmpty()) return;
  QDir d(from);
  // The folder just left is passed as the item to select, so it is highlighted in its parent. When
  // cdUp fails, the list goes to the top level.
  navigate(d.cdUp() ? TFolderModel::NormalizeFolder(d.absolutePath()) : QString(), from);
}

void TSourceBrowser::DetailsButtonClick() {
  setViewStyle(ViewStyle::Report);
}

void TSourceBrowser::IconListButtonClick() {
  setViewStyle(ViewStyle::SmallIcon);
}

void TSourceBrowser::TumbnailsButtonClick() {
  setViewStyle(ViewStyle::Thumbnail);
}

// The entry's mask becomes the list's filter and the page's accepted extensions.
void TSourceBrowser::FiletypeListChange(int index) {
  const QString mask = FileTypeMask(FiletypeList->itemText(index));
  // An entry whose mask comes back empty changes nothing.
  if (mask.isEmpty()) return;
  model_->setPatterns(MaskPatterns(mask));
  model_->relist();
  ExtensionList extensions;
  extensions.setFromMask(mask);
  emit acceptedExtensionsChanged(extensions.entries());
}

// Moves the selection to the trash after asking; nothing is deleted for good. The page is
// disabled meanwhile.
void TSourceBrowser::deleteSelection() {
  const QStringList paths = selectedPaths();
  // Nothing is offered for deletion at the top level, where the folder is empty.
  if (paths.isEmpty() || model_->folder().isEmpty()) return;
  const QString question =
      paths.size() == 1
          ? QStringLiteral("Move \"%1\" to the Trash?").arg(QFileInfo(paths.front()).fileName())
          : QStringLiteral("Move these %1 items to the Trash?").arg(paths.size());
  // Yes is the default button; any other answer, including closing the box, cancels.
  if (QMessageBox::question(window(), QApplication::applicationDisplayName(), question,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::Yes) != QMessageBox::Yes)
    return;
  // The busy signal and the wait cursor bracket only the moves, and both are undone before any
  // message appears.
  emit busyChanged(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QStringList failed;
  for (const QString& p : paths) {
    // Failures are collected with native separators for the message, and the other paths are still
    // tried.
    if (!MoveToTrash(p)) failed << QDir::toNativeSeparators(p);
  }
  QApplication::restoreOverrideCursor();
  emit busyChanged(false);
  // Lists the folder again whether or not every move succeeded.
  refresh();
  if (!failed.isEmpty()) {
    // At most 10 paths are listed; 13 failures, for example, show 10 lines and then "... and 3
    // more".
    const int shown = std::min<int>(failed.size(), 10);
    QString list = QStringList(failed.mid(0, shown)).join(QLatin1Char('\n'));
    if (failed.size() > shown)
      list += QStringLiteral("\n... and %1 more").arg(failed.size() - shown);
    QMessageBox::warning(window(), QApplication::applicationDisplayName(),
                         QStringLiteral("These items could not be moved to the Trash and were "
                                        "left where they are:\n") +
                             list);
  }
}

}  // namespace bv
