// Header probes: the pixel size each reader would decode, found with a few small reads and no
// decoding, so that a run can reckon a file's memory before letting it in. A probe reads only
// what it needs, bounds every walk by the data that is there, and fails rather than guess.

#include <algorithm>
#include <cstring>

#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/WmfCommon.h"

namespace bv::codecs {

namespace {

std::uint32_t Be16(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 8 | p[1];
}
std::uint32_t Be32(const std::uint8_t* p) {
  return Be16(p) << 16 | Be16(p + 2);
}
std::uint64_t Be64(const std::uint8_t* p) {
  return std::uint64_t(Be32(p)) << 32 | Be32(p + 4);
}
std::uint32_t Le16(const std::uint8_t* p) {
  return std::uint32_t(p[1]) << 8 | p[0];
}
std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p + 2) << 16 | Le16(p);
}

// Reads exactly n bytes at offset.
bool ReadExact(const ByteSource& src, std::int64_t offset, std::uint8_t* buf, std::size_t n) {
  return offset >= 0 && src.read(offset, buf, n) == n;
}

bool Set(ImageExtent& e, std::int64_t w, std::int64_t h) {
  e.width = w;
  e.height = h;
  return w > 0 && h > 0;
}

// The SIZ marker of a JPEG 2000 codestream at `offset`: the reference grid less its origin.
bool ProbeCodestream(const ByteSource& src, std::int64_t offset, ImageExtent& e) {
  std::uint8_t h[24];
  if (!ReadExact(src, offset, h, sizeof h) || Be16(h) != 0xFF4F || Be16(h + 2) != 0xFF51)
    return false;
  const std::int64_t xsiz = Be32(h + 8), ysiz = Be32(h + 12);
  const std::int64_t xo = Be32(h + 16), yo = Be32(h + 20);
  return Set(e, xsiz - xo, ysiz - yo);
}

bool ProbePngAt(const ByteSource& src, std::int64_t offset, ImageExtent& e) {
  std::uint8_t h[24];
  if (!ReadExact(src, offset, h, sizeof h) || std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) != 0 ||
      std::memcmp(h + 12, "IHDR", 4) != 0)
    return false;
  return Set(e, Be32(h + 16), Be32(h + 20));
}

}  // namespace

bool ProbeJpeg(const ByteSource& src, ImageExtent& e) {
  // Walk the marker segments to the first frame header; every segment moves forward.
  std::int64_t pos = 2;
  const std::int64_t end = src.size();
  for (int steps = 0; pos + 4 <= end && steps < 100000; ++steps) {
    std::uint8_t m[2];
    if (!ReadExact(src, pos, m, 2) || m[0] != 0xFF) return false;
    const int marker = m[1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // image data before any frame header
    std::uint8_t seg[7];
    if (!ReadExact(src, pos + 2, seg, 2)) return false;
    const std::int64_t length = Be16(seg);
    if (length < 2) return false;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (!ReadExact(src, pos + 2, seg, sizeof seg)) return false;
      return Set(e, Be16(seg + 5), Be16(seg + 3));
    }
    pos += 2 + length;
  }
  return false;
}

bool ProbePng(const ByteSource& src, ImageExtent& e) {
  return ProbePngAt(src, 0, e);
}

bool ProbeBmp(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[26];
  if (!ReadExact(src, 0, h, 18)) return false;
  if (Le32(h + 14) == 12) {  // core header: 16-bit sizes
    if (!ReadExact(src, 0, h, 22)) return false;
    return Set(e, Le16(h + 18), Le16(h + 20));
  }
  if (!ReadExact(src, 0, h, 26)) return false;
  const std::int64_t w = std::int32_t(Le32(h + 18));
  const std::int64_t hgt = std::int32_t(Le32(h + 22));
  return Set(e, w, hgt < 0 ? -hgt : hgt);
}

