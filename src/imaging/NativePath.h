#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace bv {

// Paths travel through the program as QString. A POSIX file name is a string of bytes that need
// not be UTF-8; such a name is carried losslessly: every byte that is not part of a valid UTF-8
// sequence becomes the code unit U+DC80..U+DCFF (a lone low surrogate, which decoding valid
// UTF-8 never yields) and turns back into the same byte at the file system. Valid names are
// decoded exactly as QString::fromUtf8 decodes them, so for them nothing changes.
//
// Every place where a path meets the file system (folder listing, file status, reading,
// writing, making folders, file times, the command line's arguments) goes through these.

// The file system's bytes (POSIX) or UTF-8 (Windows) as a path.
QString PathFromNative(std::string_view bytes);
// The inverse: the bytes to hand to the file system on POSIX, UTF-8 on Windows. The imaging
// layer's std::string paths are in this form.
std::string NativePath(const QString& path);

std::filesystem::path FsPath(const QString& path);
std::filesystem::path FsPathFromNative(const std::string& nativePath);
QString PathFromFs(const std::filesystem::path& path);

// True when the path holds bytes that are not valid UTF-8.
bool HasUndecodableBytes(const QString& path);

// The path as rows and messages show it: each undecodable byte as \xHH, control characters as
// \n, \r, \t or \xHH (\uHHHH beyond ASCII), and a backslash doubled, so that a name can never
// split a line or a tab-separated cell and reads back unambiguously.
QString EscapedPath(const QString& path);

}  // namespace bv
