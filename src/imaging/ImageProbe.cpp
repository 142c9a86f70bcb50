/*
 * Gives the header probes random access to bytes and runs them. MemorySource reads from a caller's
 * buffer and FileSource from a stdio file. Both feed DetectSourceFormat and ProbeImage through
 * ByteSource. Detection looks at the first 4 KB, may turn TIFF into camera raw, and may recognise
 * a TGA footer; ProbeImage then hands the source to the one codec probe for that type.
 */
#include "imaging/ImageProbe.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"
#include "imaging/codecs/Codecs.h"

namespace bv {

// Offsets at or past the end read nothing; otherwise the count is clamped to what remains, e.g.
// size 100, offset 90, n 26 copies 10 bytes.
std::size_t MemorySource::read(std::int64_t offset, std::uint8_t* buf, std::size_t n) const {
  if (offset < 0 || std::uint64_t(offset) >= size_) return 0;
  const std::size_t k = std::min(n, size_ - std::size_t(offset));
  if (k > 0) std::memcpy(buf, data_ + offset, k);
  return k;
}

FileSource::FileSource(const std::string& path) {
#ifdef _WIN32
  file_ = _wfopen(FsPathFromNative(path).c_str(), L"rb");
#else
  file_ = std::fopen(path.c_str(), "rb");
#endif
  if (!file_) error_ = errno;
}

FileSource::~FileSource() {
  if (file_) std::fclose(file_);
}

// Pipes, devices and unopened files give -1, which makes DetectSourceFormat skip both its raw
// check and its footer read.
std::int64_t FileSource::size() const {
  if (!file_) return -1;
#ifdef _WIN32
  struct _stat64 st {};
  return _fstat64(_fileno(file_), &st) == 0 && (st.st_mode & _S_IFREG) ? std::int64_t(st.st_size)
                                                                       : -1;
#else
  struct stat st {};
  return ::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : -1;
#endif
}

// Each call seeks to its own offset, so calls need no order; a failed seek reads nothing.
std::size_t FileSource::read(std::int64_t offset, std::uint8_t* buf, std::size_t n) const {
  if (!file_ || offset < 0) return 0;
#ifdef _WIN32
  if (_fseeki64(file_, offset, SEEK_SET) != 0) return 0;
#else
  if (fseeko(file_, off_t(offset), SEEK_SET) != 0) return 0;
#endif
  return std::fread(buf, 1, n, file_);
}

// Reaching the end before n bytes is not a failure: the result is true with got below n, and false
// only when the stream reports an error.
bool FileSource::readAll(std::uint8_t* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (!file_ || std::fseek(file_, 0, SEEK_SET) != 0) return false;
  while (got < n) {
    const std::size_t r = std::fread(buf + got, 1, n - got, file_);
    if (r == 0) break;
    got += r;
  }
  if (std::ferror(file_)) {
    error_ = errno;
    return false;
  }
  return true;
}

FileType DetectSourceFormat(const ByteSource& source) {
  // The buffer shrinks to what was read, so a file under 4 KB is detected from its whole content.
  std::vector<std::uint8_t> head(4096);
  head.resize(source.read(0, head.data(), head.size()));
  const FileType t = DetectFormat(head.data(), head.size());
  const std::int64_t size = source.size();
  // A camera raw file's image directories may lie beyond the first bytes.
  if (t == FileType::TIFF && size > std::int64_t(head.size()) && codecs::IsCameraRawTiff(source))
    return FileType::RAW;
  // The footer is sought only when nothing was recognised and the source is over 4096 bytes; a
  // size of -1 also ends here.
  if (t != FileType::Unknown || size <= 4096) return t;
  std::uint8_t tail[26];
  // The footer is the last 26 bytes, with the signature at byte 8 of it.
  if (source.read(size - 26, tail, 26) == 26 && std::memcmp(tail + 8, "TRUEVISION-XFILE.", 17) == 0)
    return FileType::TGA;
  return FileType::Unknown;
}

std::optional<ImageExtent> ProbeImage(const ByteSource& source, FileType type) {
  ImageExtent e;
  bool ok = false;
  switch (type) {
    case FileType::JPEG: ok = codecs::ProbeJpeg(source, e); break;
    case FileType::PNG: ok = codecs::ProbePng(source, e); break;
    case FileType::GIF: ok = codecs::ProbeGif(source, e); break;
    case FileType::BMP: ok = codecs::ProbeBmp(source, e); break;
    case FileType::TIFF: ok = codecs::ProbeTiff(source, e); break;
    case FileType::JP2:
    case FileType::J2K: ok = codecs::ProbeJp2(source, e); break;
    case FileType::PCX: ok = codecs::ProbePcx(source, e); break;
    case FileType::TGA: ok = codecs::ProbeTga(source, e); break;
    case FileType::PSD: ok = codecs::ProbePsd(source, e); break;
    case FileType::ICO:
    case FileType::CUR: ok = codecs::ProbeIco(source, e); break;
    case FileType::WMF: ok = codecs::ProbeWmf(source, e); break;
    case FileType::HEIF:
    case FileType::AVIF: ok = codecs::ProbeHeif(source, e); break;
    case FileType::WEBP: ok = codecs::ProbeWebp(source, e); break;
    case FileType::JXL: ok = codecs::ProbeJxl(source, e); break;
    case FileType::RAW: ok = codecs::ProbeRaw(source, e); break;
    default: break;
  }
  // A type without a probe, a failed probe, or a zero or negative side all give no extent.
  if (!ok || e.width <= 0 || e.height <= 0) return std::nullopt;
  return e;
}

std::optional<ImageExtent> ProbeImage(const ByteSource& source) {
  return ProbeImage(source, DetectSourceFormat(source));
}

std::optional<ImageExtent> ProbeImageFile(const std::string& path) {
  const FileSource f(path);
  if (!f.isOpen()) return std::nullopt;
  return ProbeImage(f);
}

}  // namespace bv
