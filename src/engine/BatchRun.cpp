#include "engine/BatchRun.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "engine/OutputPaths.h"
#include "inputlist/RenamePattern.h"

namespace bv {

struct BatchRun::Job {
  int number = 0;
  QString input, output;
  QString inputKey, outputKey;  // comparable forms, for ordering files whose paths touch
  bool outputExisted = false;
  std::int64_t oldSize = 0;
  bool queued = false;     // handed to the workers
  bool done = false;       // result is final
  bool discarded = false;  // dropped by Cancel() before a worker began it
  bool converted = false;  // went through conversion (written or failed)
  bool rowStarted = false;
  FileResult result;

  bool unfinished() const { return !done && !discarded; }
};

namespace {

int CountFiles(const std::vector<std::unique_ptr<TInputNode>>& nodes) {
  int n = 0;
  for (const auto& node : nodes) n += node->data.isFolder ? CountFiles(node->children) : 1;
  return n;
}

}  // namespace

RunConfig RunConfigFromSettings(const TResizerSettings& s, int startNumber,
                                bool continuousNumbering) {
  RunConfig c;
  c.outputFolder = s.OutputFolder.trimmed();
  c.useFolderStructure = s.UsefolderStructure;
  c.useRename = s.UseRename;
  c.renamePattern = s.RenameFormatString;
  c.startNumber = startNumber;
  c.continuousNumbering = continuousNumbering;
  c.extCase = s.CaseNo;
  c.askBeforeOverwrite = s.AskBeforeOverwrite;
  c.convert.outputFormat = s.OutputFormat;
  c.convert.useAdvancedOptions = s.UseAdvancedOptions;
  c.convert.keepOriginalDate = s.KeepOriginalDate;
  c.convert.ioParas = s.IOPara;
  c.convert.options = s.AdvancedOptions;
  return c;
}

QString FailedMessage(const QString& input, const QString& output) {
  return QStringLiteral("Failed to convert: \n\n") + input + QStringLiteral(" -> ") + output +
         QLatin1Char('\n');
}

QString OverwriteQuestion(const QString& output) {
  return QLatin1Char('"') + output + QStringLiteral("\" alreay exists , overwrite?");
}

BatchRun::BatchRun(const RunConfig& config, IRunObserver& observer, FileConverter converter)
    : config_(config), observer_(observer), converter_(std::move(converter)) {
  if (!converter_) {
    converter_ = [](Image& work, const QString& in, const QString& out,
                    const ConvertSettings& settings) {
      return ConvertFile(work, in, out, settings);
    };
  }
}

BatchRun::~BatchRun() {
  if (driver_.joinable()) {
    Cancel();
    driver_.join();
  }
  StopWorkers();
}

void BatchRun::Start(const NodeList& topLevel) {
  if (driver_.joinable()) driver_.join();  // an earlier run of this object has ended
  // Cleared here, on the caller's thread, so that a Cancel() right after Start() is not lost.
  ResetForRun();
  driver_ = std::thread([this, &topLevel] {
    Walk(topLevel);
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    endedChanged_.notify_all();
  });
}

bool BatchRun::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return endedChanged_.wait_for(lock, timeout, [this] { return ended_; });
}

void BatchRun::Wait() {
  if (driver_.joinable()) driver_.join();
}

void BatchRun::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  discard_ = true;
  for (auto& job : queue_) job->discarded = true;
  queue_.clear();
  jobDone_.notify_all();
}

void BatchRun::ResetForRun() {
  if (config_.convert.useAdvancedOptions)
    config_.convert.resources = PrepareRunResources(config_.convert.options);
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = false;
  discard_ = false;
  ended_ = false;
}

void BatchRun::ConvertInputList(const NodeList& topLevel) {
  ResetForRun();
  Walk(topLevel);
}

