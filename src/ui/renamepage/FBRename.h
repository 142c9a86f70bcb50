#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "options/ResizerSettings.h"
#include "ui/preview/AOPreview.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;

namespace bv {

class TInputListPanel;
class TPageFrame;
class TPreviewBox;
class TSourceBrowser;

// The Batch Rename page: the source browser on the left, the Input List above the rename
// settings on the right. "Rename" checks the list and the pattern, asks for confirmation and
// renames every file of the list in place in the progress dialog; the list is cleared
// afterwards. The last run can be undone from the Input List's context menu or the File menu.
class TFBRename : public QWidget {
  Q_OBJECT

 public:
  explicit TFBRename(QWidget* parent = nullptr);
  ~TFBRename() override;

  // Puts RenameFormatString2, ContinueSN, CaseNo2 (when in range) and MainPreviewEnabled into
  // the controls.
  void RestorePageSettings(const TResizerSettings& s);
  // Gathers RenameFormatString2, ContinueSN and CaseNo2 from the controls.
  void CollectPageSettings(TResizerSettings& s) const;

  TSourceBrowser* browser() const { return browser_; }
  TInputListPanel* inputList() const { return panel_; }
  QSplitter* splitter() const { return splitter_; }
  std::array<QString, 3> fileInfoTexts() const;

  // Where the last run's undo log is kept (in the settings folder); empty: no undo.
  void setUndoLogPath(const QString& path);
  QString undoLogPath() const { return undoLogPath_; }
  // True when there is a run to undo and no run is going on.
  bool CanUndo() const;
  // What the image viewer keeps between openings (the main window's, shared by both pages).
  void setPreviewMemory(PreviewMemory* memory) { previewMemory_ = memory; }

 public slots:
  void BntStartClick();
  void BntAddClick();
  void BntAddAllClick();
  void BntRenameClick();
  void ChkPreviewClick();
  void TreeViewClick();
  void ShellListClick();
  void LoadPreviewThumbnail(const QString& path, int slot);
  // The other page's "Preview" box changed: this one follows, without telling it back.
  void setPreviewChecked(bool on);
  // "Undo Last Rename": gives the files of the last run their old names back.
  void UndoLastRename();

 signals:
  // The "Preview" box changed; the other page mirrors it and the setting is stored.
  void previewEnabledChanged(bool enabled);
  // A run or an undo has ended and its window closed.
  void runFinished();
  // A sort was applied with this index of "Sort Files By:" (stored as SortNo).
  void sortApplied(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  QWidget* settingsPanel();
  void NameEditChange();
  void OnCountRefreshed(int fileCount, int folderCount);
  void AfterRun();
  // "View Image" of the source browser: the viewer on the browser's files from `index`.
  void OpenViewImage(int index);

  QSplitter* splitter_ = nullptr;
  TPageFrame* frame_ = nullptr;
  bool laidOut_ = false;
  TSourceBrowser* browser_ = nullptr;
  TInputListPanel* panel_ = nullptr;
  QAction* undoAction_ = nullptr;
  QString undoLogPath_;
  bool running_ = false;
  PreviewMemory* previewMemory_ = nullptr;
  PreviewMemory ownMemory_;

  QComboBox* nameEdit_ = nullptr;
  QSpinBox* startFromNO_ = nullptr;
  QPushButton* bntRename_ = nullptr;
  QComboBox* caseList_ = nullptr;
  QCheckBox* continueSN_ = nullptr;
  QLabel* tips_ = nullptr;
  QCheckBox* chkPreview_ = nullptr;
  TPreviewBox* preview_ = nullptr;
  QPushButton* bntStart_ = nullptr;
  QPushButton* bntClose_ = nullptr;
};

inline constexpr const char* kNothingToUndoMessage = "There is no rename to undo.";

}  // namespace bv
