#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "inputlist/RenameRun.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace bv {

class TRunRowsModel;

// "Image Rename": the modal window in which a rename run (or the undoing of one) takes place.
// Shortly after it is shown it starts the work on a thread of its own; rows come back through a
// queue that a timer empties in batches, so the window stays responsive with thousands of
// files. It lists one row per file, counts the renamed, failed and skipped files, shows the
// percentage in the application title and lets the user cancel. After a normal end it waits
// for "Done"; after a cancel it closes by itself.
class TRenameDialog : public QDialog, public IRenameObserver {
  Q_OBJECT

 public:
  // `fileCount` is the gauge's maximum. `caption` names the window.
  explicit TRenameDialog(int fileCount, QWidget* parent = nullptr,
                         const QString& caption = QStringLiteral("Image Rename"));
  ~TRenameDialog() override;

  // The work: `run` is called once on the dialog's thread with this window as its observer;
  // `cancel` asks it to stop before the next file (any thread).
  void SetJob(std::function<void()> run, std::function<void()> cancel);

  bool running() const { return running_; }
  // The run ended by itself: the button reads "Done".
  bool finished() const { return finished_; }
  bool cancelled() const { return cancelled_; }
  const RenameCounts& counts() const { return counts_; }
  TRunRowsModel* rows() const { return rows_; }

  // Called on the run's thread.
  void RowFinished(const RenameRow& row) override;

 public slots:
  // "Cancel" while the run goes on (the window closes once it has stopped), "Done" after it.
  void BntCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Timer1Timer();
  void FlushRows();
  void RunEnded();

  std::function<void()> run_;
  std::function<void()> cancel_;
  std::thread worker_;
  std::atomic<bool> ended_{false};
  std::mutex queueMutex_;
  std::vector<RenameRow> queue_;

  int maximum_ = 0;
  RenameCounts counts_;
  bool armed_ = false;  // the start timer's guard: one showing runs once
  bool running_ = false;
  bool finished_ = false;
  bool cancelled_ = false;

  TRunRowsModel* rows_ = nullptr;
  QTableView* listView_ = nullptr;
  QProgressBar* pBar_ = nullptr;
  QLabel* labelFiles_ = nullptr;
  QLabel* labelTotalRenamed_ = nullptr;
  QLabel* labelTotalFailed_ = nullptr;
  QLabel* labelTotalSkipped_ = nullptr;
  QPushButton* bntCancel_ = nullptr;
  QTimer* flushTimer_ = nullptr;
};

// The columns of the rename progress list.
QStringList RenameRowsHeaders();

}  // namespace bv
