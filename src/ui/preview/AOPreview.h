#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <vector>

#include "engine/ConvertFile.h"
#include "inputlist/InputList.h"
#include "options/ResizerSettings.h"
#include "ui/preview/PreviewWork.h"

class QPushButton;

namespace bv {

class ZoomImageView;
class StatusTextLabel;

// How one mode of the preview window was last left: whether it opens at 100 %, whether the
// user's last zoom choice was 100 %, and the scroll offsets it had at 100 %.
struct PreviewViewMemory {
  bool openAt100 = false;
  bool chose100 = false;
  QPoint scroll100;
};

// What the preview window keeps from one opening to the next; the main window owns it for the
// program's lifetime (it is never stored).
struct PreviewMemory {
  // The Input List node last previewed, as its index in tree order (folders counted).
  int position = 0;
  PreviewViewMemory conversion;
  PreviewViewMemory viewImage;
};

// The full-screen preview window in one of two modes.
//
// Conversion Preview: shows what the conversion with the given page settings makes of the files
// of an Input List, one at a time ("Preivous" and "Next" step over folders), with the source's
// and the result's sizes in the status text. The conversion runs on a worker thread behind
// "Processing ..."; steps asked for meanwhile move the position at once and the file reached
// last is converted next.
//
// View Image: shows the image files of a source browser list one at a time, with "Add to Input
// List".
//
// Zoom keys and buttons as the image view has them; Page Up and Page Down are "Preivous" and
// "Next"; Esc and "Close" close the window, which keeps its zoom state in PreviewMemory.
class TAOPreview : public QDialog {
  Q_OBJECT

 public:
  // Conversion Preview over `list`, starting after memory.position. The list must not change
  // while the window is open (it is modal).
  TAOPreview(const TInputList& list, const TResizerSettings& settings, PreviewMemory& memory,
             QWidget* parent = nullptr);
  // View Image over the paths of a source browser list (folders first, then files), starting at
  // `index`.
  TAOPreview(const QStringList& items, int index, PreviewMemory& memory, QWidget* parent = nullptr);
  ~TAOPreview() override;

  // The opening position for a Conversion Preview: the selected node's index in tree order (or
  // 0), kept within the list and lowered by one, so that the first step lands on that node.
  static int StartPosition(const TInputList& list, const TInputNode* selected);

  bool isViewImageMode() const { return viewMode_; }
  int itemIndex() const { return index_; }
  ZoomImageView* view() const { return view_; }
  QString statusText() const;
  // True while an image is being converted or loaded.
  bool isWorking() const;

 public slots:
  void BntNextClick();
  void BntPreviousClick();
  void Bnt100Click();
  void BntFitClick();

 signals:
  // Conversion Preview moved to this node: the page selects, focuses and scrolls to it.
  void nodeShown(const bv::TInputNode* node);
  // View Image moved to this item of the source browser list.
  void itemShown(int index);
  // "Add to Input List": the page adds the source browser's selection (its "Add =>").
  void addToInputListRequested();
  // An image (or nothing, when it could not be read) is on show with its status text.
  void imageShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  TAOPreview(PreviewMemory& memory, bool viewMode, QWidget* parent);
  void BuildWindow();
  void ShowFirst();
  void Step(bool forward);
  void Request(const QString& path);
  void Show(const PreviewOutcome& outcome);
  PreviewViewMemory& ModeMemory();
  void RememberView();
  void UpdateCaption();

  PreviewMemory& memory_;
  const bool viewMode_;
  // Conversion Preview: the Input List's nodes in tree order and the settings of the run.
  std::vector<const TInputNode*> nodes_;
  ConvertSettings settings_;
  int outputFormat_ = 0;
  // View Image: the list's paths, the current item, its leading non-file items and its files.
  QStringList items_;
  int index_ = -1;
  int leadingFolders_ = 0;
  int fileCount_ = 0;

  // Converts or loads the file on show; the file asked for last wins.
  LatestWork<PreviewOutcome> work_;
  bool firstShown_ = false;
  bool started_ = false;
  bool applying_ = false;

  ZoomImageView* view_ = nullptr;
  StatusTextLabel* status_ = nullptr;
  QPushButton* bntPrevious_ = nullptr;
  QPushButton* bntNext_ = nullptr;
  QPushButton* bntAdd_ = nullptr;
  QPushButton* bnt100_ = nullptr;
  QPushButton* bntFit_ = nullptr;
  QPushButton* bntClose_ = nullptr;
};

}  // namespace bv
