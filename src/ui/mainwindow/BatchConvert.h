#pragma once

#include <QMainWindow>
#include <memory>

#include "app/SettingsStore.h"
#include "options/ProgramSettings.h"
#include "options/ResizerSettings.h"

class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;

#include "ui/preview/AOPreview.h"

namespace bv {

class TFBConvert;
class TFBRename;

// The main window: the "Batch Convert" and "Batch Rename" pages in one tab control, the menus,
// the skins and the status bar. It loads the settings file when it is made, builds the Batch
// Convert page on its first activation and the Batch Rename page on the first visit of its tab,
// and saves everything when it closes.
class TBatchConvert : public QMainWindow {
  Q_OBJECT

 public:
  explicit TBatchConvert(const SettingsFolders& folders, QWidget* parent = nullptr);
  ~TBatchConvert() override;

  // Shows the window at its restored bounds, maximized when it was closed so.
  void ShowRestored();

  TFBConvert* convertPage() const { return convertPage_; }
  TFBRename* renamePage() const { return renamePage_; }
  QTabWidget* pages() const { return pages_; }
  bool pagesReady() const { return pagesReady_; }
  TProgramSettings& programSettings() { return program_; }
  // The live page settings; null until the Batch Convert page is built.
  TResizerSettings* pageSettings() const { return live_.get(); }
  // The skin whose menu entry is ticked.
  int skinNo() const;

 public slots:
  void SelectSkin(int skinNo);
  // A second start asked this window to come forward (ignored until the pages are ready).
  void ActivationMessage();
  // Builds the Batch Convert page on the first tick; later ticks do nothing.
  void LoadingTimerTimer();
  void ShowAbout();
  void ShowHelp();
  // "Undo Last Rename" of the File menu: on the Batch Rename page, built when needed.
  void UndoLastRename();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildStatusBar();
  void PageControlChange(int index);
  void StepGauge(QProgressBar* gauge, std::initializer_list<int> values, bool wait);
  QProgressBar* MakeGauge(QWidget* tab, const char* name);
  void CollectPageSettings();
  void ConnectPreviewMirrors();

  SettingsFolders folders_;
  TProgramSettings program_;
  std::unique_ptr<TResizerSettings> live_;
  // What the preview windows remember from one opening to the next; never stored.
  PreviewMemory previewMemory_;
  bool pagesReady_ = false;
  bool loadingDone_ = false;
  bool openMaximized_ = false;

  QTabWidget* pages_ = nullptr;
  QWidget* convertTab_ = nullptr;
  QWidget* renameTab_ = nullptr;
  TFBConvert* convertPage_ = nullptr;
  TFBRename* renamePage_ = nullptr;
  QProgressBar* tabSheetLoading_ = nullptr;
  QProgressBar* tabSheetLoading2_ = nullptr;
  QTimer* loadingTimer_ = nullptr;
  QList<QAction*> skinActions_;
  QAction* undoRenameAction_ = nullptr;
  QLabel* webPanel_ = nullptr;
};

}  // namespace bv
