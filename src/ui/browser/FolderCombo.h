#pragma once

#include <QComboBox>
#include <QString>

class QFileSystemModel;

namespace bv {

// The folder combo above the file list: shows the current folder's name; its drop-down lists the
// top level (the drives and the home folder) and the folders on the way down to the current one,
// indented by depth. It is editable: on focus the edit shows the full path, and a typed path
// (absolute, relative to the current folder, or starting with "~") opens that folder, with
// completion of existing folder names.
class TFolderCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit TFolderCombo(QWidget* parent = nullptr);

  // Rebuilds the drop-down for this folder ("" is the top level) and shows its name.
  void showFolder(const QString& folder);

 signals:
  // The user chose a folder from the drop-down or typed one ("" is the top level).
  void folderChosen(const QString& folder);
  // The user typed the path of an existing file: its folder opens with it selected.
  void fileChosen(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addFolderItem(const QString& name, const QString& path, int depth, const QIcon& icon);
  void commitTypedText();
  QString displayText() const;

  QString folder_;
  QFileSystemModel* completionModel_ = nullptr;
};

}  // namespace bv
