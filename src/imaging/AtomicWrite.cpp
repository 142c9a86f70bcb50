/*
 * Writes a byte buffer so that the target is either replaced whole or left untouched. The bytes go
 * to an exclusively created temporary file in the target's folder; each write, the sync, a size
 * check against the buffer length and the close are checked before a rename puts the file over the
 * target and the folder is synced. Platform helpers wrap the Windows and POSIX calls so that
 * WriteFileAtomically reads the same on both. A process-wide injected fault, guarded by a mutex
 * and read once from the environment unless set first, makes one named step fail with a chosen
 * errno. The Qt overload converts the path and the error text around the byte overload.
 */
#include "imaging/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "imaging/NativePath.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bv {

namespace fs = std::filesystem;

namespace {

// Shared by every thread; the fault and the read flag are only touched under gFaultMutex.
std::mutex gFaultMutex;
std::optional<WriteFault> gFault;
// Set once the environment has been read or a fault was set by hand, so that a choice made by
// InjectWriteFault, nullopt included, is never replaced by the environment.
bool gFaultFromEnvironmentRead = false;

std::optional<WriteFault> FaultFromEnvironment() {
  const char* v = std::getenv("BRISVANE_TEST_WRITE_FAULT");
  if (!v) return std::nullopt;
  const std::string s(v);
  const auto colon = s.find(':');
  // A value without a colon, or with an unknown step name below, sets no fault.
  if (colon == std::string::npos) return std::nullopt;
  const std::string step = s.substr(0, colon);
  WriteFault f;
  // atoi gives 0 for a non-numeric errno; InjectedError turns 0 into EIO.
  f.error = std::atoi(s.c_str() + colon + 1);
  if (step == "create")
    f.step = WriteStep::Create;
  else if (step == "write")
    f.step = WriteStep::Write;
  else if (step == "sync")
    f.step = WriteStep::Sync;
  else if (step == "close")
    f.step = WriteStep::Close;
  else if (step == "size")
    f.step = WriteStep::Size;
  else if (step == "rename")
    f.step = WriteStep::Rename;
  else
    return std::nullopt;
  return f;
}

// The errno an injected fault gives this step, or 0.
int InjectedError(WriteStep step) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  // The environment is read lazily, at the first checked step of the first write.
  if (!gFaultFromEnvironmentRead) {
    gFaultFromEnvironmentRead = true;
    if (!gFault) gFault = FaultFromEnvironment();
  }
  // Example: "sync:0" makes the Sync step fail with EIO, while every other step returns 0 and runs
  // for real.
  return gFault && gFault->step == step ? (gFault->error != 0 ? gFault->error : EIO) : 0;
}

std::string Reason(int error) {
  return std::strerror(error);
}

// A name for the temporary file that no other writer (thread or process) picks.
std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 rng(std::random_device{}());
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = kTemporaryPrefix;
  // The per-thread random draw and the shared counter together vary the name between threads and
  // calls; six base-36 characters are taken from it.
  unsigned mix = rng() ^ (counter.fetch_add(1) * 2654435761u);
  for (int i = 0; i < 6; ++i) {
    name += kChars[mix % 36];
    mix = mix / 36 ^ rng();
  }
  return name + kTemporarySuffix;
}

#ifdef _WIN32
int OpenNew(const fs::path& p) {
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}
long long WriteSome(int fd, const std::uint8_t* p, std::size_t n) {
  // _write takes an unsigned count, so at most 2^30 bytes go per call; the loop in
  // WriteFileAtomically sends the rest.
  return _write(fd, p, unsigned(std::min<std::size_t>(n, 1u << 30)));
}
int SyncFile(int fd) {
  return _commit(fd);
}
int CloseFile(int fd) {
  return _close(fd);
}
long long SizeOnDisk(int fd) {
  return _filelengthi64(fd);
}
int RenameOver(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  // Only access denial keeps its meaning; every other failure is reported as EIO.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return -1;
}
void KeepPermissions(int, const fs::path&) {}
void SyncFolder(const fs::path&) {}
#else
int OpenNew(const fs::path& p) {
  // 0666 less the umask, as any newly made file.
  return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long long WriteSome(int fd, const std::uint8_t* p, std::size_t n) {
  return ::write(fd, p, n);
}
int SyncFile(int fd) {
  return ::fsync(fd);
}
int CloseFile(int fd) {
  return ::close(fd);
}
long long SizeOnDisk(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
}
int RenameOver(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str());
}
// A replaced file keeps its permission bits.
void KeepPermissions(int fd, const fs::path& target) {
  struct stat st {};
  // Only the bits of an existing regular file are copied; a new target keeps the mode the open
  // gave it.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
}
// Makes the rename itself durable; some file systems cannot sync a folder, which is no error.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
#endif

