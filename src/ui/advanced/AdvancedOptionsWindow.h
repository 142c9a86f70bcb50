#pragma once

#include <QDialog>
#include <QFont>
#include <QTimer>
#include <functional>
#include <memory>

#include "imaging/Image.h"
#include "options/OptionsInfo.h"
#include "ui/preview/FullPreview.h"

class QMenu;

namespace bv {

struct AdvancedControls;
class TStampedTextSample;

// What the dialog needs from the Batch Convert page. Every member may be left empty: the dialog
// then behaves as with an empty Input List, and the two preview buttons stay disabled until their
// window is given.
struct AdvancedOptionsHost {
  // Whether the Input List holds any file.
  std::function<bool()> inputListHasFiles;
  // The absolute index of the node selected in the Input List (below 0 or empty: none), and the
  // number of nodes.
  std::function<int()> selectedNodeIndex;
  std::function<int()> nodeCount;
  // The file selected in the Input List (empty when none, or a folder is selected), and the path
  // its output would get (may be empty).
  std::function<QString()> selectedFilePath;
  std::function<QString(const QString& source)> outputPathFor;
  // Opens the conversion preview modally at this node index (0 .. count - 1), making the output
  // format dialog first when it does not exist yet; the live record holds the dialog's values
  // while the preview is open and gets its own back afterwards.
  std::function<void(int startIndex)> openConversionPreview;
  // Opens the adjustments preview modally with the thirteen adjustment values of the dialog's
  // controls (TFullPreview::Execute); the values it answers go back into the controls.
  std::function<AdjustmentValues(const AdjustmentValues& values)> openAdjustmentsPreview;
};

// The dialog's choosers (its message boxes are the program's, MessageBoxes()). Dialogs by
// default; tests put their own in place.
struct AdvancedOptionsPrompts {
  // File names for saving and loading an options file, and a watermark image; empty: cancelled.
  std::function<QString(QWidget* parent, const QString& folder)> saveOptionsPath;
  std::function<QString(QWidget* parent, const QString& folder)> openOptionsPath;
  std::function<QString(QWidget* parent, const QString& current)> watermarkPath;
  // The font chooser, starting at `font`; true with the chosen font on OK.
  std::function<bool(QWidget* parent, QFont& font)> chooseFont;
};

// "Advanced Options": the ten pages that edit the advanced options record of the Batch Convert
// page. The page creates it once and keeps it. Every showing loads the controls from the live
// record; only "OK" and "Save Options to File" write them back (and, for the time the conversion
// preview is open, its button, which restores the record afterwards).
class TAdvancedOptionsWindow : public QDialog {
  Q_OBJECT

 public:
  TAdvancedOptionsWindow(TOptionsInfo& live, QWidget* parent = nullptr);
  ~TAdvancedOptionsWindow() override;

  void SetHost(AdvancedOptionsHost host);
  AdvancedOptionsPrompts& Prompts() { return prompts_; }
  // The folder "QuillfenLogo.png" is taken from when "Add Watermark" is checked without a file
  // (the program's folder unless set).
  void SetProgramFolder(const QString& folder) { programFolder_ = folder; }

  // The active page, stored as AdvancedPageNo; setting an index that is no page changes nothing.
  int AdvancedPageNo() const;
  void SetAdvancedPageNo(int page);

  // Sets every control from a record (a missing watermark file shows as none, the watermark
  // switched off) and redraws the previews.
  void LoadControls(const TOptionsInfo& record);
  // The controls' values written over a copy of `base` (the properties without a control keep
  // their value).
  TOptionsInfo ControlValues(const TOptionsInfo& base) const;
  // Checks the controls; on success writes them into the live record. On failure shows the first
  // failing check's message with its page in front and returns false.
  bool CheckAndCommit();

  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Connect();
  void UpdateVisibility();
  void ExpandedTextChanged();

  void BntOKClick();
  void BntResetAllClick();
  void BntSaveOptionsClick();
  void BntLoadOptionsClick();
  void BntConversionPreviewClick();
  void BntDesignPreviewClick();
  void BntAdjustmentsResetClick();
  void BntBorderResetClick();
  void BntFontClick();
  void BntInsertVariableClick();
  void BntBrowseWatermarkClick();
  void ChkWatermarkClick(bool checked);
  void PresetSizeChosen(int list, int index);

  void RebuildTextPreview();
  void PlaceTextPreview();
  void RebuildWatermarkPreview();
  void PlaceWatermarkPreview();
  void RedrawBorderPreview();
  void ScheduleStampedText();
  void RequestStampedText();
  void ShowStampedText(const QString& text, bool ok);
  void UpdateFontLabel();
  void UpdatePreviewButtons();

  TOptionsInfo& live_;
  std::unique_ptr<AdvancedControls> c_;
  AdvancedOptionsHost host_;
  AdvancedOptionsPrompts prompts_;
  QString programFolder_;
  QString optionsFolder_;
  QMenu* variableMenu_ = nullptr;
  TStampedTextSample* stamped_ = nullptr;
  QTimer stampedTimer_;
  QString stampedFile_;

  bool loading_ = false;
  int previewStart_ = 0;  // the node index the conversion preview starts at
  Image borderSample_;
  // The watermark file last read for the preview, and when it was read.
  QString watermarkPath_;
  qint64 watermarkSize_ = -1;
  qint64 watermarkTime_ = 0;
  Image watermark_;
};

}  // namespace bv
