#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractItemView;
class QAction;
class QComboBox;
class QItemSelectionModel;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QStyledItemDelegate;
class QToolButton;
class QTreeView;

namespace bv {

class TFolderCombo;
class TFolderModel;
class TThumbnailDelegate;

// The left panel of both pages: a small file browser (folder combo, "Up" and three view buttons,
// the file list with thumbnails, the file-type filter and the count label) from which the user
// picks pictures for the Input List. The page talks to it only through this interface.
class TSourceBrowser : public QWidget {
  Q_OBJECT

 public:
  enum class ViewStyle { Report, SmallIcon, Thumbnail };

  explicit TSourceBrowser(QWidget* parent = nullptr);
  ~TSourceBrowser() override;

  // The folder the list shows; empty at the top level (the drives or the root).
  QString currentFolder() const;
  void setCurrentFolder(const QString& folder);
  // Full paths of the selected items and of every listed item, in list order.
  QStringList selectedPaths() const;
  QStringList listedPaths() const;
  // The focused item's full path, empty when none.
  QString focusedPath() const;
  int selectionCount() const;
  bool listHasFocus() const;
  // Lists the current folder again (new files of a run appear).
  void refresh();

  // Selects every listed item ("Add All ==>").
  void selectAll();
  // Selects and focuses the item at this list position and scrolls it into view (the image
  // viewer's Next and Previous).
  void selectItem(int index);
  // How many items at the head of the list are folders (they come before the files).
  int leadingFolderCount() const;
  // True while the folder is being listed; listed() follows.
  bool isListing() const;

  ViewStyle viewStyle() const { return style_; }
  void setViewStyle(ViewStyle style);
  // "View Image" in the context menu is offered only once the page has a viewer for it.
  void setViewImageEnabled(bool enabled);
  // Chooses a file-type entry as if the user picked it (0..10).
  void setFileTypeIndex(int index);

 signals:
  // A click, or the key-up of End, Home or an arrow key, on the list: the page's preview.
  void listClicked();
  // "Add to Input List" from the context menu: the page's "Add =>".
  void addToInputListRequested();
  // "View Image" or a double click on a file: the conversion preview in view mode.
  void viewImageRequested(const QString& path, int index);
  // The file-type filter changed: the extensions folder expansion now accepts (".jpg", ...).
  void acceptedExtensionsChanged(const QStringList& extensions);
  // True while the list deletes files at the user's request: the page disables itself.
  void busyChanged(bool busy);
  // The list shows another folder (its listing may still be under way).
  void currentFolderChanged(const QString& folder);
  // A listing of the current folder has finished; the count label is up to date.
  void listed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QAbstractItemView* activeView() const;
  void navigate(const QString& folder, const QString& select = QString());
  void selectRow(int row, bool centre);
  int focusedRow() const;
  QList<int> selectedRows() const;
  void keepSelectionVisible();
  void adjustThumbnailGrid();
  void deleteSelection();

  // Handlers of the panel's controls.
  void ShellListPopulated();
  void ShellListClick();
  void ShellListDblClick();
  void LVMenuPopup(const QPoint& globalPos);
  void AddtoInputList1Click();
  void Open1Click();
  void OpenWindowsExplorer1Click();
  void Properties1Click();
  void Refresh1Click();
  void ParentButtonClick();
  void DetailsButtonClick();
  void IconListButtonClick();
  void TumbnailsButtonClick();
  void FiletypeListChange(int index);

  TFolderModel* model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  QLabel* SourceFileCount = nullptr;
  TFolderCombo* JamShellCombo = nullptr;
  QToolButton* ParentButton = nullptr;
  QToolButton* DetailsButton = nullptr;
  QToolButton* IconListButton = nullptr;
  QToolButton* TumbnailsButton = nullptr;
  QStackedWidget* stack_ = nullptr;
  QTreeView* reportView_ = nullptr;
  QListView* iconView_ = nullptr;
  TThumbnailDelegate* thumbnailDelegate_ = nullptr;
  QStyledItemDelegate* plainDelegate_ = nullptr;
  QComboBox* FiletypeList = nullptr;
  QMenu* LVMenu = nullptr;
  QAction* addAction_ = nullptr;
  QAction* viewAction_ = nullptr;
  QAction* explorerAction_ = nullptr;
  QAction* propertiesAction_ = nullptr;
  QAction* refreshAction_ = nullptr;
  ViewStyle style_ = ViewStyle::Report;
  bool viewImageEnabled_ = false;
  QString pendingSelect_;
};

}  // namespace bv