void BatchRun::Walk(const NodeList& topLevel) {
  standing_ = Standing::None;
  sequence_ = config_.startNumber - 1;
  nextNumber_ = 1;
  allSucceeded_ = true;
  stats_ = RunStatistics(CountFiles(topLevel));
  outputFolder_ = OutputFolderWithSeparator(config_.outputFolder);
  StartWorkers();

  for (const auto& node : topLevel) {
    if (Cancelled()) break;
    const TMyFileObject& d = node->data;
    if (!d.isFolder) {
      AdmitFile(*node, outputFolder_);
    } else if (config_.useFolderStructure) {
      const QString target = outputFolder_ + d.displayName;
      MakeFolder(target);
      ResetCounterUnlessContinuous();
      if (QFileInfo(target).isDir()) ConvertFolderChildren(*node, d.displayName);
      ResetCounterUnlessContinuous();
    } else {
      ConvertFolderChildren(*node, d.displayName);
    }
  }

  Report(true);
  StopWorkers();
}

void BatchRun::ConvertFolderChildren(const TInputNode& folder, const QString& rel) {
  for (const auto& child : folder.children) {
    if (Cancelled()) return;
    const TMyFileObject& d = child->data;
    if (!d.isFolder) {
      AdmitFile(*child, config_.useFolderStructure ? outputFolder_ + rel + QLatin1Char('/')
                                                   : outputFolder_);
    } else if (config_.useFolderStructure) {
      const QString target = outputFolder_ + rel + QLatin1Char('/') + d.displayName;
      MakeFolder(target);
      ResetCounterUnlessContinuous();
      if (QFileInfo(target).isDir())
        ConvertFolderChildren(*child, rel + QLatin1Char('/') + d.displayName);
      ResetCounterUnlessContinuous();
    } else {
      ConvertFolderChildren(*child, rel + QLatin1Char('/') + d.displayName);
    }
  }
}

void BatchRun::ResetCounterUnlessContinuous() {
  if (!config_.continuousNumbering) sequence_ = config_.startNumber - 1;
}

void BatchRun::MakeFolder(const QString& path) const {
  // One level only; a folder that cannot be made is skipped with its contents, silently.
  if (!QFileInfo(path).isDir()) QDir().mkdir(path);
}

QString BatchRun::OutputName(const TInputNode& node) {
  const int format = config_.convert.outputFormat;
  if (config_.useRename) {
    return ExpandRenamePattern(node.data.fullPath, config_.renamePattern, sequence_,
                               OutputExtension(format),
                               config_.extCase == 1 ? ExtCase::Upper : ExtCase::Lower);
  }
  return NameWithoutExtension(node.data.displayName) + OutputExtension(format);
}

void BatchRun::AdmitFile(const TInputNode& node, const QString& folderPrefix) {
  if (Cancelled()) return;
  const QString input = node.data.fullPath;
  const QString inputKey = ComparablePath(input);
  // A file that an earlier file of this run is writing is read only once it has been written.
  WaitUntilNone([&](const Job& j) { return j.outputKey == inputKey; });

  const QString output = folderPrefix + OutputName(node);
  const QString outputKey = ComparablePath(output);
  // Nothing is written over a path that an earlier file still reads or writes.
  WaitUntilNone([&](const Job& j) { return j.inputKey == outputKey || j.outputKey == outputKey; });
  if (Cancelled()) return;

  auto job = std::make_shared<Job>();
  job->number = nextNumber_++;
  job->input = input;
  job->output = output;
  job->inputKey = inputKey;
  job->outputKey = outputKey;
  job->outputExisted = QFileInfo(output).isFile();
  job->result.number = job->number;
  job->result.input = input;
  job->result.output = output;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    pending_.push_back(job);
    ReportLocked(lock, false);  // shows this file's "Processing" row when it is next in line
  }

  auto finishEarly = [&](Outcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    job->result.outcome = outcome;
    job->done = true;
  };

  const QFileInfo inputInfo(input);
  if (!inputInfo.isFile()) return finishEarly(Outcome::NotExist);
  job->oldSize = inputInfo.exists() ? std::int64_t(inputInfo.size()) : -1;

  if (job->outputExisted && config_.askBeforeOverwrite) {
    if (standing_ == Standing::NoToAll) return finishEarly(Outcome::Skipped);
    if (standing_ != Standing::YesToAll) {
      switch (observer_.AskOverwrite(output, OverwriteQuestion(output))) {
        case OverwriteAnswer::Cancel:
          finishEarly(Outcome::Canceled);
          cancelled_ = true;  // the files admitted before this one still finish
          return;
        case OverwriteAnswer::NoToAll:
          standing_ = Standing::NoToAll;
          return finishEarly(Outcome::Skipped);
        case OverwriteAnswer::No: return finishEarly(Outcome::Skipped);
        case OverwriteAnswer::YesToAll: standing_ = Standing::YesToAll; break;
        case OverwriteAnswer::Yes: break;
      }
    }
  }
  Enqueue(job);
}

