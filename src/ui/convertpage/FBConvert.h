#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

#include "engine/BatchRun.h"
#include "options/ProgramSettings.h"
#include "options/ResizerSettings.h"
#include "ui/preview/AOPreview.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;

namespace bv {

class TAdvancedOptionsWindow;
class TFullPreview;
class TInputListPanel;
class TPageFrame;
class TIOParameter;
class TPreviewBox;
class TSourceBrowser;

// The Batch Convert page: the source browser on the left, the Input List above the conversion
// settings on the right. "Convert" checks the list, the output folder and the pattern and runs
// the conversion in the progress dialog.
class TFBConvert : public QWidget {
  Q_OBJECT

 public:
  // `live` is the main window's page settings record (the dialogs edit its sub-records in place);
  // `program` receives the sort order chosen on the page.
  TFBConvert(TResizerSettings& live, TProgramSettings& program, QWidget* parent = nullptr);
  ~TFBConvert() override;

  // Puts the page settings into the controls (the values that are out of range or name missing
  // folders leave their controls as they are).
  void RestorePageSettings(const TResizerSettings& s);
  // Gathers the controls into the page settings record.
  void CollectPageSettings(TResizerSettings& s) const;

  TSourceBrowser* browser() const { return browser_; }
  TInputListPanel* inputList() const { return panel_; }
  QSplitter* splitter() const { return splitter_; }

  // The conversion each file of a run goes through; tests put a stand-in here.
  void setFileConverter(FileConverter converter) { converter_ = std::move(converter); }
  // The three file info labels as they stand.
  std::array<QString, 3> fileInfoTexts() const;
  // What the preview windows remember between openings; the main window owns it and hands it to
  // both pages (the page keeps its own until then).
  void setPreviewMemory(PreviewMemory* memory) { previewMemory_ = memory; }
  // The advanced options dialog, made on first need and kept.
  TAdvancedOptionsWindow* advancedOptions();
  // Opens the conversion preview at the file at or after this absolute node index.
  void OpenConversionPreview(int nodeIndex);
  // Opens View Image on an item of a source browser's list ("View Image", double click).
  void OpenViewImage(TSourceBrowser* browser, int index);

 public slots:
  void BntStartClick();
  void BntAddClick();
  void BntAddAllClick();
  void BntOpenClick();
  void BntSelectFolderClick();
  void BntRenameClick();
  void ChkPreviewClick();
  void TreeViewClick();
  void ShellListClick();
  // Shows a file in the preview box: slot 1 for the Input List, 2 for the source browser.
  void LoadPreviewThumbnail(const QString& path, int slot);
  // The other page's "Preview" box changed: this one follows, without telling it back.
  void setPreviewChecked(bool on);

 signals:
  // The "Preview" box changed; the other page mirrors it.
  void previewEnabledChanged(bool enabled);
  // A run has ended and its window closed.
  void runFinished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void bsSkinButton3Click();
  void ChkAdvancedOptionsClick();
  void BntAdvancedOptionsClick();
  int SelectedNodeIndex() const;
  PreviewMemory& Memory() { return previewMemory_ != nullptr ? *previewMemory_ : ownMemory_; }
  void ChkRenameClick();
  void NameEditChange();
  void Preview1Click();
  void OnCountRefreshed(int fileCount, int folderCount);
  QString SelectedNodePath() const;
  QWidget* settingsPanel();

  TResizerSettings& live_;
  TProgramSettings& program_;
  FileConverter converter_;

  QSplitter* splitter_ = nullptr;
  TPageFrame* frame_ = nullptr;
  bool laidOut_ = false;
  TSourceBrowser* browser_ = nullptr;
  TInputListPanel* panel_ = nullptr;
  QPointer<TIOParameter> ioParameter_;
  QPointer<TAdvancedOptionsWindow> advanced_;
  QPointer<TFullPreview> fullPreview_;
  PreviewMemory* previewMemory_ = nullptr;
  PreviewMemory ownMemory_;

  QComboBox* outputFormat_ = nullptr;
  QLineEdit* outputFolder_ = nullptr;
  QPushButton* bsSkinButton3_ = nullptr;
  QPushButton* bntSelectFolder_ = nullptr;
  QPushButton* bntOpen_ = nullptr;
  QCheckBox* chkFolderStructure_ = nullptr;
  QCheckBox* chkAdvancedOptions_ = nullptr;
  QPushButton* bntAdvancedOptions_ = nullptr;
  QCheckBox* chkRename_ = nullptr;
  QComboBox* nameEdit_ = nullptr;
  QSpinBox* startFromNO_ = nullptr;
  QPushButton* bntRename_ = nullptr;
  QLabel* caseLabel_ = nullptr;
  QComboBox* caseList_ = nullptr;
  QCheckBox* continueSN_ = nullptr;
  QCheckBox* chkKeepDataTime_ = nullptr;
  QCheckBox* bntAsk_ = nullptr;
  QPushButton* bntStart_ = nullptr;
  QPushButton* bntClose_ = nullptr;
  QCheckBox* chkPreview_ = nullptr;
  QToolButton* bntPreview_ = nullptr;
  TPreviewBox* preview_ = nullptr;
};

}  // namespace bv