bool ProbeTiff(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[16];
  if (!ReadExact(src, 0, h, 8)) return false;
  const bool little = h[0] == 'I';
  const auto u16 = [&](const std::uint8_t* p) { return little ? Le16(p) : Be16(p); };
  const auto u32 = [&](const std::uint8_t* p) { return little ? Le32(p) : Be32(p); };
  const auto u64 = [&](const std::uint8_t* p) {
    return little ? std::uint64_t(Le32(p + 4)) << 32 | Le32(p) : Be64(p);
  };
  const bool big = u16(h + 2) == 43;
  std::uint64_t ifd = 0;
  if (big) {
    if (!ReadExact(src, 0, h, 16)) return false;
    ifd = u64(h + 8);
  } else {
    ifd = u32(h + 4);
  }
  if (ifd > std::uint64_t(src.size())) return false;
  std::uint8_t c[8];
  if (!ReadExact(src, std::int64_t(ifd), c, big ? 8 : 2)) return false;
  const std::uint64_t count = std::min<std::uint64_t>(big ? u64(c) : u16(c), 4096);
  const std::size_t entrySize = big ? 20 : 12;
  const std::int64_t first = std::int64_t(ifd) + (big ? 8 : 2);
  std::int64_t width = 0, height = 0;
  for (std::uint64_t i = 0; i < count && (width == 0 || height == 0); ++i) {
    std::uint8_t d[20];
    if (!ReadExact(src, first + std::int64_t(i * entrySize), d, entrySize)) return false;
    const std::uint32_t tag = u16(d), type = u16(d + 2);
    const std::uint8_t* value = d + (big ? 12 : 8);
    std::int64_t v = 0;
    if (type == 3)
      v = u16(value);  // SHORT
    else if (type == 4)
      v = u32(value);  // LONG
    else if (type == 16 && big)
      v = std::int64_t(u64(value));  // LONG8
    else
      continue;
    if (tag == 256) width = v;
    if (tag == 257) height = v;
  }
  return Set(e, width, height);
}

bool ProbeJp2(const ByteSource& src, ImageExtent& e) {
  if (ProbeCodestream(src, 0, e)) return true;
  // Walk the boxes, into the header box, to its image header or to the codestream.
  std::int64_t pos = 0, end = src.size();
  for (int steps = 0; pos + 8 <= end && steps < 4096; ++steps) {
    std::uint8_t b[16];
    if (!ReadExact(src, pos, b, 8)) return false;
    std::int64_t length = Be32(b);
    std::int64_t header = 8;
    if (length == 1) {
      if (!ReadExact(src, pos, b, 16)) return false;
      length = std::int64_t(std::min<std::uint64_t>(Be64(b + 8), std::uint64_t(end)));
      header = 16;
    } else if (length == 0) {
      length = end - pos;
    }
    if (length < header) return false;
    if (std::memcmp(b + 4, "jp2h", 4) == 0) {  // a superbox: step into it
      end = std::min(end, pos + length);
      pos += header;
      continue;
    }
    if (std::memcmp(b + 4, "ihdr", 4) == 0) {
      std::uint8_t ih[8];
      if (!ReadExact(src, pos + header, ih, 8)) return false;
      return Set(e, Be32(ih + 4), Be32(ih));
    }
    if (std::memcmp(b + 4, "jp2c", 4) == 0) return ProbeCodestream(src, pos + header, e);
    pos += length;
  }
  return false;
}

bool ProbePcx(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[12];
  if (!ReadExact(src, 0, h, sizeof h)) return false;
  return Set(e, std::int64_t(Le16(h + 8)) - Le16(h + 4) + 1,
             std::int64_t(Le16(h + 10)) - Le16(h + 6) + 1);
}

bool ProbeTga(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[18];
  if (!ReadExact(src, 0, h, sizeof h)) return false;
  return Set(e, Le16(h + 12), Le16(h + 14));
}

bool ProbePsd(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[22];
  if (!ReadExact(src, 0, h, sizeof h)) return false;
  return Set(e, Be32(h + 18), Be32(h + 14));
}

bool ProbeIco(const ByteSource& src, ImageExtent& e) {
  std::uint8_t h[6];
  if (!ReadExact(src, 0, h, sizeof h)) return false;
  const std::size_t count = Le16(h + 4);
  if (count == 0 || 6 + std::int64_t(count) * 16 > src.size()) return false;
  std::vector<std::uint8_t> dir(count * 16);
  if (!ReadExact(src, 6, dir.data(), dir.size())) return false;
  // The reader decodes the largest entry; an entry that says 0 (256 or more) may hold a PNG of
  // any size, so its own header is read for the first few of them.
  std::int64_t best = 0;
  int looked = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* d = dir.data() + i * 16;
    ImageExtent x{d[0] ? d[0] : 256, d[1] ? d[1] : 256};
    if ((d[0] == 0 || d[1] == 0) && looked < 16) {
      ++looked;
      ImageExtent png;
      if (ProbePngAt(src, Le32(d + 12), png)) x = png;
    }
    if (x.pixels() > best) {
      best = x.pixels();
      e = x;
    }
  }
  return best > 0;
}

bool ProbeWmf(const ByteSource&, ImageExtent& e) {
  // A drawing is rendered at most this large on its longest side.
  return Set(e, kWmfMaxRenderedSide, kWmfMaxRenderedSide);
}

}  // namespace bv::codecs
