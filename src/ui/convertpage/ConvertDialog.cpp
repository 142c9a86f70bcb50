/*
 * Runs a batch conversion in a modal window and mirrors its progress on the UI thread. The
 * constructor builds the table, progress bar and totals, and the first showing schedules
 * Timer1Timer, which creates the BatchRun with the Observer. The run's driver thread pushes row
 * events into queue_ under queueMutex_; FlushRows, on a 100 ms timer, swaps them out, appends or
 * updates rows, refreshes the totals and calls RunEnded once the run has stopped. Overwrite
 * questions and error boxes go through the Observer, which blocks the driver until the UI thread
 * answers; the destructor aborts the Observer before cancelling and joining the run.
 */
#include "ui/convertpage/ConvertDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <condition_variable>
#include <utility>

#include "inputlist/InputListWalk.h"
#include "ui/common/AppIdentity.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/SleepInhibitor.h"
#include "ui/common/WindowServices.h"
#include "ui/convertpage/ConvertRowsModel.h"

namespace bv {

namespace {

// A value label the user can select and copy, given an object name so it can be looked up.
QLabel* Value(const QString& text, QWidget* parent, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

// The run's side of the window, called on the run's driver thread. Rows are queued; the two
// questions are put to the UI thread and the driver waits for the answer (or for the window to
// go away, which answers Cancel).
class TConvertDialog::Observer : public IRunObserver {
 public:
  explicit Observer(TConvertDialog* dialog) : dialog_(dialog) {}

  void RowStarted(int number, const QString& input, const QString& output) override {
    Event e;
    e.number = number;
    e.input = input;
    e.output = output;
    dialog_->Push(std::move(e));
  }
  void RowFinished(const FileResult& result) override {
    Event e;
    e.finished = true;
    e.number = result.number;
    e.result = result;
    dialog_->Push(std::move(e));
  }
  // Starts as Cancel, so when CallOnUi returns without running the call (aborted window) the
  // driver is told to cancel.
  OverwriteAnswer AskOverwrite(const QString&, const QString& question) override {
    OverwriteAnswer answer = OverwriteAnswer::Cancel;
    CallOnUi([&] { answer = dialog_->AskOverwrite(question); });
    return answer;
  }
  void ShowError(const QString& message) override {
    CallOnUi([&] { dialog_->ShowError(message); });
  }

  // The window is going away: nothing more is asked, a pending question counts as answered.
  void Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
    answered_.notify_all();
  }

 private:
  void CallOnUi(const std::function<void()>& f) {
    std::unique_lock<std::mutex> lock(mutex_);
    // After an abort nothing is posted, so `f` never runs and the caller's default answer stands.
    if (aborted_) return;
    bool done = false;
    // Runs in the window's event loop; the driver's stack stays put until `done` or an abort,
    // and an abort only comes from the window's destructor, after which the call never runs.
    QMetaObject::invokeMethod(
        dialog_,
        [this, &f, &done] {
          f();
          // The mutex is taken only after `f` returns, so the message box in `f` runs without
          // holding it.
          std::lock_guard<std::mutex> g(mutex_);
          done = true;
          answered_.notify_all();
        },
        Qt::QueuedConnection);
    // The wait releases mutex_ while blocked, so both the posted call and Abort can lock it to
    // wake the driver.
    answered_.wait(lock, [&] { return done || aborted_; });
  }

  TConvertDialog* dialog_;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool aborted_ = false;
};

// stats_ starts with the number of file nodes in the list, so the progress range and the "n files"
// text are known before the run begins.
TConvertDialog::TConvertDialog(const TInputList& list, const RunConfig& config, QWidget* parent,
                               FileConverter converter)
    : QDialog(parent),
      list_(list),
      config_(config),
      converter_(std::move(converter)),
      observer_(std::make_unique<Observer>(this)),
      stats_(CountFileNodes(list.topLevel())) {
  setObjectName(QStringLiteral("TConvertDialog"));
  setWindowTitle(QStringLiteral("Image Conversion"));
  setModal(true);

  auto* heading = new QLabel(QStringLiteral("Processing List:"), this);
  rows_ = new TConvertRowsModel(this);
  listView_ = new QTableView(this);
  listView_->setObjectName(QStringLiteral("ListView"));
  // The two paths share the width left by the others, which fit their headers and sizes like
  // "-99,999KB"; no column is ever measured from its rows.
  const QFontMetrics fm = listView_->horizontalHeader()->fontMetrics();
  const int sample = fm.horizontalAdvance(QStringLiteral("-99,999KB")) + 16;
  // Each column's width is the larger of its header plus 24 and a cell sample: a five-digit number
  // for column 0, the UnknownFormat outcome text for column 3, the size sample for the rest.
  ConfigureRunTable(listView_, rows_, [&](int c) {
    if (c == 1 || c == 2) return 0;
    const int header = fm.horizontalAdvance(TConvertRowsModel::Headers().at(c)) + 24;
    const int cells = c == 0   ? fm.horizontalAdvance(QStringLiteral("99999")) + 16
                      : c == 3 ? fm.horizontalAdvance(OutcomeText(Outcome::UnknownFormat)) + 16
                               : sample;
    return std::max(header, cells);
  });
  const int em = fontMetrics().averageCharWidth();
  heading->setBuddy(listView_);

  pBar_ = new QProgressBar(this);
  pBar_->setObjectName(QStringLiteral("PBar"));
  // At least 1, so an empty list still gives the bar a usable range.
  pBar_->setRange(0, std::max(1, stats_.expected()));
  pBar_->setValue(0);
  pBar_->setTextVisible(true);

  labelFiles_ = Value(QStringLiteral("0 files"), this, "LabelFiles");
  labelTime_ = Value(QStringLiteral("00:00:00"), this, "LabelTime");
  labelLeft_ = new QLabel(QStringLiteral("Time Left:"), this);
  labelLeft_->setObjectName(QStringLiteral("LabelLeft"));
  timeLeft_ = Value(QStringLiteral("00:00:00"), this, "TimeLeft");
  // The time-left pair stays hidden until ClockTimerTimer first gets an estimate.
  labelLeft_->hide();
  timeLeft_->hide();
  labelTotalOSize_ = Value(QStringLiteral("0 KB"), this, "LabelTotalOSize");
  labelTotalNSize_ = Value(QStringLiteral("0 KB"), this, "LabelTotalNSize");
  labelSavePer_ = Value(QStringLiteral("0"), this, "LabelSavePer");
  labelSaveKB_ = Value(QStringLiteral("0"), this, "LabelSaveKB");
  bntCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  bntCancel_->setObjectName(QStringLiteral("BntCancel"));
  bntCancel_->setDefault(true);
  bntCancel_->setMinimumWidth(em * 14);
  connect(bntCancel_, &QPushButton::clicked, this, &TConvertDialog::BntCancelClick);

  auto* times = new QHBoxLayout;
  times->addWidget(labelFiles_);
  times->addStretch();
  times->addWidget(new QLabel(QStringLiteral("Time Elapsed:"), this));
  times->addWidget(labelTime_);
  times->addSpacing(em * 3);
  times->addWidget(labelLeft_);
  times->addWidget(timeLeft_);

  auto* totals = new QHBoxLayout;
  auto pair = [&](const QString& caption, QLabel* value, const QString& unit = {}) {
    totals->addWidget(new QLabel(caption, this));
    totals->addWidget(value);
    if (!unit.isEmpty()) totals->addWidget(new QLabel(unit, this));
    totals->addSpacing(em * 3);
  };
  pair(QStringLiteral("Old Size:"), labelTotalOSize_);
  pair(QStringLiteral("New Size:"), labelTotalNSize_);
  pair(QStringLiteral("Ratio (%):"), labelSavePer_, QStringLiteral("%"));
  pair(QStringLiteral("Save (KB):"), labelSaveKB_, QStringLiteral("KB"));
  totals->addStretch();
  totals->addWidget(bntCancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(listView_, 1);
  layout->addWidget(pBar_);
  layout->addLayout(times);
  layout->addLayout(totals);

  clockTimer_ = new QTimer(this);
  clockTimer_->setInterval(1000);
  connect(clockTimer_, &QTimer::timeout, this, &TConvertDialog::ClockTimerTimer);
  flushTimer_ = new QTimer(this);
  flushTimer_->setInterval(100);
  connect(flushTimer_, &QTimer::timeout, this, &TConvertDialog::FlushRows);

  SetClientSize(this, 797, 540);
}

// Abort comes first: the destructor runs on the UI thread, so a driver waiting in CallOnUi would
// never be answered and the join in reset would not return.
TConvertDialog::~TConvertDialog() {
  observer_->Abort();
  if (run_) {
    run_->Cancel();
    run_.reset();  // joins the driver
  }
}

void TConvertDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // armed_ keeps a second showing from starting another run; the run starts from the event loop 50
  // ms after the first showing.
  if (armed_) return;
  armed_ = true;
  CentreOnMainMonitor(this);
  bntCancel_->setFocus();
  QTimer::singleShot(50, this, &TConvertDialog::Timer1Timer);
}

void TConvertDialog::Timer1Timer() {
  // A second call does nothing while a run is going or after one has finished; the statistics
  // restart but keep the expected count.
  if (running_ || finished_) return;
  running_ = true;
  cancelled_ = false;
  stats_ = RunStatistics(stats_.expected());
  elapsed_.start();
  clockTimer_->start();
  awake_ = std::make_unique<TSleepInhibitor>(QStringLiteral("Converting images"));
  run_ = std::make_unique<BatchRun>(config_, *observer_, converter_);
  run_->Start(list_.topLevel());
  flushTimer_->start();
}

// Called on the driver thread; it only queues, and all widget work waits for FlushRows on the UI
// thread.
void TConvertDialog::Push(Event event) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(std::move(event));
}

// The swap keeps the driver blocked only for the exchange, not for the model updates.
void TConvertDialog::FlushRows() {
  std::vector<Event> events;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    events.swap(queue_);
  }
  std::vector<RowCells> appended;
  int firstAppended = rows_->rowCount();
  int lastStarted = 0;
  bool anyFinished = false;
  // Why a file failed or was skipped, shown as the row's tooltip once the row exists.
  std::vector<std::pair<int, QString>> tips;
  auto flushAppended = [&] {
    rows_->Append(std::move(appended));
    appended.clear();
    firstAppended = rows_->rowCount();
  };
  for (Event& e : events) {
    if (!e.finished) {
      RowCells cells;
      cells.number = QString::number(e.number);
      cells.input = e.input;
      cells.output = e.output;
      cells.information = OutcomeText(Outcome::Processing);
      appended.push_back(std::move(cells));
      lastStarted = e.number;
      continue;
    }
    const RowCells cells = MakeRowCells(e.result, sizes_);
    // Numbers are 1-based and rows are appended in number order, so row = number - 1. Example: 3
    // rows shown, a batch starts and finishes file 4: firstAppended is 3, row 3 is index 0 of
    // `appended`, and its pending cells are replaced before the append.
    const int row = e.number - 1;
    if (row >= firstAppended && std::size_t(row - firstAppended) < appended.size())
      appended[std::size_t(row - firstAppended)] = cells;
    else
      rows_->Update(row, cells);
    if (!e.result.message.isEmpty()) tips.emplace_back(row, e.result.message);
    stats_.Add(e.result);
    anyFinished = true;
  }
  flushAppended();
  // Tips are set after the append, because a row started and finished in the same batch exists
  // only then.
  for (const auto& [row, tip] : tips) rows_->SetRowTip(row, tip);
  if (lastStarted > 0)
    labelFiles_->setText(RunStatistics::FilesText(lastStarted, stats_.expected()));
  if (anyFinished) {
    pBar_->setValue(std::min(stats_.finished(), pBar_->maximum()));
    SetTitlePercent();
    labelTotalOSize_->setText(stats_.totalOldText(sizes_));
    labelTotalNSize_->setText(stats_.totalNewText(sizes_));
    labelSaveKB_->setText(stats_.saveText(sizes_));
    labelSavePer_->setText(stats_.ratioText());
  }
  if (!events.empty()) listView_->scrollToBottom();

