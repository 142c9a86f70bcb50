#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ConvertFile.h"
#include "engine/FileResult.h"
#include "engine/MemoryBudget.h"
#include "engine/RunObserver.h"
#include "engine/RunStatistics.h"
#include "inputlist/InputList.h"
#include "options/ResizerSettings.h"

namespace bv {

// Everything a conversion run is configured with; read once at its start.
struct RunConfig {
  // The page settings record: output folder and format, "Preserve folder structure of Input
  // List", "Use Advanced Options", "Rename" and its pattern, "Ext Case:", "Ask before
  // overwrite", "Keep original date / time attributes", IOPara and AdvancedOptions.
  TResizerSettings page;
  int startNumber = 1;               // "Sequential number starts from" (not stored)
  bool continuousNumbering = false;  // the Batch Convert page's own box (not stored)
  int jobs = 0;                      // conversion workers; 0 means one per core
  // Memory the files being converted at once may take together, in bytes; 0 means
  // DefaultMemoryBudget().
  std::int64_t memoryLimit = 0;
  // This run converts only the shard-th of shardCount slices of the Input List (1-based): the
  // files whose row number n has (n - 1) mod shardCount == shard - 1. Names, numbering and the
  // clash rule are still computed over the whole list, so the slices of one list, run on
  // separate machines, write exactly the files of one whole run; rows keep their whole-list
  // numbers.
  int shard = 1;
  int shardCount = 1;
};

// True when the file of row `number` (1-based, in walk order) belongs to the slice.
bool InShard(int number, int shard, int shardCount);
// How many of `files` files the slice holds.
int ShardFileCount(int files, int shard, int shardCount);

// The run configuration of the page settings record plus the page's two unstored controls.
RunConfig RunConfigFromSettings(const TResizerSettings& settings, int startNumber,
                                bool continuousNumbering);

// The conversion proper of one admitted file; the run calls it on a worker thread with that
// worker's own working image. Tests put a stand-in here.
using FileConverter = std::function<ConvertResult(
    Image& work, const QString& input, const QString& output, const ConvertSettings& settings)>;

// The memory a file's conversion is reckoned to take (EstimateConversionMemory); tests put a
// stand-in here.
using MemoryEstimator = std::function<std::int64_t(const QString& input)>;

// The text of the error box that follows a "Failed" row.
QString FailedMessage(const QString& input, const QString& output);
// The overwrite question for an existing output.
QString OverwriteQuestion(const QString& output);

// One batch conversion run. The driver walks the Input List in tree order, derives each output
// path, advances the sequence counter and asks the overwrite question; admitted files go to a
// pool of workers; results are reported in walk order, so rows, numbering and outputs are those
// of a one-file-at-a-time run. Files are let into the pool against one memory budget.
//
// Nothing of the user's is lost or silently left out: no output replaces an input of the same
// run other than its own, nor an output written earlier in the run, whatever the overwrite
// answer (such a file ends "Skipped" naming the other file); a file under a mirrored folder that
// cannot be made ends "Failed" with the reason.
class BatchRun {
 public:
  using NodeList = std::vector<std::unique_ptr<TInputNode>>;

  BatchRun(const RunConfig& config, IRunObserver& observer, FileConverter converter = {},
           MemoryEstimator estimator = {});
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Runs the whole batch on the calling thread and returns when every admitted file has been
  // reported. The tree must not change meanwhile. Each run starts uncancelled, with fresh
  // totals, numbering and overwrite answer, so one object can run again.
  void ConvertInputList(const NodeList& topLevel);
  // The same on a driver thread of its own; Wait() returns when it has ended.
  void Start(const NodeList& topLevel);
  void Wait();
  // Waits at most `timeout` for a started run to end; true when it has ended.
  bool WaitFor(std::chrono::milliseconds timeout);

  // Stops the run before the next node and file: files not yet begun are dropped without a row,
  // files already being converted finish and report their rows. Any thread.
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

  // Valid after the run: the totals of every reported row.
  const RunStatistics& Statistics() const { return stats_; }
  // True when every reported file ended "OK", "Replaced" or "Skipped" and the run was not
  // cancelled.
  bool AllSucceeded() const { return allSucceeded_ && !Cancelled(); }

 private:
  struct Job;

  void ResetForRun();
  class Walker;

  void Walk(const NodeList& topLevel);
  // The walk reaches and leaves a folder node at `rel` below the top level.
  void EnterFolder(const QString& rel);
  void LeaveFolder(const QString& rel);
  // The output folder of the files of the folder node at `rel` ("" for the top level).
  QString FolderPrefix(const QString& rel) const;
  void AdmitFile(const TInputNode& node, const QString& folderPrefix, int& sequence);
  // A file of another slice: its output counts as planned when the whole run would write it.
  void PlanOtherShardFile(const Job& job);
  // Why the file may not be written to its output in this run; empty when it may.
  QString OutputClash(const Job& job);
  QString OutputName(const TInputNode& node, int& sequence);
  void CollectInputs(const NodeList& nodes);

  // Waits (reporting finished rows) until no unfinished job matches the predicate.
  void WaitUntilNone(const std::function<bool(const Job&)>& conflicts);
  void Enqueue(std::shared_ptr<Job> job);
  // Reports the finished jobs at the front of the walk order; with `block`, waits for all.
  void Report(bool block);
  void ReportLocked(std::unique_lock<std::mutex>& lock, bool block);
  void WorkerLoop();
  void StartWorkers();
  void StopWorkers();

  RunConfig config_;
  ConvertSettings convert_;
  IRunObserver& observer_;
  FileConverter converter_;
  MemoryEstimator estimator_;
  QString outputFolder_;
  std::int64_t budget_ = 0;

  // Driver state.
  int nextNumber_ = 1;
  enum class Standing { None, NoToAll, YesToAll } standing_ = Standing::None;
  RunStatistics stats_;
  bool allSucceeded_ = true;
  std::thread driver_;
  QString folderFailure_;            // set while walking a mirrored folder that could not be made
  QString failedFolder_;             // the place of that folder below the top level
  QHash<QString, QString> inputs_;   // every input of the run, by comparable path
  QHash<QString, QString> written_;  // outputs written so far -> their inputs (mutex_)

  // Shared with the workers, guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable jobDone_;
  std::deque<std::shared_ptr<Job>> pending_;  // admitted, not yet reported, in walk order
  std::deque<std::shared_ptr<Job>> queue_;    // waiting for a worker
  std::int64_t memoryInUse_ = 0;              // reckoned memory of queued and running files
  bool stopWorkers_ = false;
  std::vector<std::thread> workers_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> discard_{false};  // Cancel(): files not yet begun are dropped
  bool ended_ = false;                // a started run has ended
  std::condition_variable endedChanged_;
};

}  // namespace bv
