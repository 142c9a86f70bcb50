/*
 * Runs long list work on a worker thread while the GUI thread spins a local event loop. Run starts
 * a 50 ms poll timer that copies the label and percent from a BackgroundProgress into the dialog
 * and shows the dialog once the delay has passed. Meanwhile an InputBlocker swallows input to
 * every other window. The worker posts a quit to the loop when the work ends; Run then joins the
 * thread and clears progress_, which running() reports. Cancel, Escape and closing the window all
 * go through RequestCancel, which sets the flag the work polls.
 */
#include "ui/common/ProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

namespace bv {

namespace {

// Holds back the user's input to every window but one while work runs.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* allowed) : allowed_(allowed) { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

  // Installed on the application, so it sees events for every object; only the listed input kinds
  // are filtered, and everything else passes on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::Close: {
        auto* w = qobject_cast<QWidget*>(watched);
        // Non-widget receivers and any widget whose top-level window is the allowed one (the
        // dialog and its children) go through untouched.
        if (w == nullptr || w->window() == allowed_) return false;
        // An ignored Close keeps the other window open, on top of the event being filtered out.
        if (event->type() == QEvent::Close) event->ignore();
        return true;
      }
      default: return false;
    }
  }

 private:
  QWidget* allowed_;
};

}  // namespace

void BackgroundProgress::Begin(const QString& label) {
  // The label is a QString written by the worker and read by the poll timer, so it needs the
  // mutex; the percent and cancel flag are atomics.
  QMutexLocker lock(&mutex_);
  label_ = label;
  percent_ = 0;
}

QString BackgroundProgress::label() const {
  QMutexLocker lock(&mutex_);
  return label_;
}

TProgressDialog::TProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Processing"));
  setObjectName(QStringLiteral("ProgressDialog"));
  setWindowModality(Qt::ApplicationModal);
  label_ = new QLabel(this);
  label_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  connect(cancel_, &QPushButton::clicked, this, &TProgressDialog::RequestCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(gauge_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
}

void TProgressDialog::RequestCancel() {
  // Outside Run progress_ is null, and then only the button is disabled; Run enables it again.
  if (progress_ != nullptr) progress_->RequestCancel();
  cancel_->setEnabled(false);
}

bool TProgressDialog::Run(const QString& label, const std::function<void(IProgressSink&)>& work) {
  BackgroundProgress progress;
  progress.Begin(label);
  progress_ = &progress;
  cancel_->setEnabled(true);
  label_->setText(label);
  gauge_->setRange(0, 100);
  gauge_->setValue(0);

  QEventLoop loop;
  InputBlocker blocker(this);
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  auto refresh = [&] {
    label_->setText(progress.label());
    // One big folder reports no share until it is done: the gauge then shows that work goes on.
    const int percent = std::clamp(progress.percent(), 0, 100);
    // A range of 0..0 turns the QProgressBar into its busy indicator until the work reports a
    // share above 0.
    gauge_->setRange(0, percent > 0 ? 100 : 0);
    gauge_->setValue(percent);
    // The window appears only after showDelayMs_ of running, so work that ends sooner never shows
    // it.
    if (!isVisible() && clock.elapsed() >= showDelayMs_) show();
  };
  connect(&poll, &QTimer::timeout, this, refresh);
  poll.start(50);
  // The worker captures Run's locals (progress, loop, work) by reference, which is why Run joins
  // it before they go out of scope.
  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      // A failing operation ends quietly; what it did so far stays.
    }
    // Queued, so quit runs on the GUI thread inside loop.exec(); it is posted even after an
    // exception, so the loop always ends.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  poll.stop();
  progress_ = nullptr;
  hide();
  // Reports false whenever cancel was requested, even if the work finished anyway.
  return !progress.Cancelled();
}

void TProgressDialog::closeEvent(QCloseEvent* event) {
  // Closing the window is "Cancel"; it goes away when the work has stopped.
  RequestCancel();
  // Ignoring the event keeps the window up until Run hides it after the worker has joined.
  event->ignore();
}

void TProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Escape would otherwise reach QDialog, which rejects and closes the dialog while the work is
  // still running.
  if (event->key() == Qt::Key_Escape) {
    RequestCancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace bv
