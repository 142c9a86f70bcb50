#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace bv {

// Every file the program writes (outputs, reports, the settings file, options files) goes
// through here. The bytes go to a new temporary file in the target's folder; every write, the
// sync to disk and the close are checked, and the file's size on disk is compared with the
// number of bytes given. Only then is the temporary file renamed over the target. On any
// failure the temporary file is removed, the target is left exactly as it was, and *error holds
// the system's reason ("No space left on device"). An existing target keeps its permissions; a
// symbolic link at the target is written through to the file it names.
//
// `path` is a native path (NativePath.h).
bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size,
                         std::string* error = nullptr);
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The prefix and suffix of the temporary files, ".brisvane-XXXXXX.tmp" beside the target. One
// is left behind only when the process is killed in the middle of a write.
inline constexpr const char* kTemporaryPrefix = ".brisvane-";
inline constexpr const char* kTemporarySuffix = ".tmp";

// Makes a write beyond the process's file-size limit fail with EFBIG, which ends that file as
// failed, instead of killing the process with SIGXFSZ. Both programs call it at start.
void IgnoreFileSizeSignal();

// Test seam: the steps of an atomic write a fault can be injected into, where a test cannot
// fill or break a real disk. Sizes fakes a short file on disk.
enum class WriteStep { Create, Write, Sync, Close, Size, Rename };
struct WriteFault {
  WriteStep step = WriteStep::Write;
  int error = 0;  // the errno value the step fails with
};
// Every later atomic write of this process fails at the step until it is cleared with nullopt.
// The environment variable BRISVANE_TEST_WRITE_FAULT=step:errno (for example "write:28") sets
// the same for a whole process, so that a test can inject it into brisvane-cli.
void InjectWriteFault(std::optional<WriteFault> fault);

}  // namespace bv
