#include "engine/BatchRun.h"

#include <QDir>
#include <QThread>
#include <algorithm>

#include "engine/OutputPaths.h"
#include "imaging/FileSystem.h"
#include "imaging/NativePath.h"
#include "inputlist/InputListWalk.h"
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
  std::int64_t memory = 0;  // reckoned memory, held from the queue until the worker is done
  FileResult result;

  bool unfinished() const { return !done && !discarded; }
};

// The conversion's side of the shared Input List walk.
class BatchRun::Walker : public IInputListVisitor {
 public:
  explicit Walker(BatchRun& run) : run_(run) {}
  bool Cancelled() override { return run_.Cancelled(); }
  void EnterFolder(const TInputNode&, const QString& rel) override { run_.EnterFolder(rel); }
  void LeaveFolder(const TInputNode&, const QString& rel) override { run_.LeaveFolder(rel); }
  void VisitFile(const TInputNode& file, const QString& rel, int& sequence) override {
    run_.AdmitFile(file, run_.FolderPrefix(rel), sequence);
  }

 private:
  BatchRun& run_;
};

RunConfig RunConfigFromSettings(const TResizerSettings& s, int startNumber,
                                bool continuousNumbering) {
  RunConfig c;
  c.page = s;
  c.page.OutputFolder = s.OutputFolder.trimmed();
  c.startNumber = startNumber;
  c.continuousNumbering = continuousNumbering;
  return c;
}

bool InShard(int number, int shard, int shardCount) {
  if (shardCount <= 1) return true;
  return (number - 1) % shardCount == shard - 1;
}

int ShardFileCount(int files, int shard, int shardCount) {
  if (shardCount <= 1) return files;
  return files < shard ? 0 : (files - shard) / shardCount + 1;
}

QString FailedMessage(const QString& input, const QString& output) {
  return QStringLiteral("Failed to convert: \n\n") + input + QStringLiteral(" -> ") + output +
         QLatin1Char('\n');
}

QString OverwriteQuestion(const QString& output) {
  return QLatin1Char('"') + output + QStringLiteral("\" alreay exists , overwrite?");
}

BatchRun::BatchRun(const RunConfig& config, IRunObserver& observer, FileConverter converter,
                   MemoryEstimator estimator)
    : config_(config),
      observer_(observer),
      converter_(std::move(converter)),
      estimator_(std::move(estimator)) {
  convert_.page = config_.page;
  if (!converter_) {
    converter_ = [](Image& work, const QString& in, const QString& out,
                    const ConvertSettings& settings) {
      return ConvertFile(work, in, out, settings);
    };
  }
  if (!estimator_) estimator_ = EstimateConversionMemory;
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
  for (auto& job : queue_) {
    job->discarded = true;
    memoryInUse_ -= job->memory;
  }
  queue_.clear();
  jobDone_.notify_all();
}

void BatchRun::ResetForRun() {
  if (config_.page.UseAdvancedOptions)
    convert_.resources = PrepareRunResources(config_.page.AdvancedOptions);
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = false;
  discard_ = false;
  ended_ = false;
}

void BatchRun::ConvertInputList(const NodeList& topLevel) {
  ResetForRun();
  Walk(topLevel);
}

void BatchRun::CollectInputs(const NodeList& nodes) {
  for (const auto& node : nodes) {
    if (node->data.isFolder)
      CollectInputs(node->children);
    else
      inputs_.insert(ComparablePath(node->data.fullPath), node->data.fullPath);
  }
}