  // WaitFor(0) polls without blocking; RunEnded clears running_ before its own FlushRows, so that
  // call does not come back here.
  if (running_ && run_ && run_->WaitFor(std::chrono::milliseconds(0))) RunEnded();
}

void TConvertDialog::SetTitlePercent() {
  if (QWidget* main = MainWindowWidget())
    main->setWindowTitle(QString::number(stats_.percent()) + QStringLiteral("% ") + kAppCaption);
}

// Wait() makes sure the driver will push nothing more, so the FlushRows below picks up the last
// events.
void TConvertDialog::RunEnded() {
  running_ = false;
  run_->Wait();
  flushTimer_->stop();
  FlushRows();
  clockTimer_->stop();
  timeLeft_->setText(QStringLiteral("00:00:00"));
  awake_.reset();
  // A cancel from the button, from the overwrite question or from the run itself closes the window
  // as Rejected instead of offering "Done".
  if (cancelled_ || run_->Cancelled()) {
    cancelled_ = true;
    done(QDialog::Rejected);
    return;
  }
  finished_ = true;
  bntCancel_->setText(QStringLiteral("Done"));
  bntCancel_->setEnabled(true);
  bntCancel_->setFocus();
}

void TConvertDialog::ClockTimerTimer() {
  const qint64 ms = elapsed_.elapsed();
  labelTime_->setText(FormatClock(ms / 1000));
  // RemainingMs gives no value until it can estimate; until then the time-left pair stays hidden.
  if (const auto left = RemainingMs(ms, stats_.finished(), stats_.expected())) {
    timeLeft_->setText(FormatClock(*left / 1000));
    labelLeft_->show();
    timeLeft_->show();
  }
}

