#pragma once

#include <QStringList>
#include <QWidget>

namespace bv {

// The left panel of both pages: a small file browser (folder combo, "Up" and three view buttons,
// the file list with thumbnails, the file-type filter and the count label) from which the user
// picks pictures for the Input List. The page talks to it only through this interface.
class TSourceBrowser : public QWidget {
  Q_OBJECT

 public:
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
};

}  // namespace bv