void BatchRun::Walk(const NodeList& topLevel) {
  standing_ = Standing::None;
  nextNumber_ = 1;
  allSucceeded_ = true;
  stats_ =
      RunStatistics(ShardFileCount(CountFileNodes(topLevel), config_.shard, config_.shardCount));
  outputFolder_ = OutputFolderWithSeparator(config_.page.OutputFolder);
  budget_ = config_.memoryLimit > 0 ? config_.memoryLimit : DefaultMemoryBudget();
  folderFailure_.clear();
  failedFolder_.clear();
  inputs_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_.clear();
    memoryInUse_ = 0;
  }
  CollectInputs(topLevel);
  StartWorkers();

  // Mirrored folders count from the start number again, unless numbering is continuous;
  // without mirrored folders numbering is always continuous.
  WalkNumbering numbering;
  numbering.startNumber = config_.startNumber;
  numbering.resetAtFolders = config_.page.UsefolderStructure && !config_.continuousNumbering;
  Walker walker(*this);
  WalkInputList(topLevel, numbering, walker);

  Report(true);
  StopWorkers();
}

void BatchRun::EnterFolder(const QString& rel) {
  // One level is made at a time. A folder that cannot be made gives each file below it a
  // "Failed" row with the reason, instead of leaving them out unseen.
  if (!config_.page.UsefolderStructure || !folderFailure_.isEmpty()) return;
  const QString target = outputFolder_ + rel;
  QString reason;
  if (!MakeFolder(target, &reason)) {
    folderFailure_ = QStringLiteral("cannot create the folder %1: %2")
                         .arg(EscapedPath(QDir::toNativeSeparators(target)), reason);
    failedFolder_ = rel;
  }
}

void BatchRun::LeaveFolder(const QString& rel) {
  if (!folderFailure_.isEmpty() && rel == failedFolder_) {
    folderFailure_.clear();
    failedFolder_.clear();
  }
}

QString BatchRun::FolderPrefix(const QString& rel) const {
  if (!config_.page.UsefolderStructure || rel.isEmpty()) return outputFolder_;
  return outputFolder_ + rel + QLatin1Char('/');
}

QString BatchRun::OutputName(const TInputNode& node, int& sequence) {
  const TResizerSettings& page = config_.page;
  const int format = page.OutputFormat;
  if (page.UseRename) {
    return ExpandRenamePattern(node.data.fullPath, page.RenameFormatString, sequence,
                               OutputExtension(format),
                               page.CaseNo == 1 ? ExtCase::Upper : ExtCase::Lower);
  }
  return NameWithoutExtension(node.data.displayName) + OutputExtension(format);
}

QString BatchRun::OutputClash(const Job& job) {
  // An input of this run is never replaced by another file's output: it may not have been
  // read yet, and once read it is still the user's original.
  if (job.outputKey != job.inputKey) {
    const auto other = inputs_.constFind(job.outputKey);
    if (other != inputs_.cend()) {
      return QStringLiteral("its output would replace %1, an input of this run")
          .arg(EscapedPath(QDir::toNativeSeparators(*other)));
    }
  }
  // Nor is an output written earlier in the run replaced: each output is counted once.
  std::lock_guard<std::mutex> lock(mutex_);
  const auto earlier = written_.constFind(job.outputKey);
  if (earlier != written_.cend()) {
    return QStringLiteral("its output was written from %1 earlier in this run")
        .arg(EscapedPath(QDir::toNativeSeparators(*earlier)));
  }
  return QString();
}

