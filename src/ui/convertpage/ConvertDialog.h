#pragma once

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/BatchRun.h"
#include "engine/RunStatistics.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace bv {

class TConvertRowsModel;
class TSleepInhibitor;

// "Image Conversion": the modal window in which a batch conversion runs. It starts the run
// shortly after it is shown, lists one row per file with its outcome and sizes, keeps the totals,
// the elapsed and remaining time and the title percentage, and lets the user cancel. After a
// normal end it waits for "Done".
//
// The run goes on BatchRun's own threads; rows reach this window through a queue that a timer
// empties in batches, and the overwrite question and the error box are answered here while the
// run waits.
class TConvertDialog : public QDialog {
  Q_OBJECT

 public:
  // `list` must not change while the window is open. A null converter converts for real.
  TConvertDialog(const TInputList& list, const RunConfig& config, QWidget* parent = nullptr,
                 FileConverter converter = {});
  ~TConvertDialog() override;

  bool running() const { return running_; }
  // The run ended by itself: the button reads "Done".
  bool finished() const { return finished_; }
  bool cancelled() const { return cancelled_; }
  const RunStatistics& statistics() const { return stats_; }
  TConvertRowsModel* rows() const { return rows_; }

 public slots:
  // "Cancel" while the run goes on (the window closes when it has stopped), "Done" after it.
  void BntCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  class Observer;
  struct Event {
    bool finished = false;
    int number = 0;
    QString input, output;
    FileResult result;
  };

  void Timer1Timer();
  void ClockTimerTimer();
  // Moves the queued rows into the list; ends the run's bookkeeping when it has stopped.
  void FlushRows();
  void RunEnded();
  void Push(Event event);
  OverwriteAnswer AskOverwrite(const QString& question);
  void ShowError(const QString& message);
  void SetTitlePercent();

  const TInputList& list_;
  RunConfig config_;
  FileConverter converter_;
  std::unique_ptr<Observer> observer_;
  std::unique_ptr<BatchRun> run_;
  std::unique_ptr<TSleepInhibitor> awake_;

  std::mutex queueMutex_;
  std::vector<Event> queue_;

  RunStatistics stats_;
  // Sizes are grouped as the user's locale groups digits ("1,131KB", "1.131KB"); only the
  // decimal separator of the program is fixed.
  const QLocale sizes_ = QLocale::system();
  QElapsedTimer elapsed_;
  bool armed_ = false;  // the start timer's guard: one showing runs once
  bool running_ = false;
  bool finished_ = false;
  bool cancelled_ = false;

  TConvertRowsModel* rows_ = nullptr;
  QTableView* listView_ = nullptr;
  QProgressBar* pBar_ = nullptr;
  QLabel* labelFiles_ = nullptr;
  QLabel* labelTime_ = nullptr;
  QLabel* labelLeft_ = nullptr;
  QLabel* timeLeft_ = nullptr;
  QLabel* labelTotalOSize_ = nullptr;
  QLabel* labelTotalNSize_ = nullptr;
  QLabel* labelSavePer_ = nullptr;
  QLabel* labelSaveKB_ = nullptr;
  QPushButton* bntCancel_ = nullptr;
  QTimer* clockTimer_ = nullptr;
  QTimer* flushTimer_ = nullptr;
};

}  // namespace bv
