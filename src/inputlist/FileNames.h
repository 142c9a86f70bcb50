#pragma once

#include <QString>

namespace bv {

// Path helpers whose exact rules decide file names and sort orders. Paths use "/" as the
// separator.

// True when the path names an existing regular file (symbolic links followed); folders,
// pipes and devices are not files.
bool IsExistingFile(const QString& path);

// The file-name part: everything after the last "/", "" when the path ends with "/".
QString FileNameOf(const QString& path);

// The file-name part cut before its last "."; a name without "." or whose only "." is its
// first character is kept whole (".hidden" stays ".hidden", "a.b.c" gives "a.b").
QString BaseNameOf(const QString& path);

// From the last "." of the file-name part to the end, with the "."; "" when it has none.
QString ExtensionOf(const QString& path);

// The last component of the folder that holds the file ("/Photos/ABC/x.jpg" gives "ABC",
// "/x.jpg" gives ""). A relative path is taken from the current folder.
QString ParentFolderName(const QString& path);

// The text of an Input List node made for a path: its name part; when that is empty, the
// first character of the trimmed path (a root "/" shows as "/"). Trailing separators of a
// longer path are ignored, so "photos/" shows as "photos".
QString DisplayNameFor(const QString& path);

}  // namespace bv