void BatchRun::AdmitFile(const TInputNode& node, const QString& folderPrefix, int& sequence) {
  if (Cancelled()) return;
  const QString input = node.data.fullPath;
  const QString inputKey = ComparablePath(input);
  const QString output = folderPrefix + OutputName(node, sequence);
  const QString outputKey = ComparablePath(output);
  // Files whose paths touch are taken one after the other in walk order, never raced: an
  // earlier file still reading this output, or writing this output or this input, finishes
  // first, so the clash check below sees what it wrote.
  WaitUntilNone([&](const Job& j) {
    return j.inputKey == outputKey || j.outputKey == outputKey || j.outputKey == inputKey;
  });
  if (Cancelled()) return;

  auto job = std::make_shared<Job>();
  job->number = nextNumber_++;
  job->input = input;
  job->output = output;
  job->inputKey = inputKey;
  job->outputKey = outputKey;
  if (!InShard(job->number, config_.shard, config_.shardCount)) return PlanOtherShardFile(*job);
  job->outputExisted = StatPath(output).isFile;
  job->result.number = job->number;
  job->result.input = input;
  job->result.output = output;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    pending_.push_back(job);
    ReportLocked(lock, false);  // shows this file's "Processing" row when it is next in line
  }

  auto finishEarly = [&](Outcome outcome, const QString& message = QString()) {
    std::lock_guard<std::mutex> lock(mutex_);
    job->result.outcome = outcome;
    job->result.message = message;
    job->done = true;
  };

  if (!folderFailure_.isEmpty()) return finishEarly(Outcome::Failed, folderFailure_);
  const FileStatus inputStatus = StatPath(input);
  if (!inputStatus.isFile) return finishEarly(Outcome::NotExist);
  job->oldSize = inputStatus.size;

  const QString clash = OutputClash(*job);
  if (!clash.isEmpty()) return finishEarly(Outcome::Skipped, clash);

  if (job->outputExisted && config_.page.AskBeforeOverwrite) {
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
  job->memory = std::max<std::int64_t>(0, estimator_(input));
  Enqueue(job);
}

void BatchRun::PlanOtherShardFile(const Job& job) {
  // Another machine converts this file. The whole run would write its output unless the file is
  // missing, clashes, or meets an existing output that is not to be replaced (a slice never
  // asks); then a later file with the same output is skipped here just as in the whole run.
  if (!folderFailure_.isEmpty() || !StatPath(job.input).isFile) return;
  if (!OutputClash(job).isEmpty()) return;
  if (config_.page.AskBeforeOverwrite && StatPath(job.output).isFile) return;
  std::lock_guard<std::mutex> lock(mutex_);
  written_.insert(job.outputKey, job.input);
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
  // Admission runs at most a few files ahead of the conversions, and a file waits until its
  // memory fits beside the files already let in (or nothing else is running).
  for (;;) {
    ReportLocked(lock, false);
    if (discard_) break;
    const bool fits = memoryInUse_ == 0 || memoryInUse_ + job->memory <= budget_;
    if (queue_.size() < limit && fits) break;
    jobDone_.wait(lock);
  }
  if (discard_) {
    job->discarded = true;
    return;
  }
  job->queued = true;
  memoryInUse_ += job->memory;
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
    for (auto& job : queue_) {
      job->discarded = true;
      memoryInUse_ -= job->memory;
    }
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
      r = converter_(work, job->input, job->output, convert_);
    } catch (const std::exception& e) {
      r.status = ConvertStatus::Failed;
      r.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
      r.status = ConvertStatus::Failed;
      r.error = QStringLiteral("unexpected error");
    }
    FileResult& fr = job->result;
    fr.message = r.error;
    if (fr.message.isEmpty() && !r.stepFailures.empty())
      fr.message = StepFailureText(r.stepFailures);
    switch (r.status) {
      case ConvertStatus::UnknownFormat: fr.outcome = Outcome::UnknownFormat; break;
      case ConvertStatus::Failed: fr.outcome = Outcome::Failed; break;
      case ConvertStatus::Written: {
        fr.outcome = job->outputExisted ? Outcome::Replaced : Outcome::OK;
        const FileStatus out = StatPath(job->output);
        fr.oldSize = job->oldSize;
        fr.newSize = out.isFile ? out.size : -1;
        break;
      }
    }
    // The pixels are given back before the memory is (the next file allocates afresh anyway),
    // so that the budget's reckoning holds.
    work.clearPixels();
    std::lock_guard<std::mutex> lock(mutex_);
    job->converted = r.status != ConvertStatus::UnknownFormat;
    if (r.status == ConvertStatus::Written) written_.insert(job->outputKey, job->input);
    memoryInUse_ -= job->memory;
    job->done = true;
    jobDone_.notify_all();
  }
}

}  // namespace bv
