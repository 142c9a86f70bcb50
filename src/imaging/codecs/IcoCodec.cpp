/*
 * Reads icon and cursor files. ReadIco walks the 16-byte directory entries that follow a 6-byte
 * header. Inspect takes each entry's real size and depth from its embedded PNG or bitmap header,
 * and the entries are then tried largest and deepest first. PNG entries go to ReadPng and bitmap
 * entries to DecodeDib, which produces 8-bit RGB plus an alpha plane. The first entry that decodes
 * to a non-empty image wins, and at most eight distinct data offsets are attempted.
 */
#include <algorithm>
#include <cstring>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// Callers must ensure the 2 or 4 bytes read are inside the buffer.
std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

constexpr std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// One directory entry with the size and depth its image data really has.
struct Entry {
  // data points into the caller's buffer. size is already capped to the bytes actually present
  // after the entry's offset.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::int64_t width = 0, height = 0;
  // Bits per pixel: a PNG with bit depth 8 and colour type 6 gives 8 × 4 = 32. Palette and grey
  // types count as one sample.
  int depth = 0;
  bool png = false;
};

// Only the sides are checked here; the area limit is left to the decoders.
bool InLimits(const Entry& e) {
  return e.width > 0 && e.height > 0 && e.width <= ImageLimits::kMaxSide &&
         e.height <= ImageLimits::kMaxSide;
}

// Fills size and depth from the entry's own header (the directory's bytes are often wrong).
bool Inspect(Entry& e, const std::uint8_t* dirEntry) {
  // 33 bytes covers the signature plus the whole first chunk, so the width at 16, height at 20,
  // bit depth at 24 and colour type at 25 are all in range.
  if (e.size >= 33 && std::memcmp(e.data, kPngMagic, 8) == 0) {
    e.png = true;
    e.width = Be32(e.data + 16);
    e.height = Be32(e.data + 20);
    const int bitDepth = e.data[24], colourType = e.data[25];
    const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    e.depth = bitDepth * samples;
    return InLimits(e);
  }
  // A bitmap header's height counts the colour rows plus the mask rows, so a header that says
  // 32x64 describes a 32x32 icon.
  if (e.size < 40 || Le32(e.data) < 40) return false;
  e.width = std::int32_t(Le32(e.data + 4));
  e.height = std::int32_t(Le32(e.data + 8)) / 2;
  e.depth = int(Le16(e.data + 14));
  if (e.width <= 0 || e.height <= 0) {
    // Fall back to the directory for a sizeless header.
    e.width = dirEntry[0] ? dirEntry[0] : 256;
    e.height = dirEntry[1] ? dirEntry[1] : 256;
  }
  return InLimits(e);
}

