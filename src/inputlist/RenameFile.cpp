/*
 * Renames single files in place without replacing anything. RenameOneFile checks the source, the
 * folder and the target, then either records the move in a PlannedMoves dry run or calls
 * RenameNoReplace. On POSIX, RenameNoReplace tries the system's no-replace rename, then a hard
 * link followed by removing the old name, then an exclusive-create reservation that is renamed
 * over. On Windows a plain non-replacing move does all three jobs. Failures can carry the system's
 * message in an optional reason.
 */
#include "inputlist/RenameFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "imaging/FileSystem.h"
#include "imaging/NativePath.h"
#include "inputlist/FileNames.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bv {

namespace {

void SetReason(QString* reason, const QString& text) {
  if (reason != nullptr) *reason = text;
}

#ifndef _WIN32

// EEXIST means the name is taken, which is an outcome rather than an error, so no reason text is
// set.
MoveResult Fail(int error, QString* reason) {
  if (error == EEXIST) return MoveResult::TargetExists;
  SetReason(reason, SystemErrorText(error));
  return MoveResult::Failed;
}

// Errors that say the file system does not offer an operation, rather than that it refused it.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

#endif

}  // namespace

QString RenameOutcomeText(RenameOutcome outcome) {
  switch (outcome) {
    case RenameOutcome::OK: return QStringLiteral("OK");
    case RenameOutcome::Failed: return QStringLiteral("Failed");
    case RenameOutcome::ExistSkip: return QStringLiteral("Exist,skip");
  }
  return QString();
}

#ifdef _WIN32

MoveResult RenameNoReplace(const QString& from, const QString& to, QString* reason) {
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces an existing file.
  const std::wstring f = from.toStdWString();
  const std::wstring t = to.toStdWString();
  if (MoveFileExW(f.c_str(), t.c_str(), 0)) return MoveResult::Moved;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return MoveResult::TargetExists;
  SetReason(reason, QString::fromStdString(std::system_category().message(int(error))));
  return MoveResult::Failed;
}

namespace detail {
// On Windows both fallbacks are the plain move, so tests calling them get the same behaviour as
// RenameNoReplace.
MoveResult RenameByLink(const QString& from, const QString& to, QString* reason) {
  return RenameNoReplace(from, to, reason);
}
MoveResult RenameByReservation(const QString& from, const QString& to, QString* reason) {
  return RenameNoReplace(from, to, reason);
}
}  // namespace detail

#else

namespace detail {

MoveResult RenameByLink(const QString& from, const QString& to, QString* reason) {
  const std::string f = NativePath(from);
  const std::string t = NativePath(to);
  // link() fails when the new name exists, so nothing is ever replaced.
  if (::link(f.c_str(), t.c_str()) != 0) {
    const int error = errno;
    if (Unsupported(error)) return RenameByReservation(from, to, reason);
    return Fail(error, reason);
  }
  if (::unlink(f.c_str()) == 0) return MoveResult::Moved;
  const int error = errno;
  ::unlink(t.c_str());  // back to the one old name
  return Fail(error, reason);
}

MoveResult RenameByReservation(const QString& from, const QString& to, QString* reason) {
  const std::string f = NativePath(from);
  const std::string t = NativePath(to);
  // The exclusive create takes the new name atomically; the rename then only replaces the
  // empty file made here a moment ago.
  const int fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(errno, reason);
  // The identity of the reservation is noted so that, after a failed rename, only that empty file
  // is removed and not something that replaced it.
  struct stat mine {};
  const bool known = ::fstat(fd, &mine) == 0;
  ::close(fd);
  if (::rename(f.c_str(), t.c_str()) == 0) return MoveResult::Moved;
  const int error = errno;
  struct stat now {};
  if (known && ::lstat(t.c_str(), &now) == 0 && now.st_dev == mine.st_dev &&
      now.st_ino == mine.st_ino)
    ::unlink(t.c_str());
  return Fail(error, reason);
}

}  // namespace detail

MoveResult RenameNoReplace(const QString& from, const QString& to, QString* reason) {
  const std::string f = NativePath(from);
  const std::string t = NativePath(to);
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0)
    return MoveResult::Moved;
  const int error = errno;
  // An unsupported-operation error falls through to the link method, except EPERM, which is
  // reported as a failure here even though the link method treats it as unsupported.
  if (!Unsupported(error) || error == EPERM) return Fail(error, reason);
#elif defined(__APPLE__) && defined(RENAME_EXCL)
  if (::renamex_np(f.c_str(), t.c_str(), RENAME_EXCL) == 0) return MoveResult::Moved;
  const int error = errno;
  if (!Unsupported(error) || error == EPERM) return Fail(error, reason);
#endif
  return detail::RenameByLink(from, to, reason);
}

#endif

// A name taken by an earlier planned move exists even if it is not on disk; a vacated name does
// not exist unless a later move takes it again.
bool PlannedMoves::FileExists(const QString& path) const {
  if (taken_.contains(path)) return true;
  return !vacated_.contains(path) && IsExistingFile(path);
}

// Chained moves stay consistent: after A to B and then B to C, A and B read as free and C as
// taken.
void PlannedMoves::Move(const QString& from, const QString& to) {
  taken_.remove(from);
  vacated_.insert(from);
  vacated_.remove(to);
  taken_.insert(to);
}

// With no "/" lastIndexOf gives -1 and the result is empty; "a/b/c.jpg" gives "a/b/".
QString FolderPartOf(const QString& path) {
  return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

RenameFileResult RenameOneFile(const QString& source, const QString& target, PlannedMoves* plan) {
  RenameFileResult r;
  const auto exists = [plan](const QString& p) {
    return plan != nullptr ? plan->FileExists(p) : IsExistingFile(p);
  };
  // The target is tested before the source, so on a file system that ignores case, a rename that
  // only changes case sees the source itself and gives Exist,skip.
  const bool targetExists = exists(target);
  if (!exists(source)) return r;  // vanished since it was added: no row
  r.reported = true;
  bool leavesFolder = FolderPartOf(target) != FolderPartOf(source);
#ifdef _WIN32
  leavesFolder = leavesFolder || FileNameOf(target).contains(QLatin1Char('\\'));
#endif
  if (leavesFolder) {
    r.reason = QString::fromUtf8(kLeavesFolderReason);
    return r;
  }
  if (targetExists) {
    r.outcome = RenameOutcome::ExistSkip;
    return r;
  }
  // A dry run stops here with OK, so later files of the run are foreseen against the names this
  // one takes.
  if (plan != nullptr) {
    plan->Move(source, target);
    r.outcome = RenameOutcome::OK;
    return r;
  }
  switch (RenameNoReplace(source, target, &r.reason)) {
    case MoveResult::Moved: r.outcome = RenameOutcome::OK; break;
    case MoveResult::TargetExists:
      if (IsExistingFile(target)) {
        // A file took the name after the test above: skipped as if it had been there.
        r.outcome = RenameOutcome::ExistSkip;
      } else {
        // Something other than a file holds the name, so the outcome stays Failed with a reason
        // saying what is there.
        r.reason = StatPath(target).isDir
                       ? QStringLiteral("a folder of that name exists")
                       : QStringLiteral("something that is not a file has that name");
      }
      break;
    case MoveResult::Failed: break;
  }
  return r;
}

}  // namespace bv
