/*
 * Reads and rebuilds the Photoshop resource segment: after a zero-terminated signature it holds a
 * run of "8BIM" resource records, which ForEachResource walks in order and hands to a callback.
 * Extracting copies the data of the first resource with id 0x0404. Replacing copies every other
 * resource byte for byte and appends one new 0x0404 resource.
 */
#include "imaging/codecs/JpegMarkers.h"

#include <cstring>

namespace bv::codecs {

namespace {

constexpr char kSignature[] = "Photoshop 3.0";  // followed by a zero byte
constexpr std::size_t kSignatureSize = sizeof kSignature;  // 14, with the zero

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

struct Resource {
  std::size_t start = 0, end = 0;  // whole resource, padding included
  std::uint16_t id = 0;
  std::size_t dataAt = 0, dataSize = 0;
};

// Walks the resources after the signature; stops at the first malformed one.
template <typename F>
void ForEachResource(const std::uint8_t* d, std::size_t n, F&& f) {
  // Each record is "8BIM", a big-endian 16-bit id, a name padded to even length, a big-endian
  // 32-bit size, then data padded to even length; 12 bytes is the smallest record, one with an
  // empty name and no data.
  std::size_t at = kSignatureSize;
  while (at + 12 <= n && std::memcmp(d + at, "8BIM", 4) == 0) {
    Resource r;
    r.start = at;
    r.id = std::uint16_t((d[at + 4] << 8) | d[at + 5]);
    // The name's length byte counts as well, and the total is rounded up to even: an empty name
    // takes 2 bytes, and a 4-character name takes 6.
    std::size_t nameLen = std::size_t(d[at + 6]) + 1;
    if (nameLen % 2) ++nameLen;
    std::size_t sizeAt = at + 6 + nameLen;
    if (sizeAt + 4 > n) return;
    r.dataSize = Be32(d + sizeAt);
    r.dataAt = sizeAt + 4;
    // A size that runs past the segment ends the walk, so the callback never sees data outside the
    // buffer.
    if (r.dataSize > n - r.dataAt) return;
    r.end = r.dataAt + r.dataSize + (r.dataSize % 2);
    // Only the pad byte of the last resource can be missing; end is clamped so the copy in
    // ReplacePhotoshopIptc stays inside the buffer.
    if (r.end > n) r.end = n;
    f(r);
    at = r.end;
  }
}

}  // namespace

bool IsPhotoshopSegment(const std::uint8_t* d, std::size_t n) {
  return d && n >= kSignatureSize && std::memcmp(d, kSignature, kSignatureSize) == 0;
}

bool ExtractPhotoshopIptc(const std::uint8_t* d, std::size_t n, std::vector<std::uint8_t>& iptc) {
  if (!IsPhotoshopSegment(d, n)) return false;
  bool found = false;
  ForEachResource(d, n, [&](const Resource& r) {
    if (found || r.id != 0x0404) return;
    iptc.assign(d + r.dataAt, d + r.dataAt + r.dataSize);
    found = true;
  });
  return found;
}

std::vector<std::uint8_t> ReplacePhotoshopIptc(const std::uint8_t* d, std::size_t n,
                                               const std::vector<std::uint8_t>& iptc) {
  // The signature with its zero byte comes first, so the result is a valid segment even when no
  // resource follows.
  std::vector<std::uint8_t> out(kSignature, kSignature + kSignatureSize);
  if (IsPhotoshopSegment(d, n)) {
    ForEachResource(d, n, [&](const Resource& r) {
      if (r.id != 0x0404) out.insert(out.end(), d + r.start, d + r.end);
    });
  }
  if (!iptc.empty()) {
    const std::uint32_t size = std::uint32_t(iptc.size());
    // The name is empty (a zero length byte and a zero pad byte), so the size comes right after; 5
    // bytes of IPTC get size 5 and one trailing zero pad byte.
    const std::uint8_t head[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0,
                                 std::uint8_t(size >> 24), std::uint8_t(size >> 16),
                                 std::uint8_t(size >> 8), std::uint8_t(size)};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), iptc.begin(), iptc.end());
    if (size % 2) out.push_back(0);
  }
  return out;
}

}  // namespace bv::codecs