// The file actually written: a symbolic link is followed to the file it names, when it names
// one; otherwise the link itself is replaced.
fs::path ResolveTarget(const fs::path& target) {
  std::error_code ec;
  // symlink_status does not follow the link, so only a link at the path itself is resolved.
  if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
  const fs::path resolved = fs::canonical(target, ec);
  // When canonical fails, as for a link to nothing, the link itself is replaced.
  return ec ? target : resolved;
}

}  // namespace

void InjectWriteFault(std::optional<WriteFault> fault) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  // Marks the environment as read so that the lazy read cannot overwrite this fault later.
  gFaultFromEnvironmentRead = true;
  gFault = fault;
}

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                         std::string* error) {
  const auto fail = [&](int err) {
    if (error) *error = Reason(err);
    return false;
  };
  // An empty path fails at once with the text of ENOENT.
  if (path.empty()) return fail(ENOENT);
  const fs::path target = ResolveTarget(FsPathFromNative(path));
  const fs::path folder = target.parent_path();

  fs::path temp;
  int fd = -1;
  // Up to 100 names are tried; only EEXIST moves on to a new name, any other open error ends the
  // write.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / TemporaryName();
    if (const int e = InjectedError(WriteStep::Create)) return fail(e);
    fd = OpenNew(temp);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd < 0) return fail(EEXIST);

  // From here on every failure closes and removes the temporary file.
  const auto abandon = [&](int err) {
    if (fd >= 0) CloseFile(fd);
    std::error_code ec;
    fs::remove(temp, ec);
    return fail(err);
  };

  std::size_t done = 0;
  while (done < size) {
    if (const int e = InjectedError(WriteStep::Write)) return abandon(e);
    const long long w = WriteSome(fd, data + done, size - done);
    if (w < 0) {
      // A write interrupted by a signal is retried at the same offset.
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    // A write that makes no progress would loop for ever; the disk is full.
    if (w == 0) return abandon(ENOSPC);
    done += std::size_t(w);
  }
  // Done before the rename, so the target never appears with the temporary file's mode.
  KeepPermissions(fd, target);
  if (const int e = InjectedError(WriteStep::Sync)) return abandon(e);
  if (SyncFile(fd) != 0) return abandon(errno);
  long long onDisk = SizeOnDisk(fd);
  // An injected Size fault pretends the file is one byte short, to reach the mismatch path.
  if (InjectedError(WriteStep::Size)) onDisk = (long long)size - 1;
  if (onDisk != (long long)size) {
    const auto written = onDisk;
    // abandon fills *error with the text of EIO first; the byte counts then replace it.
    abandon(EIO);
    if (error)
      *error = "the file written has " + std::to_string(written) + " bytes instead of " +
               std::to_string(size);
    return false;
  }
  if (const int e = InjectedError(WriteStep::Close)) return abandon(e);
  const int closed = CloseFile(fd);
  // Cleared before the check so that abandon does not close the descriptor a second time.
  fd = -1;
  if (closed != 0) return abandon(errno);
  if (const int e = InjectedError(WriteStep::Rename)) return abandon(e);
  // The temporary file sits in the target's folder so that this rename stays within one file
  // system.
  if (RenameOver(temp, target) != 0) return abandon(errno);
  // The folder sync reports nothing; the write has already succeeded.
  SyncFolder(folder);
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  std::string err;
  const bool ok = WriteFileAtomically(NativePath(path),
                                      reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size()), &err);
  if (!ok && error) *error = QString::fromLocal8Bit(err.c_str());
  return ok;
}

}  // namespace bv
