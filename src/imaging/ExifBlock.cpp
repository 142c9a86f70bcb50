/*
 * Reads and patches a few IFD0 tags of an Exif TIFF block. TiffView checks the byte-order mark,
 * the magic 42 and the IFD0 offset, then does every read within the buffer. The free functions
 * read the orientation, read the resolution converted to dots per inch, or overwrite the
 * orientation value in place.
 */
#include "imaging/ExifBlock.h"

namespace bv {

namespace {

// A bounds-checked view of a TIFF structure with its byte order.
class TiffView {
 public:
  TiffView(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {
    if (!d_ || n_ < 8) return;
    if (d_[0] == 'I' && d_[1] == 'I') little_ = true;
    else if (d_[0] == 'M' && d_[1] == 'M') little_ = false;
    else return;
    if (u16(2) != 42) return;
    ifd0_ = u32(4);
    ok_ = ifd0_ >= 8 && std::size_t(ifd0_) + 2 <= n_;
  }
  bool ok() const { return ok_; }
  std::uint16_t u16(std::size_t at) const {
    // A read past the end yields 0. A real zero value and a truncated buffer therefore look the
    // same.
    if (at + 2 > n_) return 0;
    return little_ ? std::uint16_t(d_[at] | (d_[at + 1] << 8))
                   : std::uint16_t((d_[at] << 8) | d_[at + 1]);
  }
  std::uint32_t u32(std::size_t at) const {
    if (at + 4 > n_) return 0;
    const std::uint32_t a = d_[at], b = d_[at + 1], c = d_[at + 2], e = d_[at + 3];
    return little_ ? (a | (b << 8) | (c << 16) | (e << 24)) : ((a << 24) | (b << 16) | (c << 8) | e);
  }
  // Offset of the 12-byte IFD0 entry for a tag, or 0 when absent.
  std::size_t findEntry(std::uint16_t tag) const {
    if (!ok_) return 0;
    const std::size_t count = u16(ifd0_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = std::size_t(ifd0_) + 2 + i * 12;
      if (e + 12 > n_) return 0;
      if (u16(e) == tag) return e;
    }
    return 0;
  }
  // First value of a SHORT or LONG entry.
  bool integer(std::uint16_t tag, std::uint32_t& v) const {
    const std::size_t e = findEntry(tag);
    if (!e || u32(e + 4) < 1) return false;
    const std::uint16_t type = u16(e + 2);
    // A SHORT or LONG first value sits inline in the entry's value field at e + 8.
    if (type == 3) v = u16(e + 8);
    else if (type == 4) v = u32(e + 8);
    else return false;
    return true;
  }
  bool rational(std::uint16_t tag, double& v) const {
    const std::size_t e = findEntry(tag);
    // A RATIONAL's 8 bytes never fit inline, so e + 8 holds the offset of the numerator and
    // denominator.
    if (!e || u16(e + 2) != 5 || u32(e + 4) < 1) return false;
    const std::size_t at = u32(e + 8);
    if (at + 8 > n_) return false;
    const std::uint32_t num = u32(at), den = u32(at + 4);
    if (den == 0) return false;
    v = double(num) / double(den);
    return true;
  }
  bool little() const { return little_; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  bool little_ = true;
  bool ok_ = false;
  std::uint32_t ifd0_ = 0;
};

}  // namespace

int ExifOrientationOf(const std::uint8_t* data, std::size_t size) {
  TiffView v(data, size);
  std::uint32_t o = 0;
  if (!v.ok() || !v.integer(0x0112, o)) return 0;
  return int(o);
}

bool ExifResolutionOf(const std::uint8_t* data, std::size_t size, double& dpiX, double& dpiY) {
  TiffView v(data, size);
  double x = 0, y = 0;
  if (!v.ok() || !v.rational(0x011A, x) || !v.rational(0x011B, y) || x <= 0 || y <= 0)
    return false;
  // The default unit is 2 (inches). integer leaves unit unchanged when the tag is missing. Unit 3
  // is per centimetre, so 118.11 becomes 300 dpi.
  std::uint32_t unit = 2;
  v.integer(0x0128, unit);
  if (unit == 3) {
    x *= 2.54;
    y *= 2.54;
  }
  dpiX = x;
  dpiY = y;
  return true;
}

// Only an existing SHORT entry is rewritten; the vector is never resized. The value is cut to 16
// bits and written in the block's byte order.
bool SetExifOrientation(std::vector<std::uint8_t>& exif, int orientation) {
  TiffView v(exif.data(), exif.size());
  const std::size_t e = v.findEntry(0x0112);
  if (!e || v.u16(e + 2) != 3) return false;
  const auto value = std::uint16_t(orientation);
  if (v.little()) {
    exif[e + 8] = std::uint8_t(value & 0xFF);
    exif[e + 9] = std::uint8_t(value >> 8);
  } else {
    exif[e + 8] = std::uint8_t(value >> 8);
    exif[e + 9] = std::uint8_t(value & 0xFF);
  }
  return true;
}

}  // namespace bv