void BatchRun::WaitUntilNone(const std::function<bool(const Job&)>& conflicts) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ReportLocked(lock, false);
    const bool busy = std::any_of(pending_.begin(), pending_.end(),
                                  [&](const auto& j) { return j->unfinished() && conflicts(*j); });
    if (!busy) return;
    jobDone_.wait(lock);
  }
}

void BatchRun::Enqueue(std::shared_ptr<Job> job) {
  const std::size_t limit = workers_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  // Admission runs at most a few files ahead of the conversions.
  for (;;) {
    ReportLocked(lock, false);
    if (queue_.size() < limit || discard_) break;
    jobDone_.wait(lock);
  }
  if (discard_) {
    job->discarded = true;
    return;
  }
  job->queued = true;
  queue_.push_back(std::move(job));
  workReady_.notify_one();
}

void BatchRun::Report(bool block) {
  std::unique_lock<std::mutex> lock(mutex_);
  ReportLocked(lock, block);
}

void BatchRun::ReportLocked(std::unique_lock<std::mutex>& lock, bool block) {
  // After Cancel() the files already being converted finish and report; the rest are dropped.
  while (!pending_.empty()) {
    std::shared_ptr<Job> job = pending_.front();
    if (job->discarded) {
      pending_.pop_front();
      continue;
    }
    if (!job->rowStarted) {
      job->rowStarted = true;
      lock.unlock();
      observer_.RowStarted(job->number, job->input, job->output);
      lock.lock();
    }
    if (!job->done) {
      // A job the driver has not handed on yet can only finish by the driver itself.
      if (!block || !job->queued) return;
      jobDone_.wait(lock);
      continue;
    }
    pending_.pop_front();
    lock.unlock();
    stats_.Add(job->result);
    if (!OutcomeIsSuccess(job->result.outcome)) allSucceeded_ = false;
    observer_.RowFinished(job->result);
    if (job->converted) observer_.FileConverted();
    if (job->result.outcome == Outcome::Failed)
      observer_.ShowError(FailedMessage(job->input, job->output));
    lock.lock();
  }
}

void BatchRun::StartWorkers() {
  StopWorkers();
  int n = config_.jobs > 0 ? config_.jobs : QThread::idealThreadCount();
  n = std::max(1, n);
  stopWorkers_ = false;
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void BatchRun::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopWorkers_ = true;
    for (auto& job : queue_) job->discarded = true;
    queue_.clear();
  }
  workReady_.notify_all();
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
}

void BatchRun::WorkerLoop() {
  Image work;  // each worker reuses its own working image
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workReady_.wait(lock, [this] { return stopWorkers_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = queue_.front();
      queue_.pop_front();
      jobDone_.notify_all();  // the driver may be waiting for room in the queue
    }
    ConvertResult r;
    try {
      r = converter_(work, job->input, job->output, config_.convert);
    } catch (const std::exception& e) {
      r.status = ConvertStatus::Failed;
      r.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
      r.status = ConvertStatus::Failed;
      r.error = QStringLiteral("unexpected error");
    }
    FileResult& fr = job->result;
    fr.message = r.error;
    switch (r.status) {
      case ConvertStatus::UnknownFormat: fr.outcome = Outcome::UnknownFormat; break;
      case ConvertStatus::Failed: fr.outcome = Outcome::Failed; break;
      case ConvertStatus::Written: {
        fr.outcome = job->outputExisted ? Outcome::Replaced : Outcome::OK;
        const QFileInfo out(job->output);
        fr.oldSize = job->oldSize;
        fr.newSize = out.exists() ? std::int64_t(out.size()) : -1;
        break;
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    job->converted = r.status != ConvertStatus::UnknownFormat;
    job->done = true;
    jobDone_.notify_all();
  }
}

}  // namespace bv
