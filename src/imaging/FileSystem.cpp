/*
 * Answers file-system questions and makes changes through std::filesystem, on paths converted by
 * FsPath and PathFromFs. StatusOf is the single place a path's status is read; StatPath and
 * ListFolder both use it, so each folder entry carries a full status. On Windows, std::filesystem
 * supplies the status. Elsewhere, one ::stat call gives type, size and a nanosecond modification
 * time. Failures are turned into the system's own wording by ErrorText and SystemErrorText.
 */
#include "imaging/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "imaging/NativePath.h"

namespace bv {

namespace fs = std::filesystem;

namespace {

// One stat of a path, symbolic links followed. A path that exists but cannot be reached (a
// folder on the way is not searchable) counts as existing, so that reading it gives the reason.
FileStatus StatusOf(const fs::path& p) {
  FileStatus s;
#ifdef _WIN32
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  // When fs::status fails with a type other than not_found, for example because access is denied,
  // the path counts as existing. The next line then returns it without type, size or time.
  s.exists = fs::exists(st) || (ec && st.type() != fs::file_type::not_found);
  if (!fs::exists(st)) return s;
  s.isFile = fs::is_regular_file(st);
  s.isDir = fs::is_directory(st);
  if (s.isFile) {
    const auto size = fs::file_size(p, ec);
    if (!ec) s.size = std::int64_t(size);
  }
  const auto t = fs::last_write_time(p, ec);
  if (!ec) {
    // file_clock has its own epoch, so the time is moved to system_clock before taking
    // milliseconds since the Unix epoch.
    const auto sys = std::chrono::file_clock::to_sys(t);
    s.modified = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count(),
        Qt::UTC);
  }
#else
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    // ENOENT and ENOTDIR mean nothing is there. Any other errno, such as EACCES, leaves exists
    // true with the other fields at their defaults.
    s.exists = errno != ENOENT && errno != ENOTDIR;
    return s;
  }
  s.exists = true;
  s.isFile = S_ISREG(st.st_mode);
  s.isDir = S_ISDIR(st.st_mode);
  if (s.isFile) s.size = std::int64_t(st.st_size);
#ifdef __APPLE__
  const struct timespec& mtime = st.st_mtimespec;
#else
  const struct timespec& mtime = st.st_mtim;
#endif
  s.modified = QDateTime::fromMSecsSinceEpoch(
      std::int64_t(mtime.tv_sec) * 1000 + mtime.tv_nsec / 1000000, Qt::UTC);
#endif
  return s;
}

QString ErrorText(const std::error_code& ec) {
  // Generic and system errors are worded through strerror, the same way SystemErrorText words
  // them; other categories use their own message.
  return ec.category() == std::generic_category() || ec.category() == std::system_category()
             ? SystemErrorText(ec.value())
             : QString::fromLocal8Bit(ec.message().c_str());
}

}  // namespace

QString SystemErrorText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

FileStatus StatPath(const QString& path) {
  // An empty path returns the default status (nothing exists, size -1) without asking the file
  // system.
  if (path.isEmpty()) return {};
  return StatusOf(FsPath(path));
}

bool ListFolder(const QString& folder, std::vector<FolderEntry>& entries, QString* error) {
  entries.clear();
  std::error_code ec;
  fs::directory_iterator it(FsPath(folder), ec);
  if (ec) {
    if (error) *error = ErrorText(ec);
    return false;
  }
  // increment(ec) reports a failure through ec instead of throwing. The loop stops, the entries
  // read so far stay in the vector, and false is returned.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    FolderEntry entry;
    entry.name = PathFromFs(e.path().filename());
    // Each entry is stat'ed again with links followed, so a link to a folder reports isDir.
    entry.status = StatusOf(e.path());
    entries.push_back(std::move(entry));
  }
  if (ec) {
    if (error) *error = ErrorText(ec);
    return false;
  }
  return true;
}

bool MakeFolder(const QString& path, QString* error) {
  const fs::path p = FsPath(path);
  std::error_code ec;
  // A path that is already a folder succeeds at once, so repeated calls are harmless.
  if (fs::is_directory(p, ec)) return true;
  fs::create_directory(p, ec);
  // Success requires the path to be a folder afterwards, not merely the absence of an error.
  if (!ec && fs::is_directory(p)) return true;
  if (error) {
    std::error_code sec;
    // symlink_status counts any entry of that name as in the way, even a dangling link, and
    // reports it as "Not a directory".
    const bool inTheWay = fs::exists(fs::symlink_status(p, sec));
    *error = inTheWay ? SystemErrorText(ENOTDIR) : ErrorText(ec);
  }
  return false;
}

QString CanonicalPath(const QString& path) {
  std::error_code ec;
  const fs::path c = fs::canonical(FsPath(path), ec);
  // canonical fails for a path that does not exist, which gives the empty string.
  return ec ? QString() : PathFromFs(c);
}

bool SetFileModificationTime(const QString& path, const QDateTime& time) {
  // An invalid time returns false without touching the file.
  if (!time.isValid()) return false;
  const auto sys =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
  std::error_code ec;
  fs::last_write_time(FsPath(path), std::chrono::file_clock::from_sys(sys), ec);
  return !ec;
}

}  // namespace bv
