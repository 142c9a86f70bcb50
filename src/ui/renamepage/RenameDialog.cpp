/*
 * Shows a modal progress window for a rename run that executes on a worker thread started shortly
 * after the first show. The worker reports each finished file through RowFinished, which only
 * appends to a mutex-guarded queue. A 100 ms timer on the GUI thread drains that queue in
 * FlushRows, adding table rows and updating the counters, the gauge and the main-window title.
 * When the job returns, the worker sets the atomic ended_ flag, and the next flush calls RunEnded.
 * RunEnded joins the thread and then either closes the dialog after a cancel or turns the button
 * into "Done". Without a prior SetJob the worker has nothing to run, and the run ends at once.
 */
#include "ui/renamepage/RenameDialog.h"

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

#include "engine/RunStatistics.h"
#include "ui/common/AppIdentity.h"
#include "ui/common/RunRowsModel.h"
#include "ui/common/WindowServices.h"

namespace bv {

namespace {

// Builds one count label: it starts at "0", carries the given object name so it can be looked up
// by name, and its text can be selected with the mouse.
QLabel* Count(QWidget* parent, const char* name) {
  auto* l = new QLabel(QStringLiteral("0"), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

QStringList RenameRowsHeaders() {
  return {QStringLiteral("No."), QStringLiteral("Input Filename"), QStringLiteral("Rename As"),
          QStringLiteral("Information")};
}

TRenameDialog::TRenameDialog(int fileCount, QWidget* parent, const QString& caption)
    : QDialog(parent), maximum_(std::max(0, fileCount)) {
  setObjectName(QStringLiteral("TRenameDialog"));
  setWindowTitle(caption);
  setModal(true);

  auto* heading = new QLabel(QStringLiteral("Processing List:"), this);
  rows_ = new TRunRowsModel(RenameRowsHeaders(), {0}, {1, 2}, this);
  listView_ = new QTableView(this);
  listView_->setObjectName(QStringLiteral("ListView"));
  const QFontMetrics fm = listView_->horizontalHeader()->fontMetrics();
  // Width hint per column: the two filename columns get 0. The number column gets the wider of its
  // header plus 24 pixels and "99999" plus 16. The information column gets the wider of its header
  // plus 24 and "Exist,skip" plus 16.
  ConfigureRunTable(listView_, rows_, [&](int c) {
    if (c == 1 || c == 2) return 0;
    const int header = fm.horizontalAdvance(RenameRowsHeaders().at(c)) + 24;
    const int cells = c == 0 ? fm.horizontalAdvance(QStringLiteral("99999")) + 16
                             : fm.horizontalAdvance(QStringLiteral("Exist,skip")) + 16;
    return std::max(header, cells);
  });
  heading->setBuddy(listView_);

  pBar_ = new QProgressBar(this);
  pBar_->setObjectName(QStringLiteral("PBar"));
  // The upper bound is at least 1 because a 0..0 range makes a Qt progress bar show a busy
  // indicator instead of a value; with zero files the gauge reads 0 of 1.
  pBar_->setRange(0, std::max(1, maximum_));
  pBar_->setValue(0);
  pBar_->setTextVisible(true);

  labelFiles_ = new QLabel(QStringLiteral("0 files"), this);
  labelFiles_->setObjectName(QStringLiteral("LabelFiles"));
  labelTotalRenamed_ = Count(this, "LabelTotalRenamed");
  labelTotalFailed_ = Count(this, "LabelTotalFailed");
  labelTotalSkipped_ = Count(this, "LabelTotalSkipped");

  const int em = fontMetrics().averageCharWidth();
  bntCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  bntCancel_->setObjectName(QStringLiteral("BntCancel"));
  bntCancel_->setDefault(true);
  bntCancel_->setMinimumWidth(em * 14);
  connect(bntCancel_, &QPushButton::clicked, this, &TRenameDialog::BntCancelClick);

  auto* counts = new QGridLayout;
  counts->setHorizontalSpacing(em);
  const std::pair<const char*, QLabel*> pairs[] = {
      {"Number of Files Renamed:", labelTotalRenamed_},
      {"Number of Files Failed:", labelTotalFailed_},
      {"Number of Files Skipped:", labelTotalSkipped_}};
  int row = 0;
  for (const auto& [caption, value] : pairs) {
    counts->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
    counts->addWidget(value, row, 1, Qt::AlignRight);
    ++row;
  }
  counts->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("000000")));

  auto* foot = new QHBoxLayout;
  foot->addLayout(counts);
  foot->addStretch();
  auto* right = new QVBoxLayout;
  right->addStretch();
  right->addWidget(labelFiles_, 0, Qt::AlignRight);
  right->addWidget(bntCancel_, 0, Qt::AlignRight);
  foot->addLayout(right);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(listView_, 1);
  layout->addWidget(pBar_);
  layout->addLayout(foot);

  flushTimer_ = new QTimer(this);
  flushTimer_->setInterval(100);
  connect(flushTimer_, &QTimer::timeout, this, &TRenameDialog::FlushRows);

  SetClientSize(this, 797, 540);
}

// The worker lambda captures this, so a live thread is asked to stop and then joined; destroying a
// joinable std::thread would call std::terminate.
TRenameDialog::~TRenameDialog() {
  if (worker_.joinable()) {
    if (cancel_) cancel_();
    worker_.join();
  }
}

void TRenameDialog::SetJob(std::function<void()> run, std::function<void()> cancel) {
  run_ = std::move(run);
  cancel_ = std::move(cancel);
}

void TRenameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // armed_ makes the start happen once per dialog: later show events neither recentre nor start a
  // second run. The run begins from the event loop 50 ms later, not inside the show event.
  if (armed_) return;
  armed_ = true;
  CentreOnMainMonitor(this);
  bntCancel_->setFocus();
  QTimer::singleShot(50, this, &TRenameDialog::Timer1Timer);
}

void TRenameDialog::Timer1Timer() {
  if (running_ || finished_) return;
  running_ = true;
  cancelled_ = false;
  counts_ = RenameCounts();
  ended_ = false;
  // Exceptions from the job are swallowed so they cannot leave the thread. ended_ is set only
  // after run_ returns, so every RowFinished call of the run happens before it.
  worker_ = std::thread([this] {
    try {
      if (run_) run_();
    } catch (...) {
      // An error inside the walk ends it; the window then shows "Done".
    }
    ended_ = true;
  });
  flushTimer_->start();
}

// Runs on the worker thread, so it only copies the row into the queue; all widget work waits for
// FlushRows on the GUI thread.
void TRenameDialog::RowFinished(const RenameRow& row) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(row);
}