void TConvertDialog::BntCancelClick() {
  clockTimer_->stop();
  if (running_) {
    // The files being converted finish; the window closes once the run has stopped.
    cancelled_ = true;
    bntCancel_->setEnabled(false);
    if (run_) run_->Cancel();
    return;
  }
  // Outside a run, "Done" accepts; any other state rejects.
  done(finished_ ? QDialog::Accepted : QDialog::Rejected);
}

void TConvertDialog::reject() {
  // Esc and the window's close button are "Cancel" while the run goes on.
  if (running_) {
    BntCancelClick();
    return;
  }
  QDialog::reject();
}

void TConvertDialog::closeEvent(QCloseEvent* event) {
  if (running_) {
    BntCancelClick();
    // While running, closing only starts the cancel; the window closes from RunEnded once the run
    // has stopped.
    event->ignore();
    return;
  }
  clockTimer_->stop();
  QDialog::closeEvent(event);
}

OverwriteAnswer TConvertDialog::AskOverwrite(const QString& question) {
  FlushRows();  // the file's "Processing" row is in view when the question comes
  switch (MessageBoxes().Confirm(this, question,
                                 {BoxButton::Yes, BoxButton::No, BoxButton::Cancel,
                                  BoxButton::NoToAll, BoxButton::YesToAll})) {
    case BoxButton::Yes: return OverwriteAnswer::Yes;
    case BoxButton::No: return OverwriteAnswer::No;
    case BoxButton::NoToAll: return OverwriteAnswer::NoToAll;
    case BoxButton::YesToAll: return OverwriteAnswer::YesToAll;
    // Any other button, including dismissing the box, counts as Cancel and marks the window
    // cancelled, so RunEnded rejects.
    default: cancelled_ = true; return OverwriteAnswer::Cancel;
  }
}

void TConvertDialog::ShowError(const QString& message) {
  FlushRows();  // the "Failed" row is in view under the box
  MessageBoxes().Error(this, message);
}

}  // namespace bv
