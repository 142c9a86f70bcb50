#pragma once

#include <QSet>
#include <QString>

namespace bv {

// How one file of a rename run ended; the values are the codes the progress list counts by.
enum class RenameOutcome {
  OK = 1,         // renamed
  Failed = 2,     // the file system refused, or the new name would leave the folder
  ExistSkip = 3,  // a file with the new name already exists; nothing was touched
};

// The outcome word as the progress list shows it: "OK", "Failed", "Exist,skip".
QString RenameOutcomeText(RenameOutcome outcome);

// What the no-replace rename did.
enum class MoveResult { Moved, TargetExists, Failed };

// Renames `from` to `to` unless something already has the name `to`, decided atomically by the
// file system, so that a file appearing at `to` at the last moment is never replaced. Uses the
// no-replace rename where the file system offers it; otherwise a hard link to the new name
// followed by removing the old one; where neither is possible, reserves the new name with an
// exclusive create and renames over that reservation. `reason` gets the system's words.
MoveResult RenameNoReplace(const QString& from, const QString& to, QString* reason = nullptr);

namespace detail {
// The two fallbacks of RenameNoReplace, reachable by themselves so that tests can run them on
// a file system that would never need them.
MoveResult RenameByLink(const QString& from, const QString& to, QString* reason);
MoveResult RenameByReservation(const QString& from, const QString& to, QString* reason);
}  // namespace detail

// The file system as a dry run sees it: real files, minus the names planned renames vacate,
// plus the names they take.
class PlannedMoves {
 public:
  bool FileExists(const QString& path) const;
  void Move(const QString& from, const QString& to);

 private:
  QSet<QString> vacated_;
  QSet<QString> taken_;
};

// One file renamed in place.
struct RenameFileResult {
  bool reported = false;  // false: the source no longer exists, which gives no row
  RenameOutcome outcome = RenameOutcome::Failed;
  QString reason;  // why it failed, for the command line and the tooltip of the row
};

// Renames `source` to `target` in its own folder and never over anything: an existing file at
// `target` (on a file system that compares names without case, the source itself under another
// case) gives "Exist,skip", a refusal of the file system gives "Failed" with its reason, and so
// does a target in another folder (a "/" in the new name), which would move the file rather
// than rename it. A source that no longer exists gives no row. With `plan`, nothing on disk
// changes: the outcome is foreseen against the plan, which then records the move.
RenameFileResult RenameOneFile(const QString& source, const QString& target,
                               PlannedMoves* plan = nullptr);

// The folder part of a path, up to and including its last "/".
QString FolderPartOf(const QString& path);

inline constexpr const char* kLeavesFolderReason =
    "the new name would move the file to another folder";

}  // namespace bv
