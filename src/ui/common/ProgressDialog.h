#pragma once

#include <QDialog>
#include <QMutex>
#include <atomic>
#include <functional>

#include "inputlist/InputListInterfaces.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace bv {

// The progress of work done on a worker thread, as the list operations report it. Thread-safe.
class BackgroundProgress : public IProgressSink {
 public:
  void Begin(const QString& label) override;
  void SetPercent(int percent) override { percent_ = percent; }
  bool Cancelled() override { return cancelled_; }
  void RequestCancel() { cancelled_ = true; }
  QString label() const;
  int percent() const { return percent_; }

 private:
  mutable QMutex mutex_;
  QString label_;
  std::atomic<int> percent_{0};
  std::atomic<bool> cancelled_{false};
};

// "Processing": the small always-on-top window of long Input List operations (adding folders,
// sorting) with a label, a percent gauge and "Cancel".
class TProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TProgressDialog(QWidget* parent = nullptr);

  // Runs `work` on a worker thread and returns when it has ended; meanwhile the window keeps
  // repainting, this window shows the label and percentage that the work reports (after a
  // moment, so that quick work does not flash it), and input to the program's other windows is
  // held back. Returns false when the user pressed "Cancel".
  bool Run(const QString& label, const std::function<void(IProgressSink&)>& work);

  // How long work runs before the window appears; tests set 0.
  void setShowDelay(int ms) { showDelayMs_ = ms; }
  // Test hook: "Cancel" as the user would press it.
  void RequestCancel();
  bool running() const { return progress_ != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* cancel_ = nullptr;
  BackgroundProgress* progress_ = nullptr;
  int showDelayMs_ = 400;
};

}  // namespace bv
