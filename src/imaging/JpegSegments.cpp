/*
 * Walks a JPEG's marker segments without decoding. ListJpegSegments is the one parser, and the
 * other functions work from the offsets it records. The Exif replacer rebuilds the file by copying
 * byte ranges between those offsets, dropping old Exif segments and splicing a new one in.
 */
#include "imaging/JpegSegments.h"

#include <cstring>

#include "imaging/codecs/JpegMarkers.h"

namespace bv {

namespace {

// The largest length value, 65535, less the length field's own two bytes.
constexpr std::size_t kMaxSegmentPayload = 65533;

bool IsExif(const std::uint8_t* d, const JpegSegment& s) {
  return s.marker == 0xE1 && s.dataSize >= 6 && std::memcmp(d + s.dataOffset, "Exif\0\0", 6) == 0;
}

}  // namespace

bool ListJpegSegments(const std::uint8_t* d, std::size_t n, std::vector<JpegSegment>& out) {
  out.clear();
  if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 2 <= n) {
    if (d[at] != 0xFF) return false;
    const std::uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // SOS or EOI ends the header successfully; entropy-coded data after it is not stepped through.
    if (marker == 0xDA || marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (at + 4 > n) return false;
    // The big-endian length counts itself but not the marker: a length of 16 at offset 2 gives an
    // 18-byte segment whose 14 payload bytes start at 6.
    const std::size_t len = std::size_t((d[at + 2] << 8) | d[at + 3]);
    if (len < 2 || at + 2 + len > n) return false;
    out.push_back(JpegSegment{marker, at, 2 + len, at + 4, len - 2});
    at += 2 + len;
  }
  return false;
}

bool JpegFrameSize(const std::uint8_t* d, std::size_t n, int& width, int& height) {
  std::vector<JpegSegment> segs;
  // The list is used even when the walk failed part way, so a frame header before a truncation is
  // still found.
  ListJpegSegments(d, n, segs);
  for (const JpegSegment& s : segs) {
    // SOF markers are 0xC0 to 0xCF without DHT, JPG and DAC; their payload starts with the
    // precision byte, then height and width.
    const bool sof = s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 &&
                     s.marker != 0xCC;
    if (!sof || s.dataSize < 5) continue;
    const std::uint8_t* p = d + s.dataOffset;
    height = (p[1] << 8) | p[2];
    width = (p[3] << 8) | p[4];
    return true;
  }
  return false;
}

bool ExtractJpegMetadata(const std::uint8_t* d, std::size_t n, std::vector<std::uint8_t>& exif,
                         std::vector<std::uint8_t>& iptc) {
  exif.clear();
  iptc.clear();
  std::vector<JpegSegment> segs;
  // Data is refused only when no segment at all could be listed.
  if (!ListJpegSegments(d, n, segs) && segs.empty()) return false;
  for (const JpegSegment& s : segs) {
    if (exif.empty() && IsExif(d, s))
      exif.assign(d + s.dataOffset + 6, d + s.dataOffset + s.dataSize);
    if (iptc.empty() && s.marker == 0xED)
      codecs::ExtractPhotoshopIptc(d + s.dataOffset, s.dataSize, iptc);
  }
  return true;
}

bool ReplaceJpegExif(std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& exif) {
  if (exif.size() + 6 > kMaxSegmentPayload) return false;
  std::vector<JpegSegment> segs;
  if (!ListJpegSegments(jpeg.data(), jpeg.size(), segs)) return false;
  // After a leading 18-byte APP0 at offset 2, for example, the new block goes at 20.
  std::size_t insertAt = 2;
  for (const JpegSegment& s : segs) {
    if (s.marker != 0xE0) break;
    insertAt = s.offset + s.size;
  }
  std::vector<std::uint8_t> out;
  out.reserve(jpeg.size() + exif.size() + 10);
  std::size_t copied = 0;
  auto copyTo = [&](std::size_t end) {
    out.insert(out.end(), jpeg.begin() + long(copied), jpeg.begin() + long(end));
    copied = end;
  };
  auto insertExif = [&] {
    if (exif.empty()) return;
    // Counts the length field (2), the Exif identifier (6) and the payload; the kMaxSegmentPayload
    // check keeps it within 65535.
    const std::size_t len = exif.size() + 8;
    const std::uint8_t head[] = {0xFF, 0xE1, std::uint8_t(len >> 8), std::uint8_t(len & 0xFF),
                                 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), exif.begin(), exif.end());
  };
  bool inserted = false;
  for (const JpegSegment& s : segs) {
    if (!inserted && s.offset >= insertAt) {
      copyTo(insertAt);
      insertExif();
      inserted = true;
    }
    // APP1 ends the APP0 scan, so every Exif segment lies at or after insertAt and the copy never
    // runs backwards.
    if (IsExif(jpeg.data(), s)) {
      copyTo(s.offset);
      copied = s.offset + s.size;  // drop the old block
    }
  }
  if (!inserted) {
    copyTo(insertAt);
    insertExif();
  }
  copyTo(jpeg.size());
  jpeg.swap(out);
  return true;
}

}  // namespace bv
