/*
 * Runs a batch rename over the Input List tree, and undoes one from a log. RenameInputList resets
 * the run's state and walks the tree through a Visitor that hands each file to Name. Name expands
 * the pattern into a target in the same folder, renames the file (or only plans the move in a dry
 * run), counts and reports a row, and records each real rename. That record is written as a JSON
 * undo log at timed checkpoints and at the end. RenameUndo moves logged files back in reverse
 * order after checking their size and time, and remaining() gives what UpdateUndoLog should keep.
 */
#include "inputlist/RenameRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <system_error>

#include "imaging/AtomicWrite.h"
#include "imaging/FileSystem.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"
#include "inputlist/FileNames.h"
#include "inputlist/InputListWalk.h"

namespace bv {

namespace {

// ReadUndoLog rejects any log whose value under the format key differs from this number.
constexpr int kUndoLogVersion = 1;
// The root key that marks a JSON document as a rename undo log; its value is the version.
const QString kFormatKey = QStringLiteral("brisvane-rename-undo");
// Minimum milliseconds between checkpoint saves; Name saves only after a real rename, once this
// much time has passed since the last save.
constexpr qint64 kCheckpointMs = 2000;

}  // namespace

// Each outcome adds to exactly one count, so rows() equals the number of rows reported so far.
void RenameCounts::Add(RenameOutcome outcome) {
  switch (outcome) {
    case RenameOutcome::OK: ++renamed; break;
    case RenameOutcome::Failed: ++failed; break;
    case RenameOutcome::ExistSkip: ++skipped; break;
  }
}

// Leaves size and modifiedMs untouched when the path is not a regular file; an invalid
// modification time gives 0. Recording and checking both use this one conversion, so an unchanged
// file gives equal values.
bool FileStamp(const QString& path, qint64& size, qint64& modifiedMs) {
  const FileStatus status = StatPath(path);
  if (!status.isFile) return false;
  size = status.size;
  modifiedMs = status.modified.isValid() ? status.modified.toMSecsSinceEpoch() : 0;
  return true;
}

// ---------------------------------------------------------------------------------------------

class RenameRun::Visitor : public IInputListVisitor {
 public:
  explicit Visitor(RenameRun& run) : run_(run) {}
  bool Cancelled() override { return run_.Cancelled(); }
  // The walk owns the sequence number and resets it at folders as configured; it is passed by
  // reference so the increment made by ExpandRenamePattern carries over to the next file.
  void VisitFile(const TInputNode& file, const QString&, int& sequence) override {
    run_.Name(file, sequence);
  }

 private:
  RenameRun& run_;
};

RenameRun::RenameRun(const RenameConfig& config, IRenameObserver* observer)
    : config_(config), observer_(observer) {}

// Counts, the rename record, the dry-run plan and the error are cleared so the results describe
// only this walk.
void RenameRun::RenameInputList(const std::vector<std::unique_ptr<TInputNode>>& topLevel) {
  counts_ = RenameCounts();
  renamed_.clear();
  plan_ = PlannedMoves();
  undoLogError_.clear();
  sinceSaved_.start();
  Visitor visitor(*this);
  WalkNumbering numbering;
  numbering.startNumber = config_.startNumber;
  numbering.resetAtFolders = !config_.continuousNumbering;
  try {
    WalkInputList(topLevel, numbering, visitor);
  } catch (...) {
    // An error inside the walk ends it; what was renamed is kept and logged below.
  }
  // This save runs even after an exception, so the log holds every rename done before the walk
  // stopped.
  SaveUndoLog();
}

void RenameRun::Name(const TInputNode& file, int& sequence) {
  const QString& source = file.data.fullPath;
  const QString name =
      ExpandRenamePattern(source, config_.pattern, sequence, ExtensionOf(source), config_.extCase);
  const QString target = FolderPartOf(source) + name;
  // The check follows the expansion, so a file reached after a cancel has still advanced the
  // counter, but nothing on disk changes.
  if (Cancelled()) return;
  // In a dry run plan_ records each planned move, so later files are checked against names as they
  // would be; nullptr renames on disk.
  const RenameFileResult r = RenameOneFile(source, target, config_.dryRun ? &plan_ : nullptr);
  // A result that is not reported gives no row and no count.
  if (!r.reported) return;

  RenameRow row;
  counts_.Add(r.outcome);
  // Taken after Add, so the first row is numbered 1.
  row.number = counts_.rows();
  row.outcome = r.outcome;
  row.source = source;
  row.target = target;
  row.reason = r.reason;
  if (r.outcome == RenameOutcome::OK && !config_.dryRun) {
    RenamedFile done{source, target};
    // The stamp is taken from the target after the move. If it cannot be read, size stays -1,
    // which no existing file matches, so undo later refuses that entry as changed.
    FileStamp(target, done.size, done.modifiedMs);
    renamed_.push_back(std::move(done));
    if (sinceSaved_.elapsed() >= kCheckpointMs) SaveUndoLog();
  }
  if (observer_ != nullptr) observer_->RowFinished(row);
}

void RenameRun::SaveUndoLog() {
  // The timer restarts even when nothing is written, so the interval counts from every attempt.
  sinceSaved_.restart();
  if (config_.undoLogPath.isEmpty() || config_.dryRun) return;
  QString error;
  if (!WriteUndoLog(config_.undoLogPath, renamed_, &error)) undoLogError_ = error;
}

// ---------------------------------------------------------------------------------------------

RenameUndo::RenameUndo(std::vector<RenamedFile> entries, IRenameObserver* observer, bool dryRun)
    : entries_(std::move(entries)),
      restored_(entries_.size(), false),
      observer_(observer),
      dryRun_(dryRun) {}

void RenameUndo::Run() {
  counts_ = RenameCounts();
  PlannedMoves plan;
  // The last renamed goes back first: a name an earlier file had may have been taken by a later
  // one in the same run.
  for (std::size_t k = entries_.size(); k-- > 0;) {
    if (Cancelled()) break;
    const RenamedFile& e = entries_[k];
    RenameRow row;
    row.source = e.to;
    row.target = e.from;
    qint64 size = -1;
    qint64 modified = 0;
    // In a dry run the plan answers, so moves planned earlier in this undo are taken into account.
    const bool there = dryRun_ ? plan.FileExists(e.to) : IsExistingFile(e.to);
    if (!there) {
      row.reason = QStringLiteral("its new name no longer names a file");
    } else if (!FileStamp(e.to, size, modified) || size != e.size || modified != e.modifiedMs) {
      row.reason = QStringLiteral("it has changed since it was renamed");
    } else {
      const RenameFileResult r = RenameOneFile(e.to, e.from, dryRun_ ? &plan : nullptr);
      row.outcome = r.outcome;
      row.reason = r.reason;
      if (r.outcome == RenameOutcome::ExistSkip)
        row.reason = QStringLiteral("a file has its old name again");
      // A dry run marks nothing restored, so remaining() then returns every entry.
      restored_[k] = r.outcome == RenameOutcome::OK && !dryRun_;
    }
    // Refused rows keep RenameRow's default outcome, Failed, and so count as failed.
    counts_.Add(row.outcome);
    row.number = counts_.rows();
    if (observer_ != nullptr) observer_->RowFinished(row);
  }
}

// Keeps log order although Run works from the end.
std::vector<RenamedFile> RenameUndo::remaining() const {
  std::vector<RenamedFile> left;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!restored_[i]) left.push_back(entries_[i]);
  return left;
}

