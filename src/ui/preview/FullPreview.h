#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <array>
#include <atomic>
#include <memory>

#include "imaging/ColorAdjust.h"
#include "imaging/Image.h"
#include "inputlist/InputList.h"
#include "options/OptionsInfo.h"
#include "ui/preview/PreviewWork.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace bv {

class ZoomImageView;
class AdjustmentRow;

// The thirteen values the adjustments preview edits: ten slider values and three effect boxes.
// Gamma is held as its slider value, gamma x 100.
struct AdjustmentValues {
  int brightness = 0;
  int contrast = 0;
  int gammaSlider = 100;
  int hue = 0;
  int saturation = 0;
  int lightness = 0;
  int red = 0;
  int green = 0;
  int blue = 0;
  int sharpen = 0;
  bool gray = false;
  bool negative = false;
  bool sepia = false;

  bool operator==(const AdjustmentValues&) const = default;
  double gamma() const { return gammaSlider / 100.0; }
  // The conversion's parameters for these values, mapped as the run maps the options.
  ColorAdjustParams params() const;
  // The options' values (gamma slider := gamma x 100, rounded) and back (gamma := slider / 100).
  static AdjustmentValues From(const TOptionsInfo& options);
  void WriteTo(TOptionsInfo& options) const;
};

// Shown by the advanced options dialog instead of this window when the Input List is empty.
inline constexpr const char* kNothingToPreviewMessage =
    "The \"Input List\" is empty. There is no image to preview!";

// "Preview for Adjustments": tunes the colour adjustments against one picture of the Input List,
// before and after in two small boxes, and at full size with zoom and pan while "Hold Down to
// Preview" is held. Made once by its owner and shown again and again; it keeps its tree, its
// picture and its zoom between showings unless the Input List changed.
//
// The After box is adjusted on the thumbnail, never on the full image, 10 ms after the last
// change (changes made meanwhile are covered by that one run). The full-size result is made on a
// worker thread when the button is pressed and kept until a value changes or another picture is
// loaded; pictures are loaded on a worker thread too.
class TFullPreview : public QDialog {
  Q_OBJECT

 public:
  // `list` is the Batch Convert page's Input List; its tree is copied when it has changed (the
  // list's change flag, cleared here).
  explicit TFullPreview(TInputList& list, QWidget* parent = nullptr);
  ~TFullPreview() override;

  // Shows the window modally starting from `values` and answers the values it was closed with:
  // Esc, "Close" and the window's frame all keep the changes.
  AdjustmentValues Execute(const AdjustmentValues& values);
  // What Execute does before it shows the window: the full-size result is forgotten, the tree is
  // copied again when the Input List changed (loading its first picture), and the controls take
  // `values`.
  void PrepareShowing(const AdjustmentValues& values);

  AdjustmentValues values() const;
  void setValues(const AdjustmentValues& values);

  ZoomImageView* view() const { return view_; }
  QTreeWidget* tree() const { return tree_; }
  QString currentFile() const { return currentFile_; }
  const Image& beforeImage() const { return before_; }
  const Image& afterImage() const { return after_; }
  bool keep100() const { return keep100_; }
  // True while a picture is being loaded or the full-size result is being made.
  bool isWorking() const;

 public slots:
  void BntResetClick();
  void LinkFitClick();
  void Link100Click();
  void BntPreviewPressed();
  void BntPreviewReleased();

 signals:
  void imageLoaded(const QString& path);
  void afterBoxUpdated();
  // The full-size result was made (not taken from the cache).
  void fullSizeComputed();
  // The adjusted full-size picture is on show.
  void fullSizeShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void done(int result) override;

 private:
  struct Loaded {
    int number = 0;  // of the load that asked for it
    QString path;
    std::shared_ptr<const Image> image;
    std::shared_ptr<const ZoomPicture> picture;
    Image thumbnail;
  };

  void BuildWindow();
  QWidget* BuildTopBand();
  QWidget* BuildTreePanel();
  void RefreshTree();
  void ClearViews();
  void TreeCurrentChanged(QTreeWidgetItem* item);
  void LoadPreviewImage(const QString& path);
  void PictureLoaded(const Loaded& loaded);
  void ShowBox(QLabel* box, const Image& image);
  void SliderTimerTimer();
  void FullSizeFinished();
  void UpdateCaption();

  TInputList& list_;
  bool treeCopied_ = false;
  bool keep100_ = true;
  QString currentFile_;
  std::shared_ptr<const Image> original_;
  std::shared_ptr<const ZoomPicture> originalPicture_;
  Image before_;
  Image after_;
  int loadNumber_ = 0;  // counts loaded pictures; a full-size result is for one of them

  // The full-size result and the values it was made with.
  bool cacheValid_ = false;
  AdjustmentValues cachedValues_;
  std::shared_ptr<const ZoomPicture> cached_;
  bool holding_ = false;
  bool computing_ = false;
  AdjustmentValues computingValues_;
  int computingLoad_ = 0;
  std::shared_ptr<std::atomic<int>> progressValue_;
  QFutureWatcher<std::shared_ptr<const ZoomPicture>> fullSize_;

  LatestWork<Loaded> loader_;

  std::array<std::unique_ptr<AdjustmentRow>, 10> rows_;
  QCheckBox* chkGray_ = nullptr;
  QCheckBox* chkNegative_ = nullptr;
  QCheckBox* chkSepia_ = nullptr;
  QLabel* beforeBox_ = nullptr;
  QLabel* afterBox_ = nullptr;
  QPushButton* bntReset_ = nullptr;
  QPushButton* bntPreview_ = nullptr;
  QPushButton* bntClose_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  QTimer* sliderTimer_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  ZoomImageView* view_ = nullptr;
  QLabel* sizePanel_ = nullptr;
  QLabel* pathPanel_ = nullptr;
};

}  // namespace bv
