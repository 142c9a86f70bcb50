#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "imaging/Image.h"

namespace bv {

// The size in pixels a file will decode to, read from its header alone (a few small reads, no
// decoding): what a run's memory budget is reckoned from before a file is let in.
struct ImageExtent {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixels() const { return width * height; }
};

// Random access to the bytes of a file or of a buffer, for the header probes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int64_t size() const = 0;
  // Reads up to n bytes at offset; returns how many were read.
  virtual std::size_t read(std::int64_t offset, std::uint8_t* buf, std::size_t n) const = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int64_t size() const override { return std::int64_t(size_); }
  std::size_t read(std::int64_t offset, std::uint8_t* buf, std::size_t n) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A file opened for reading by its native path (NativePath.h), closed with the object.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // False when the file could not be opened; errorNumber() then tells why.
  bool isOpen() const { return file_ != nullptr; }
  int errorNumber() const { return error_; }
  // The size of a regular file; -1 for anything else.
  std::int64_t size() const override;
  std::size_t read(std::int64_t offset, std::uint8_t* buf, std::size_t n) const override;
  // Reads the whole file from its start; false (errno in errorNumber()) on a read error.
  bool readAll(std::uint8_t* buf, std::size_t n, std::size_t& got);

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

// Recognises the content from the file's ends as the loader does: its first 4 KB, and the
// footer by which TGA alone may be known.
FileType DetectSourceFormat(const ByteSource& source);

// The extent of the image the reader of `type` would decode from the source; none when the
// header cannot be read or names no size. What the readers' own limits refuse is not checked.
std::optional<ImageExtent> ProbeImage(const ByteSource& source, FileType type);
// The same with the format recognised from the content, as the loader recognises it.
std::optional<ImageExtent> ProbeImage(const ByteSource& source);
// The same for a file at a native path.
std::optional<ImageExtent> ProbeImageFile(const std::string& path);

}  // namespace bv