// Decodes a device-independent bitmap entry: colour rows bottom-up, then the 1-bit AND mask
// (1 = transparent). A 32-bit entry with any non-zero alpha uses its own alpha instead.
bool DecodeDib(const Entry& e, Image& img, std::string& error) {
  // Inspect has already required at least 40 bytes, so the header reads up to offset 36 stay in
  // range.
  const std::uint8_t* d = e.data;
  const std::size_t n = e.size;
  const std::uint32_t headerSize = Le32(d);
  const std::int64_t width = std::int32_t(Le32(d + 4));
  const std::int64_t fullHeight = std::int32_t(Le32(d + 8));
  const int bits = int(Le16(d + 14));
  const std::uint32_t compression = Le32(d + 16);
  std::uint32_t colours = Le32(d + 32);
  // A fullHeight below 2 would halve to zero rows.
  if (width <= 0 || fullHeight < 2 || headerSize > n) {
    error = "ICO: invalid bitmap header";
    return false;
  }
  const std::int64_t height = fullHeight / 2;
  if (width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide ||
      width * height > ImageLimits::kMaxPixels) {
    error = "ICO: image too large";
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    error = "ICO: unsupported bit depth";
    return false;
  }
  // Only uncompressed data, or bit fields (3) at 16 or 32 bits, are accepted.
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) {
    error = "ICO: unsupported compression";
    return false;
  }
  std::size_t pos = headerSize;
  // Bit-field masks follow a 40-byte header; default layouts are assumed for them.
  if (compression == 3 && headerSize == 40) pos += 12;
  std::vector<std::uint8_t> palette;
  if (bits <= 8) {
    // The palette is always sized for all 2^bits entries and zero-filled, so every index the pixel
    // bits can form stays in range. A 4-bit entry listing 5 colours gets 16 slots, 11 of them
    // black.
    const std::uint32_t maxColours = 1u << bits;
    if (colours == 0 || colours > maxColours) colours = maxColours;
    if (pos > n || (n - pos) / 4 < colours) {
      error = "ICO: file truncated";
      return false;
    }
    palette.assign(std::size_t(maxColours) * 4, 0);
    std::memcpy(palette.data(), d + pos, std::size_t(colours) * 4);
    pos += std::size_t(colours) * 4;
  }
  // Rows are padded to 4 bytes. At width 5 and 4 bits, (20 + 31) / 32 = 1 word, which is 4 bytes;
  // the mask row at width 5 is also 4 bytes.
  const std::size_t stride = std::size_t((width * bits + 31) / 32) * 4;
  const std::size_t maskStride = std::size_t((width + 31) / 32) * 4;
  const std::size_t rows = std::size_t(height);
  // Checking in division form keeps stride × rows from overflowing; it also guarantees maskPos ≤ n
  // for the mask test below.
  if (pos > n || (n - pos) / stride < rows) {
    error = "ICO: file truncated";
    return false;
  }
  const std::uint8_t* pixels = d + pos;
  const std::size_t maskPos = pos + stride * rows;
  // A missing or short AND mask counts as fully opaque.
  const std::uint8_t* mask =
      (n - maskPos) / maskStride >= rows ? d + maskPos : nullptr;

  if (!img.allocate(int(width), int(height), true)) {
    error = "ICO: image too large";
    return false;
  }
  // A 32-bit entry whose alpha bytes are all zero is treated as having no alpha and uses the AND
  // mask instead.
  bool ownAlpha = false;
  if (bits == 32)
    for (std::size_t r = 0; r < rows && !ownAlpha; ++r)
      for (std::int64_t x = 0; x < width; ++x)
        if (pixels[r * stride + std::size_t(x) * 4 + 3] != 0) {
          ownAlpha = true;
          break;
        }

  const int w = int(width);
  for (std::size_t r = 0; r < rows; ++r) {
    // Rows are stored bottom-up, so stored row 0 becomes the last image row.
    const int y = int(rows - 1 - r);
    const std::uint8_t* s = pixels + r * stride;
    std::uint8_t* p = img.row(y);
    std::uint8_t* a = img.alphaRow(y);
    for (int x = 0; x < w; ++x, p += 3) {
      std::uint8_t b = 0, g = 0, rr = 0, al = 255;
      if (bits <= 8) {
        // Sub-byte indices are packed most significant first. At 4 bits and x = 3, perByte is 2
        // and shift is 0, so the low nibble of byte 1 is used.
        const int perByte = 8 / bits;
        const int shift = (perByte - 1 - x % perByte) * bits;
        const int index = (s[x / perByte] >> shift) & ((1 << bits) - 1);
        b = palette[std::size_t(index) * 4], g = palette[std::size_t(index) * 4 + 1];
        rr = palette[std::size_t(index) * 4 + 2];
      } else if (bits == 16) {
        // Each 5-bit channel is scaled to 0..255: 31 gives 255 and 16 gives 131.
        const std::uint32_t v = Le16(s + x * 2);
        rr = std::uint8_t(((v >> 10) & 31) * 255 / 31);
        g = std::uint8_t(((v >> 5) & 31) * 255 / 31);
        b = std::uint8_t((v & 31) * 255 / 31);
      } else {
        // 24- and 32-bit pixels are stored blue, green, red, with alpha in the fourth byte at 32
        // bits.
        const std::uint8_t* q = s + std::size_t(x) * std::size_t(bits / 8);
        b = q[0], g = q[1], rr = q[2];
        if (ownAlpha) al = q[3];
      }
      // Mask bits run most significant first, and a set bit makes the pixel fully transparent.
      if (!ownAlpha && mask && ((mask[r * maskStride + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1))
        al = 0;
      p[0] = rr, p[1] = g, p[2] = b;
      a[x] = al;
    }
  }
  // When img reports its alpha as unused, the plane is dropped and samplesPerPixel follows what
  // remains.
  if (!img.alphaUsed()) img.removeAlpha();
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = img.hasAlpha() ? 4 : 3;
  return true;
}

}  // namespace

bool ReadIco(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  // The header holds a reserved word that must be 0, a type of 1 for icons or 2 for cursors, and
  // the entry count.
  if (!data || size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) {
    error = "ICO: not an icon file";
    return false;
  }
  const bool cursor = Le16(data + 2) == 2;
  const std::size_t count = Le16(data + 4);
  // Division form: 3 entries need at least 48 bytes after the header.
  if (count == 0 || (size - 6) / 16 < count) {
    error = "ICO: directory truncated";
    return false;
  }
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* dir = data + 6 + i * 16;
    Entry e;
    const std::size_t length = Le32(dir + 8);
    const std::size_t offset = Le32(dir + 12);
    // Entries with a zero length or an offset past the end are skipped. Inspect drops entries
    // whose header cannot be read or is out of limits.
    if (offset >= size || length == 0) continue;
    e.data = data + offset;
    // Trust the data that is there when the stated length runs past the end.
    e.size = std::min(length, size - offset);
    if (Inspect(e, dir)) entries.push_back(e);
  }
  // Largest first, then deepest; fall back to the next entry when one cannot be decoded.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const std::int64_t areaA = a.width * a.height, areaB = b.width * b.height;
    return areaA != areaB ? areaA > areaB : a.depth > b.depth;
  });
  // Preset so that an empty list still yields a message. Each failure that reports a message
  // overwrites it, so the last such failure wins.
  error = "ICO: no readable image";
  // Each failed entry may have cost a full decode: a directory of thousands of entries pointing
  // at one damaged image must not take thousands of decodes.
  constexpr int kMaxAttempts = 8;
  std::vector<const std::uint8_t*> tried;
  for (const Entry& e : entries) {
    // Entries sharing image data with one already tried are skipped and do not count toward the
    // limit.
    if (std::find(tried.begin(), tried.end(), e.data) != tried.end()) continue;
    if (int(tried.size()) == kMaxAttempts) break;
    tried.push_back(e.data);
    std::string err;
    const bool ok = e.png ? ReadPng(e.data, e.size, img, err) : DecodeDib(e, img, err);
    if (ok && !img.isEmpty()) {
      img.params.fileType = cursor ? FileType::CUR : FileType::ICO;
      return true;
    }
    // Cleared between attempts so that a partial decode does not carry into the next entry.
    img.clearPixels();
    if (!err.empty()) error = err;
  }
  return false;
}

}  // namespace bv::codecs
