#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bv {

// The file-system calls of the run and the Input List, on paths carried as NativePath.h
// describes, so that names which are not UTF-8 are found, read and written like any other.
// Errors come back as the system's own reason ("Permission denied").

struct FileStatus {
  bool exists = false;
  bool isFile = false;  // a regular file (symbolic links followed)
  bool isDir = false;
  std::int64_t size = -1;
  QDateTime modified;  // UTC; invalid when unknown
};

// The status of a path, symbolic links followed.
FileStatus StatPath(const QString& path);

struct FolderEntry {
  QString name;
  FileStatus status;
};

// The entries of a folder (without "." and ".."), in the order the file system gives them;
// hidden entries are included. False with the reason when the folder cannot be read.
bool ListFolder(const QString& folder, std::vector<FolderEntry>& entries, QString* error = nullptr);

// Makes one folder (its parent must exist). True when the path is a folder afterwards; false
// with the system's reason otherwise ("Permission denied", "File name too long", "Not a
// directory" when a file of that name is in the way).
bool MakeFolder(const QString& path, QString* error = nullptr);

// The path with symbolic links, "." and ".." resolved; empty when the path does not exist.
QString CanonicalPath(const QString& path);

// Sets a file's last-modification time, leaving its access time alone.
bool SetFileModificationTime(const QString& path, const QDateTime& time);

// The reason of an errno value as the system words it.
QString SystemErrorText(int error);

}  // namespace bv
