#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "inputlist/InputList.h"
#include "inputlist/RenameFile.h"
#include "inputlist/RenamePattern.h"

namespace bv {

// One row of a rename run (or of undoing one), as the progress list shows it.
struct RenameRow {
  int number = 0;  // "No.": the count of rows so far, this one included
  RenameOutcome outcome = RenameOutcome::Failed;
  QString source;  // "Input Filename"
  QString target;  // "Rename As"
  QString reason;  // why it failed or was left alone; empty for a plain "OK" or "Exist,skip"
};

// The user's side of a rename run: the progress dialog, the command line and the tests. Called
// on the run's thread, one row at a time, in walk order.
class IRenameObserver {
 public:
  virtual ~IRenameObserver() = default;
  virtual void RowFinished(const RenameRow& row) = 0;
};

// The three counts under the progress list.
struct RenameCounts {
  int renamed = 0;
  int failed = 0;
  int skipped = 0;
  int rows() const { return renamed + failed + skipped; }
  void Add(RenameOutcome outcome);
};

// A file renamed by a run, as the undo log keeps it: its names before and after, and its size
// and modification time after the rename, by which undo knows that it is still the same file.
struct RenamedFile {
  QString from;
  QString to;
  qint64 size = -1;
  qint64 modifiedMs = 0;  // milliseconds since 1970 UTC
};

// The size and modification time of a file now; false when it is not an existing file.
bool FileStamp(const QString& path, qint64& size, qint64& modifiedMs);

// What a rename run is configured with; read once at its start.
struct RenameConfig {
  QString pattern = QStringLiteral("Image#####");
  int startNumber = 1;               // "Sequential number starts from"
  bool continuousNumbering = false;  // "Continuous sequential numbering across folders"
  ExtCase extCase = ExtCase::NoChange;
  // Only foresee the outcomes: every name is planned against the files as they would be, and
  // nothing on disk changes.
  bool dryRun = false;
  // When set, the files renamed so far are written here as an undo log, at the end of the run
  // and every two seconds during it.
  QString undoLogPath;
};

// The batch rename: every file of the Input List, in tree order, gets the name the pattern
// gives it, in its own folder. Numbering starts afresh at every folder node unless it is
// continuous. Nothing is ever overwritten.
class RenameRun {
 public:
  RenameRun(const RenameConfig& config, IRenameObserver* observer = nullptr);

  // Runs on the calling thread; the tree must not change meanwhile. Errors inside end the walk
  // quietly.
  void RenameInputList(const std::vector<std::unique_ptr<TInputNode>>& topLevel);

  // Stops before the next file; files renamed so far stay renamed. Any thread.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_.load(); }

  const RenameCounts& counts() const { return counts_; }
  // The files renamed, in order (a dry run lists none).
  const std::vector<RenamedFile>& renamed() const { return renamed_; }
  // Empty unless writing the undo log failed; then the system's reason.
  QString undoLogError() const { return undoLogError_; }

 private:
  class Visitor;
  void Name(const TInputNode& file, int& sequence);
  void SaveUndoLog();

  RenameConfig config_;
  IRenameObserver* observer_;
  std::atomic<bool> cancelled_{false};
  RenameCounts counts_;
  std::vector<RenamedFile> renamed_;
  PlannedMoves plan_;
  QElapsedTimer sinceSaved_;
  QString undoLogError_;
};

// Gives the files of an undo log their old names back, the last renamed first. A file is left
// alone, with a row that says why, when its new name no longer names a file, when its size or
// modification time differ from the log's (it changed since), or when its old name is taken
// again ("Exist,skip"); the rest are restored all the same. Nothing is ever overwritten. Rows
// show the current name as the input and the old name as the new one.
class RenameUndo {
 public:
  RenameUndo(std::vector<RenamedFile> entries, IRenameObserver* observer = nullptr,
             bool dryRun = false);

  void Run();
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_.load(); }

  const RenameCounts& counts() const { return counts_; }
  // The entries not restored (refused, failed or not reached), in log order.
  std::vector<RenamedFile> remaining() const;

 private:
  std::vector<RenamedFile> entries_;
  std::vector<bool> restored_;
  IRenameObserver* observer_;
  bool dryRun_;
  std::atomic<bool> cancelled_{false};
  RenameCounts counts_;
};

// The undo log: a small JSON document that keeps any file name exactly (names that are not
// valid text included). Written through the atomic write, so a failed write leaves the earlier
// log as it was.
QByteArray UndoLogBytes(const std::vector<RenamedFile>& files);
bool WriteUndoLog(const QString& path, const std::vector<RenamedFile>& files,
                  QString* error = nullptr);
// False with a reason when the file cannot be read or is not an undo log.
bool ReadUndoLog(const QString& path, std::vector<RenamedFile>& files, QString* error = nullptr);
// After an undo: the log keeps the entries left, or is removed when none are.
bool UpdateUndoLog(const QString& path, const std::vector<RenamedFile>& remaining,
                   QString* error = nullptr);

// The file the window keeps the last rename run's undo log in, inside the settings folder.
inline const QString kLastRenameLogName = QStringLiteral("LastRename.json");

inline constexpr const char* kRenameConfirmation =
    "Are you sure you want to rename the files in the Input List ?";

}  // namespace bv
