/*
 * Decodes and encodes Windows BMP data held in memory. ReadBmp runs ParseHeader for the file and
 * info headers (including the 12-byte core header and bit masks) and ReadPalette for indexed
 * depths. It then calls DecodeUncompressed or DecodeRle, both of which write through a Target that
 * turns stored row order into image rows. WriteBmp chooses a depth from the image's bits per
 * sample and samples per pixel, and builds palette indices through the quantizer for indexed
 * depths. It then writes a 40-byte info header, a colour table and bottom-up rows, which
 * EncodeRleRow run-length encodes when asked. ReadBmp records depth, RLE and resolution in the
 * image's params in the form WriteBmp reads back.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/Quantize.h"
#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// Compression codes as stored in the info header; 14 is the size of the file header that precedes
// it.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::size_t kFileHeaderSize = 14;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// One channel described by a bit mask: where it sits and how to widen it to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // The shift is the position of the lowest set bit and bits is the count of set bits; a zero mask
  // makes the channel read as 0.
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    bits = std::popcount(m);
  }
  std::uint8_t get(std::uint32_t v) const {
    if (!bits) return 0;
    const std::uint32_t x = (v & mask) >> shift;
    // Wider channels keep their top 8 bits; narrower ones scale to full range, so a 5-bit value 16
    // becomes 16·255/31 = 131 and 31 becomes 255.
    if (bits >= 8) return std::uint8_t(x >> (bits - 8));
    return std::uint8_t(x * 255u / ((1u << bits) - 1u));
  }
};

struct BmpHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows as stored; negative means top-down
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t xPpm = 0, yPpm = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
  // Decides whether the decoded image gets an alpha plane.
  bool hasAlphaMask = false;
};

// Places decoded pixels into the image: file row fy goes to image row y (bottom-up or not).
struct Target {
  Image& img;
  bool bottomUp;
  // With a height of 100, file row 0 lands on image row 99 when bottom-up.
  int rowOf(std::int64_t fy) const { return bottomUp ? int(img.height() - 1 - fy) : int(fy); }
};

bool ParseHeader(const std::uint8_t* d, std::size_t n, BmpHeader& h, std::size_t& paletteAt,
                 std::string& error) {
  // At least 18 bytes are needed to read the info header's size field at offset 14.
  if (n < kFileHeaderSize + 4 || d[0] != 'B' || d[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  h.headerSize = Le32(d + 14);
  // The info header must be at least 12 bytes and fit within the data after the file header.
  if (h.headerSize < 12 || h.headerSize > n - kFileHeaderSize) {
    error = "truncated BMP header";
    return false;
  }
  const std::uint8_t* ih = d + kFileHeaderSize;
  // The 12-byte core header stores 16-bit unsigned sizes and no compression, so its height is
  // never negative.
  if (h.headerSize == 12) {
    h.width = Le16(ih + 4);
    h.height = Le16(ih + 6);
    h.bitCount = Le16(ih + 10);
  } else {
    if (h.headerSize < 16) {
      error = "bad BMP header";
      return false;
    }
    // Width and height are signed 32-bit here, so a negative height marks top-down storage.
    h.width = std::int32_t(Le32(ih + 4));
    h.height = std::int32_t(Le32(ih + 8));
    h.bitCount = Le16(ih + 14);
    // Fields past the stored header size keep their zero defaults.
    auto field = [&](std::size_t off) { return off + 4 <= h.headerSize ? Le32(ih + off) : 0u; };
    h.compression = field(16);
    h.xPpm = field(24);
    h.yPpm = field(28);
    h.colorsUsed = field(32);
    // Headers of 52 bytes or more hold the red, green and blue masks at offsets 40, 44 and 48.
    if (h.headerSize >= 52) {
      for (int k = 0; k < 3; ++k) h.masks[k] = Le32(ih + 40 + 4 * k);
      h.hasMasks = true;
    }
    if (h.headerSize >= 56) {
      h.masks[3] = Le32(ih + 52);
      h.hasAlphaMask = h.masks[3] != 0;
    }
  }
  paletteAt = kFileHeaderSize + h.headerSize;
  // A plain info header keeps its masks right behind it.
  if (h.headerSize == 40 && (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields)) {
    const std::size_t count = h.compression == kBiAlphaBitfields ? 4 : 3;
    if (paletteAt + 4 * count > n) {
      error = "truncated BMP masks";
      return false;
    }
    for (std::size_t k = 0; k < count; ++k) h.masks[k] = Le32(d + paletteAt + 4 * k);
    h.hasMasks = true;
    h.hasAlphaMask = count == 4 && h.masks[3] != 0;
    paletteAt += 4 * count;
  }
  return true;
}

// Reads the palette (at most 256 entries, and only what the file really holds).
std::vector<Rgb> ReadPalette(const std::uint8_t* d, std::size_t n, const BmpHeader& h,
                             std::size_t at, std::size_t dataAt) {
  std::vector<Rgb> pal;
  if (h.bitCount > 8) return pal;
  // Core headers store 3-byte entries, later headers 4-byte entries with a reserved byte.
  const std::size_t entry = h.headerSize == 12 ? 3 : 4;
  std::size_t count = std::size_t(1) << h.bitCount;
  // colorsUsed only shrinks the table; zero or a larger value means the full 2^bitCount entries.
  if (h.colorsUsed > 0 && h.colorsUsed < count) count = h.colorsUsed;
  // Entries stop at the pixel data offset when that lies beyond the palette start, else at the end
  // of the data, so a short file yields a shorter palette.
  const std::size_t end = std::min(n, dataAt > at ? dataAt : n);
  for (std::size_t i = 0; i < count && at + (i + 1) * entry <= end; ++i) {
    const std::uint8_t* e = d + at + i * entry;
    pal.push_back({e[2], e[1], e[0]});
  }
  return pal;
}

void DecodeUncompressed(const std::uint8_t* src, std::uint64_t stride, const BmpHeader& h,
                        const std::vector<Rgb>& pal, const Target& t) {
  Image& img = t.img;
  const int w = img.width();
  const bool alpha = img.hasAlpha();
  std::uint32_t m[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  // Without bitfields compression the header's masks are ignored and fixed layouts apply: 5-5-5
  // for 16 bits, 8-8-8 with the top byte unused for 32 bits.
  if (!h.hasMasks || (h.compression != kBiBitfields && h.compression != kBiAlphaBitfields)) {
    if (h.bitCount == 16) {
      m[0] = 0x7C00;
      m[1] = 0x03E0;
      m[2] = 0x001F;
    } else {
      m[0] = 0x00FF0000;
      m[1] = 0x0000FF00;
      m[2] = 0x000000FF;
    }
  }
  // The alpha mask is used only when the image was allocated with an alpha plane.
  const Channel cr(m[0]), cg(m[1]), cb(m[2]), ca(alpha ? m[3] : 0);
  for (int fy = 0; fy < img.height(); ++fy) {
    const std::uint8_t* s = src + stride * std::uint64_t(fy);
    const int y = t.rowOf(fy);
    std::uint8_t* p = img.row(y);
    std::uint8_t* a = alpha ? img.alphaRow(y) : nullptr;
    switch (h.bitCount) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const int bits = h.bitCount, perByte = 8 / bits, maskBits = (1 << bits) - 1;
        for (int x = 0; x < w; ++x, p += 3) {
          // Pixels are packed from the high bits: at 4 bits per pixel x = 0 uses shift 4 and x = 1
          // shift 0; at 1 bit x = 0 uses shift 7.
          const int shift = 8 - bits * (x % perByte + 1);
          const std::size_t idx = std::size_t((s[x / perByte] >> shift) & maskBits);
          // An index past the palette's end draws black.
          const Rgb c = idx < pal.size() ? pal[idx] : Rgb{0, 0, 0};
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
        }
        break;
      }
      case 24:
        for (int x = 0; x < w; ++x, p += 3, s += 3) {
          p[0] = s[2];
          p[1] = s[1];
          p[2] = s[0];
        }
        break;
      case 16:
      case 32: {
        const int bytes = h.bitCount / 8;
        for (int x = 0; x < w; ++x, p += 3, s += bytes) {
          const std::uint32_t v = bytes == 2 ? Le16(s) : Le32(s);
          p[0] = cr.get(v);
          p[1] = cg.get(v);
          p[2] = cb.get(v);
          if (a) a[x] = ca.get(v);
        }
        break;
      }
      default:
        break;
    }
  }
}

// RLE8 and RLE4: encoded runs, absolute runs, end of line, end of bitmap and delta escapes.
// Pixels that would land outside the image are dropped; data that ends early leaves the
// rest of the picture black.
void DecodeRle(const std::uint8_t* src, std::size_t n, bool four, const std::vector<Rgb>& pal,
               const Target& t) {
  Image& img = t.img;
  const std::int64_t w = img.width(), h = img.height();
  std::int64_t x = 0, fy = 0;
  auto put = [&](int idx) {
    // Pixels outside the image are skipped, but x still advances, so later pixels on the row keep
    // their columns.
    if (x >= 0 && x < w && fy >= 0 && fy < h) {
      const Rgb c = std::size_t(idx) < pal.size() ? pal[std::size_t(idx)] : Rgb{0, 0, 0};
      std::uint8_t* p = img.row(t.rowOf(fy)) + x * 3;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
    ++x;
  };
  std::size_t i = 0;
  // Decoding also stops once the row index reaches the image height.
  while (i + 1 < n && fy < h) {
    const int count = src[i], value = src[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k)
        put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++fy;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      // Delta moves right and down by the next two bytes and leaves the skipped pixels untouched.
      if (i + 1 >= n) break;
      x += src[i];
      fy += src[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // RLE4 absolute data holds two pixels per byte, rounded up: 5 pixels take 3 bytes.
      const std::size_t bytes = four ? std::size_t(value + 1) / 2 : std::size_t(value);
      if (i + bytes > n) break;
      for (int k = 0; k < value; ++k)
        put(four ? ((k & 1) ? src[i + std::size_t(k / 2)] & 15 : src[i + std::size_t(k / 2)] >> 4)
                 : src[i + std::size_t(k)]);
      // The data is padded to an even byte count, so 3 bytes advance the position by 4.
      i += bytes + (bytes & 1);
    }
  }
}

void PutLe16(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.push_back(std::uint8_t(v));
  o.push_back(std::uint8_t(v >> 8));
}
void PutLe32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  PutLe16(o, v & 0xFFFF);
  PutLe16(o, v >> 16);
}

// Run-length encodes one row of palette indices (RLE8, or RLE4 with one index per nibble):
// runs of three or more equal pixels are encoded, stretches without such runs go out as
// absolute runs (or single encoded pixels when shorter than three).
void EncodeRleRow(const std::uint8_t* idx, int w, bool four, std::vector<std::uint8_t>& o) {
  auto runAt = [&](int i) {
    int r = 1;
    while (i + r < w && r < 255 && idx[i + r] == idx[i]) ++r;
    return r;
  };
  auto encoded = [&](int count, int v) {
    o.push_back(std::uint8_t(count));
    o.push_back(std::uint8_t(four ? (v << 4) | v : v));
  };
  int i = 0;
  while (i < w) {
    const int r = runAt(i);
    // Runs of three or more go out as a count and value pair; in RLE4 the index fills both
    // nibbles, so every pixel of the run repeats it.
    if (r >= 3) {
      encoded(r, idx[i]);
      i += r;
      continue;
    }
    int j = i;
    while (j < w && j - i < 255 && runAt(j) < 3) ++j;
    const int len = j - i;
    // An absolute run needs a length of at least 3, because 0, 1 and 2 after a zero byte mean end
    // of line, end of bitmap and delta; shorter stretches are written as one-pixel encoded runs.
    if (len < 3) {
      for (int k = i; k < j; ++k) encoded(1, idx[k]);
    } else {
      o.push_back(0);
      o.push_back(std::uint8_t(len));
      std::size_t bytes = 0;
      if (four) {
        for (int k = 0; k < len; k += 2) {
          const int hi = idx[i + k], lo = k + 1 < len ? idx[i + k + 1] : 0;
          o.push_back(std::uint8_t((hi << 4) | lo));
          ++bytes;
        }
      } else {
        o.insert(o.end(), idx + i, idx + j);
        bytes = std::size_t(len);
      }
      // Absolute data is padded to a 16-bit boundary, as the reader expects.
      if (bytes & 1) o.push_back(0);
    }
    i = j;
  }
}

}  // namespace

bool ReadBmp(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  BmpHeader h;
  std::size_t paletteAt = 0;
  if (!data) {
    error = "not a BMP file";
    return false;
  }
  if (!ParseHeader(data, size, h, paletteAt, error)) return false;

  const bool rle8 = h.compression == kBiRle8, rle4 = h.compression == kBiRle4;
  const bool bitfields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
  const int bpp = h.bitCount;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    error = "unsupported BMP bit depth";
    return false;
  }
  // Each compression must match its depth: RLE8 with 8 bits, RLE4 with 4, bitfields with 16 or 32;
  // uncompressed data is allowed at every accepted depth.
  if (!(h.compression == kBiRgb || (rle8 && bpp == 8) || (rle4 && bpp == 4) ||
        (bitfields && (bpp == 16 || bpp == 32)))) {
    error = "unsupported BMP compression";
    return false;
  }
  const bool bottomUp = h.height > 0;
  const std::int64_t width = h.width, height = bottomUp ? h.height : -h.height;
  // Sides and pixel count are checked against the program's limits before anything is allocated;
  // the 64-bit product of two 32-bit values cannot overflow.
  if (width <= 0 || height <= 0 || width > ImageLimits::kMaxSide ||
      height > ImageLimits::kMaxSide || width * height > ImageLimits::kMaxPixels) {
    error = "bad BMP image size";
    return false;
  }

  // The pixel data offset is read from the file header at byte 10.
  std::size_t dataAt = Le32(data + 10);
  // The palette is read before the offset check because the fallback offset depends on how many
  // entries it really holds.
  const std::vector<Rgb> pal = ReadPalette(data, size, h, paletteAt, dataAt);
  if (dataAt < paletteAt || dataAt >= size) {
    // A missing or wrong offset: the pixels follow the palette.
    dataAt = paletteAt + pal.size() * (h.headerSize == 12 ? 3 : 4);
    if (dataAt >= size) {
      error = "BMP has no pixel data";
      return false;
    }
  }
  // An indexed file whose palette could not be read is rejected.
  if (bpp <= 8 && pal.empty()) {
    error = "BMP palette missing";
    return false;
  }
  // Rows are padded to 4 bytes: 10 pixels at 24 bits take 240 bits, rounded up to 256, so 32
  // bytes.
  const std::uint64_t stride = ((std::uint64_t(width) * std::uint64_t(bpp) + 31) / 32) * 4;
  if (!rle8 && !rle4) {
    // The last row may lack its padding; anything shorter is truncated.
    const std::uint64_t need =
        stride * std::uint64_t(height - 1) + (std::uint64_t(width) * std::uint64_t(bpp) + 7) / 8;
    // For 10 x 5 pixels at 24 bits this needs 4·32 + 30 = 158 bytes. RLE data is not checked here
    // because the decoder stops at the end of the data.
    if (need > size - dataAt) {
      error = "truncated BMP pixel data";
      return false;
    }
  }

  // Alpha is kept only for 16 and 32 bits with a non-zero alpha mask.
  const bool alpha = (bpp == 16 || bpp == 32) && h.hasAlphaMask;
  if (!img.allocate(int(width), int(height), alpha)) {
    error = "BMP image too large";
    return false;
  }
  const Target target{img, bottomUp};
  if (rle8 || rle4)
    DecodeRle(data + dataAt, size - dataAt, rle4, pal, target);
  else
    DecodeUncompressed(data + dataAt, stride, h, pal, target);

  IOParams& p = img.params;
  p.fileType = FileType::BMP;
  // The recorded depth lets WriteBmp choose the same one again: indexed depths as one sample of
  // bpp bits, 16 bits as three 5-bit samples, 24 and 32 bits as three 8-bit samples.
  if (bpp <= 8) {
    p.bitsPerSample = bpp;
    p.samplesPerPixel = 1;
  } else if (bpp == 16) {
    p.bitsPerSample = 5;
    p.samplesPerPixel = 3;
  } else {
    p.bitsPerSample = 8;
    p.samplesPerPixel = 3;
  }
  p.bmp.rle = rle8 || rle4;
  // Pixels per metre become dots per inch: 3780 · 0.0254 ≈ 96.
  if (h.xPpm > 0 && h.yPpm > 0) {
    p.dpiX = double(h.xPpm) * 0.0254;
    p.dpiY = double(h.yPpm) * 0.0254;
  }
  return true;
}

bool WriteBmp(const Image& img, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (img.isEmpty()) {
    error = "no image to write";
    return false;
  }
  const IOParams& p = img.params;
  // File depth and palette size from bits per sample x samples per pixel.
  int bpp = 24;
  int colors = 0;
  // 1 bit per sample writes 1 bpp with 2 colours, 2 to 4 bits write 4 bpp, and 5 bits or more
  // write 8 bpp with at most 256 colours; three 5-bit samples write 16 bpp and anything else
  // writes 24 bpp.
  if (p.samplesPerPixel == 1 && p.bitsPerSample >= 1) {
    if (p.bitsPerSample == 1) {
      bpp = 1;
      colors = 2;
    } else if (p.bitsPerSample <= 4) {
      bpp = 4;
      colors = 1 << p.bitsPerSample;
    } else {
      bpp = 8;
      colors = p.bitsPerSample < 8 ? 1 << p.bitsPerSample : 256;
    }
  } else if (p.samplesPerPixel == 3 && p.bitsPerSample == 5) {
    bpp = 16;
  }
  // RLE is written only for 4- and 8-bit depths, the only ones the format run-length encodes.
  const bool rle = p.bmp.rle && (bpp == 8 || bpp == 4);

  const int w = img.width(), h = img.height();
  Palette pal;
  std::vector<std::uint8_t> indices;
  // Indexed depths get a row-major table of palette indices, one byte per pixel.
  if (bpp == 1) {
    pal = BlackWhitePalette();
    MapToBlackWhite(img, indices);
  } else if (bpp <= 8) {
    pal = BuildPalette(img, colors);
    MapToPalette(img, pal, indices);
  }

  const std::uint64_t stride = ((std::uint64_t(w) * std::uint64_t(bpp) + 31) / 32) * 4;
  std::vector<std::uint8_t> pixels;
  if (rle) {
    // Rows are emitted from the image's last row upward, matching the positive height written
    // below.
    for (int y = h - 1; y >= 0; --y) {
      EncodeRleRow(indices.data() + std::size_t(y) * std::size_t(w), w, bpp == 4, pixels);
      pixels.push_back(0);
      pixels.push_back(y > 0 ? 0 : 1);  // end of line, or end of bitmap after the last row
    }
  } else {
    const std::uint64_t total = stride * std::uint64_t(h);
    // The cap keeps the file size within 32 bits, with room left for the headers and a 256-entry
    // table.
    if (total > 0xFFFFFFFFull - 2048) {
      error = "image too large for BMP";
      return false;
    }
    // The buffer starts zeroed because the indexed branch ORs bits into it and the row padding
    // must stay 0.
    pixels.assign(std::size_t(total), 0);
    for (int y = 0; y < h; ++y) {
      // Image row y goes to stored row h-1-y for bottom-up order.
      std::uint8_t* d = pixels.data() + stride * std::uint64_t(h - 1 - y);
      const std::uint8_t* s = img.row(y);
      if (bpp == 24) {
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
      } else if (bpp == 16) {
        for (int x = 0; x < w; ++x, s += 3, d += 2) {
          // 5-5-5 keeps the top five bits of each channel: (255, 128, 0) packs to 31<<10 | 16<<5 |
          // 0 = 0x7E00.
          const unsigned v = unsigned(s[0] >> 3) << 10 | unsigned(s[1] >> 3) << 5 | unsigned(s[2] >> 3);
          d[0] = std::uint8_t(v);
          d[1] = std::uint8_t(v >> 8);
        }
      } else {
        const std::uint8_t* idx = indices.data() + std::size_t(y) * std::size_t(w);
        const int perByte = 8 / bpp;
        for (int x = 0; x < w; ++x)
          d[x / perByte] |= std::uint8_t(idx[x] << (8 - bpp * (x % perByte + 1)));
      }
    }
  }

  // The table always has 2^bpp entries; colours the palette lacks are written as black.
  const std::uint32_t tableEntries = bpp <= 8 ? (1u << bpp) : 0;
  // Pixel data begins after the 14-byte file header, the 40-byte info header and 4 bytes per table
  // entry.
  const std::uint64_t offBits = kFileHeaderSize + 40 + std::uint64_t(tableEntries) * 4;
  const std::uint64_t fileSize = offBits + pixels.size();
  if (fileSize > 0xFFFFFFFFull) {
    error = "image too large for BMP";
    return false;
  }
  auto ppm = [](double dpi) {
    // Dots per inch become pixels per metre, so 96 dpi gives 96 / 0.0254 ≈ 3780; an unset or
    // out-of-range value writes 0.
    return dpi > 0 && dpi < 1e6 ? std::uint32_t(std::lround(dpi / 0.0254)) : 0u;
  };
  out.reserve(std::size_t(fileSize));
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, std::uint32_t(fileSize));
  PutLe32(out, 0);
  PutLe32(out, std::uint32_t(offBits));
  // 40-byte info header: positive height (bottom-up), one plane, depth, compression, data size,
  // resolution, colours used and 0 important colours.
  PutLe32(out, 40);
  PutLe32(out, std::uint32_t(w));
  PutLe32(out, std::uint32_t(h));
  PutLe16(out, 1);
  PutLe16(out, std::uint32_t(bpp));
  PutLe32(out, rle ? (bpp == 8 ? kBiRle8 : kBiRle4) : kBiRgb);
  PutLe32(out, std::uint32_t(pixels.size()));
  PutLe32(out, ppm(p.dpiX));
  PutLe32(out, ppm(p.dpiY));
  PutLe32(out, tableEntries);
  PutLe32(out, 0);
  for (std::uint32_t i = 0; i < tableEntries; ++i) {
    const Rgb c = i < pal.colors.size() ? pal.colors[i] : Rgb{0, 0, 0};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return true;
}

}  // namespace bv::codecs
