#pragma once

// A small camera raw file made in the test: a DNG holding an uncompressed 12-bit RGGB mosaic of
// smooth gradients, the colour data a raw developer needs, an Orientation and an Exif
// DateTimeOriginal. Optionally an 8-bit RGB preview of a single colour in a second directory.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace bv::test {

struct DngOptions {
  int width = 64;
  int height = 48;
  int orientation = 6;
  std::string dateTaken = "2021:06:15 10:20:30";
  // The width the header states (0: the true one), to make a file that lies about its size.
  std::uint32_t statedWidth = 0;
  // A preview of previewWidth x previewHeight pixels, all of previewColor, when both are > 0.
  int previewWidth = 0;
  int previewHeight = 0;
  std::uint8_t previewColor[3] = {20, 40, 200};
};

namespace dng_detail {

struct Entry {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::vector<std::uint8_t> value;
};

inline void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
inline Entry Short(std::uint16_t tag, std::vector<std::uint32_t> v) {
  Entry e{tag, 3, std::uint32_t(v.size()), {}};
  for (std::uint32_t x : v) Put16(e.value, x);
  return e;
}
inline Entry Long(std::uint16_t tag, std::uint32_t v) {
  Entry e{tag, 4, 1, {}};
  Put32(e.value, v);
  return e;
}
inline Entry Ascii(std::uint16_t tag, const std::string& s) {
  Entry e{tag, 2, std::uint32_t(s.size() + 1), {s.begin(), s.end()}};
  e.value.push_back(0);
  return e;
}
inline Entry Bytes(std::uint16_t tag, std::vector<std::uint8_t> v) {
  return Entry{tag, 1, std::uint32_t(v.size()), std::move(v)};
}
inline Entry Rationals(std::uint16_t tag, std::uint16_t type, std::vector<double> v) {
  Entry e{tag, type, std::uint32_t(v.size()), {}};
  for (double x : v) {
    Put32(e.value, std::uint32_t(std::int32_t(x * 10000)));
    Put32(e.value, 10000);
  }
  return e;
}

// Appends a directory at the end of the file (entries sorted by tag) and returns its offset.
inline std::uint32_t AppendIfd(std::vector<std::uint8_t>& f, std::vector<Entry> entries,
                               std::uint32_t next) {
  if (f.size() % 2) f.push_back(0);
  const std::uint32_t at = std::uint32_t(f.size());
  std::uint32_t extra = at + 2 + 12 * std::uint32_t(entries.size()) + 4;
  std::vector<std::uint8_t> tail;
  Put16(f, std::uint32_t(entries.size()));
  for (const Entry& e : entries) {
    Put16(f, e.tag);
    Put16(f, e.type);
    Put32(f, e.count);
    if (e.value.size() <= 4) {
      std::vector<std::uint8_t> v = e.value;
      v.resize(4, 0);
      f.insert(f.end(), v.begin(), v.end());
    } else {
      Put32(f, extra + std::uint32_t(tail.size()));
      tail.insert(tail.end(), e.value.begin(), e.value.end());
      if (tail.size() % 2) tail.push_back(0);
    }
  }
  Put32(f, next);
  f.insert(f.end(), tail.begin(), tail.end());
  return at;
}

}  // namespace dng_detail

inline std::vector<std::uint8_t> MakeDng(const DngOptions& o = {}) {
  using namespace dng_detail;
  std::vector<std::uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  const std::uint32_t exifAt = AppendIfd(f, {Ascii(36867, o.dateTaken)}, 0);
  // The mosaic: red rises to the right, green downwards, blue along the diagonal.
  const std::uint32_t rawAt = std::uint32_t(f.size());
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x) {
      const int r = 4000 * x / o.width, g = 3000 * y / o.height + 500,
                b = 2000 * (x + y) / (o.width + o.height) + 300;
      const int site = (y % 2) * 2 + (x % 2);
      Put16(f, std::uint32_t(site == 0 ? r : site == 3 ? b : g));
    }
  const std::uint32_t rawBytes = std::uint32_t(f.size()) - rawAt;
  std::uint32_t previewIfd = 0;
  if (o.previewWidth > 0 && o.previewHeight > 0) {
    const std::uint32_t pixelsAt = std::uint32_t(f.size());
    for (int i = 0; i < o.previewWidth * o.previewHeight; ++i)
      f.insert(f.end(), o.previewColor, o.previewColor + 3);
    const std::uint32_t n = std::uint32_t(f.size()) - pixelsAt;
    previewIfd =
        AppendIfd(f,
                  {Long(254, 1), Long(256, std::uint32_t(o.previewWidth)),
                   Long(257, std::uint32_t(o.previewHeight)), Short(258, {8, 8, 8}),
                   Short(259, {1}), Short(262, {2}), Long(273, pixelsAt), Short(277, {3}),
                   Long(278, std::uint32_t(o.previewHeight)), Long(279, n), Short(284, {1})},
                  0);
  }
  const std::uint32_t width = o.statedWidth ? o.statedWidth : std::uint32_t(o.width);
  const std::uint32_t ifd0 =
      AppendIfd(f,
                {Long(254, 0),
                 Long(256, width),
                 Long(257, std::uint32_t(o.height)),
                 Short(258, {16}),
                 Short(259, {1}),
                 Short(262, {32803}),
                 Ascii(271, "Testcam"),
                 Ascii(272, "T1"),
                 Long(273, rawAt),
                 Short(274, {std::uint32_t(o.orientation)}),
                 Short(277, {1}),
                 Long(278, std::uint32_t(o.height)),
                 Long(279, rawBytes),
                 Short(284, {1}),
                 Short(33421, {2, 2}),
                 Bytes(33422, {0, 1, 1, 2}),
                 Long(34665, exifAt),
                 Bytes(50706, {1, 4, 0, 0}),
                 Ascii(50708, "Testcam T1"),
                 Short(50717, {4095}),
                 Rationals(50721, 10, {1.0, -0.3, -0.1, -0.4, 1.3, 0.1, -0.1, 0.2, 0.6}),
                 Rationals(50728, 5, {0.5, 1.0, 0.7}),
                 Short(50778, {21})},
                previewIfd);
  for (int i = 0; i < 4; ++i) f[4 + std::size_t(i)] = std::uint8_t(ifd0 >> (8 * i));
  return f;
}

inline QByteArray MakeDngBytes(const DngOptions& o = {}) {
  const std::vector<std::uint8_t> f = MakeDng(o);
  return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}

}  // namespace bv::test