// ---------------------------------------------------------------------------------------------

QByteArray UndoLogBytes(const std::vector<RenamedFile>& files) {
  QJsonArray list;
  for (const RenamedFile& f : files) {
    QJsonObject o;
    o.insert(QStringLiteral("old"), f.from);
    o.insert(QStringLiteral("new"), f.to);
    o.insert(QStringLiteral("size"), f.size);
    o.insert(QStringLiteral("modified"), f.modifiedMs);
    list.append(o);
  }
  QJsonObject root;
  root.insert(kFormatKey, kUndoLogVersion);
  root.insert(QStringLiteral("files"), list);
  // Each entry holds old, new, size and modified; the version sits beside the list under the
  // format key.
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool WriteUndoLog(const QString& path, const std::vector<RenamedFile>& files, QString* error) {
  return WriteFileAtomically(path, UndoLogBytes(files), error);
}

bool ReadUndoLog(const QString& path, std::vector<RenamedFile>& files, QString* error) {
  auto fail = [&](const QString& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::vector<std::uint8_t> bytes;
  std::string why;
  // The whole file is read as raw bytes through its native path before parsing.
  if (!ReadFileBytes(NativePath(path), bytes, &why)) return fail(QString::fromStdString(why));
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
      &parse);
  const QString notALog = QStringLiteral("it is not a rename undo log");
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) return fail(notALog);
  const QJsonObject root = doc.object();
  // A missing format key reads as 0, so it never matches the version.
  if (root.value(kFormatKey).toInt() != kUndoLogVersion ||
      !root.value(QStringLiteral("files")).isArray())
    return fail(notALog);
  std::vector<RenamedFile> read;
  for (const QJsonValue& v : root.value(QStringLiteral("files")).toArray()) {
    const QJsonObject o = v.toObject();
    RenamedFile e;
    e.from = o.value(QStringLiteral("old")).toString();
    e.to = o.value(QStringLiteral("new")).toString();
    // Numbers are read as doubles. A missing size gives -1, so undo refuses that entry; a missing
    // time gives 0.
    e.size = qint64(o.value(QStringLiteral("size")).toDouble(-1));
    e.modifiedMs = qint64(o.value(QStringLiteral("modified")).toDouble(0));
    // Only whole paths are taken, so that a log never acts relative to the current folder.
    if (!QDir::isAbsolutePath(e.from) || !QDir::isAbsolutePath(e.to)) return fail(notALog);
    read.push_back(std::move(e));
  }
  // The caller's vector is replaced only on success and is left as it was on any failure.
  files = std::move(read);
  return true;
}

bool UpdateUndoLog(const QString& path, const std::vector<RenamedFile>& remaining, QString* error) {
  if (!remaining.empty()) return WriteUndoLog(path, remaining, error);
  std::error_code ec;
  // With an error_code, removing a file that does not exist reports no error, so only a real
  // failure is returned as false.
  std::filesystem::remove(FsPath(path), ec);  // a log that is already gone is fine
  if (!ec) return true;
  if (error != nullptr) *error = QString::fromStdString(ec.message());
  return false;
}

}  // namespace bv