void TRenameDialog::FlushRows() {
  // Read before the queue, so that the rows of a run that has just ended are all taken.
  const bool ended = ended_.load();
  std::vector<RenameRow> events;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    events.swap(queue_);
  }
  if (!events.empty()) {
    std::vector<QStringList> cells;
    cells.reserve(events.size());
    // Rows of this batch start at index first, so tip i goes to row first + i; with 10 rows shown
    // and a batch of 3, the tips land on rows 10, 11 and 12.
    const int first = rows_->rowCount();
    for (const RenameRow& r : events) {
      cells.push_back(
          {QString::number(r.number), r.source, r.target, RenameOutcomeText(r.outcome)});
      counts_.Add(r.outcome);
    }
    rows_->AppendRows(std::move(cells));
    for (std::size_t i = 0; i < events.size(); ++i)
      rows_->SetRowTip(first + int(i), events[i].reason);

    // Progress is the number of the batch's last row, not a count of rows. It is capped at the
    // gauge maximum, which is 1 when maximum_ is 0.
    const int value = events.back().number;
    pBar_->setValue(std::min(value, pBar_->maximum()));
    labelFiles_->setText(RunStatistics::FilesText(value, maximum_));
    labelTotalRenamed_->setText(QString::number(counts_.renamed));
    labelTotalFailed_->setText(QString::number(counts_.failed));
    labelTotalSkipped_->setText(QString::number(counts_.skipped));
    if (QWidget* main = MainWindowWidget()) {
      // Rounds half to even: row 1 of 8 gives 12.5, shown as 12%; with no files the title shows 0%
      // and no division is made.
      const int percent = maximum_ > 0 ? int(RoundHalfEven(value * 100.0 / maximum_)) : 0;
      main->setWindowTitle(QString::number(percent) + QStringLiteral("% ") + kAppCaption);
    }
    listView_->scrollToBottom();
  }
  // ended was read before the queue was emptied, so when it is true this batch held the run's last
  // rows and the run can be wound up.
  if (running_ && ended) RunEnded();
}

void TRenameDialog::RunEnded() {
  // running_ is cleared first so the FlushRows call below cannot re-enter RunEnded. The join
  // ensures no row can arrive after that final flush, which picks up anything queued since the
  // timer's last pass.
  running_ = false;
  if (worker_.joinable()) worker_.join();
  flushTimer_->stop();
  FlushRows();
  if (cancelled_) {
    done(QDialog::Rejected);
    return;
  }
  finished_ = true;
  bntCancel_->setText(QStringLiteral("Done"));
  bntCancel_->setEnabled(true);
  bntCancel_->setFocus();
}

void TRenameDialog::BntCancelClick() {
  if (running_) {
    // The file being renamed finishes; the window closes once the run has stopped.
    cancelled_ = true;
    bntCancel_->setEnabled(false);
    if (cancel_) cancel_();
    return;
  }
  done(finished_ ? QDialog::Accepted : QDialog::Rejected);
}

void TRenameDialog::reject() {
  // Esc and the window's close button are "Cancel" while the run goes on.
  if (running_) {
    BntCancelClick();
    return;
  }
  QDialog::reject();
}

void TRenameDialog::closeEvent(QCloseEvent* event) {
  if (running_) {
    BntCancelClick();
    // While running, a close becomes a cancel and the window stays open until RunEnded closes it
    // with Rejected.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace bv
