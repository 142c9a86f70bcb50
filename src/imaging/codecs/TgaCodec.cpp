/*
 * Decodes TGA images held in memory into 8-bit RGB rows with an optional alpha plane. ReadTga
 * checks the 18-byte header, skips the ID field and converts any colour map once through
 * UnpackColour. ReadPixelStream then expands raw or run-length packets into a buffer of stored
 * pixels. A last pass maps each stored pixel through the palette, as grey or as direct colour, to
 * its place as set by the descriptor's origin bits, and drops an alpha plane that came out all
 * zero.
 */
#include <algorithm>
#include <array>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

constexpr std::size_t kHeaderSize = 18;

int Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

struct Bgra {
  std::uint8_t b = 0, g = 0, r = 0, a = 255;
};

// Unpacks one stored value of 15/16/24/32 bits (little-endian, blue first).
Bgra UnpackColour(const std::uint8_t* p, int bits) {
  // Each 5-bit channel is scaled by 255 / 31, so 16 becomes 131. Alpha comes from the top bit only
  // at 16 bits, so 15-bit colours get alpha 0.
  Bgra c;
  if (bits == 15 || bits == 16) {
    const int v = Le16(p);
    c.r = std::uint8_t(((v >> 10) & 31) * 255 / 31);
    c.g = std::uint8_t(((v >> 5) & 31) * 255 / 31);
    c.b = std::uint8_t((v & 31) * 255 / 31);
    c.a = bits == 16 && (v & 0x8000) ? 255 : 0;
  } else if (bits == 24 || bits == 32) {
    c.b = p[0], c.g = p[1], c.r = p[2];
    c.a = bits == 32 ? p[3] : 255;
  } else if (bits == 8) {
    c.b = c.g = c.r = p[0];
  }
  return c;
}

// Reads the pixel stream of raw or run-length packets; packets may cross scan lines. Returns the
// number of pixels produced (the rest stays zero when the data ends early).
std::size_t ReadPixelStream(const std::uint8_t* d, std::size_t n, bool rle, int bytesPerPixel,
                            std::size_t pixelCount, std::vector<std::uint8_t>& out) {
  const std::size_t bpp = std::size_t(bytesPerPixel);
  if (!rle) {
    const std::size_t count = std::min(pixelCount, n / bpp);
    std::copy(d, d + count * bpp, out.begin());
    return count;
  }
  std::size_t i = 0, o = 0;
  while (o < pixelCount && i < n) {
    const int header = d[i++];
    // The header's low seven bits give count - 1, capped at the pixels still missing, and the high
    // bit marks a run of one repeated value.
    const std::size_t count = std::min<std::size_t>((header & 0x7F) + 1, pixelCount - o);
    if (header & 0x80) {
      if (n - i < bpp) break;
      for (std::size_t k = 0; k < count; ++k)
        std::copy(d + i, d + i + bpp, out.begin() + std::ptrdiff_t((o + k) * bpp));
      i += bpp;
      o += count;
    } else {
      const std::size_t have = std::min(count, (n - i) / bpp);
      std::copy(d + i, d + i + have * bpp, out.begin() + std::ptrdiff_t(o * bpp));
      i += have * bpp;
      o += have;
      // A literal packet cut short by the data ends the stream with the pixels it already has.
      if (have < count) break;
      // A raw packet longer than the remaining image consumes its whole data.
      i += (std::size_t((header & 0x7F) + 1) - count) * bpp;
    }
  }
  return o;
}

}  // namespace

bool ReadTga(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < kHeaderSize) {
    error = "TGA: file too short";
    return false;
  }
  const int idLength = data[0];
  const int cmapType = data[1];
  const int type = data[2];
  const int cmapFirst = Le16(data + 3);
  const int cmapLength = Le16(data + 5);
  const int cmapBits = data[7];
  const int width = Le16(data + 12);
  const int height = Le16(data + 14);
  const int depth = data[16];
  const int descriptor = data[17];

  const bool rle = type >= 9;
  const int base = rle ? type - 8 : type;
  // The accepted types are 1 to 3 and their run-length forms 9 to 11, and base is the uncompressed
  // equivalent.
  if (base < 1 || base > 3 || (type > 3 && type < 9) || type > 11) {
    error = "TGA: unsupported image type";
    return false;
  }
  if (width == 0 || height == 0) {
    error = "TGA: empty image";
    return false;
  }
  if (std::int64_t(width) * height > ImageLimits::kMaxPixels) {
    error = "TGA: image too large";
    return false;
  }
  const bool mapped = base == 1, gray = base == 3;
  if ((mapped && (depth != 8 && depth != 16)) || (gray && depth != 8 && depth != 16) ||
      (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)) {
    error = "TGA: unsupported pixel depth";
    return false;
  }
  if (mapped && (cmapType != 1 || cmapLength == 0)) {
    error = "TGA: colour map missing";
    return false;
  }

  std::size_t pos = kHeaderSize + std::size_t(idLength);
  // The colour map, converted once; a map may also be present (and skipped) in other types.
  std::vector<Bgra> palette;
  if (cmapType == 1) {
    if (cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32) {
      error = "TGA: unsupported colour map entry size";
      return false;
    }
    // Entries round up to whole bytes, so 15 bits take 2.
    const std::size_t entryBytes = std::size_t(cmapBits + 7) / 8;
    const std::size_t mapBytes = entryBytes * std::size_t(cmapLength);
    // A long ID field can already put pos past size, so pos is tested before the subtraction.
    if (pos > size || size - pos < mapBytes) {
      error = "TGA: file truncated";
      return false;
    }
    if (mapped) {
      palette.resize(std::size_t(cmapLength));
      for (int i = 0; i < cmapLength; ++i)
        palette[std::size_t(i)] = UnpackColour(data + pos + std::size_t(i) * entryBytes, cmapBits);
    }
    pos += mapBytes;
  }
  if (pos >= size) {
    error = "TGA: no pixel data";
    return false;
  }

  const int bytesPerPixel = (depth + 7) / 8;
  const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
  // For 1,000,000 pixels, run-length data must offer at least 7812 bytes, because each header byte
  // yields at most 128 pixels.
  const std::size_t available = size - pos;
  // Raw data must be complete; a run packet yields at most 128 pixels, so bound RLE headers.
  if ((!rle && available / std::size_t(bytesPerPixel) < pixelCount) ||
      (rle && pixelCount / 128 > available)) {
    error = "TGA: file truncated";
    return false;
  }
  std::vector<std::uint8_t> stream;
  try {
    stream.assign(pixelCount * std::size_t(bytesPerPixel), 0);
  } catch (const std::bad_alloc&) {
    error = "TGA: out of memory";
    return false;
  }
  // A partial stream is accepted, and reading fails only when no pixel at all was produced.
  if (ReadPixelStream(data + pos, available, rle, bytesPerPixel, pixelCount, stream) == 0) {
    error = "TGA: no pixel data";
    return false;
  }

  const int alphaBits = descriptor & 0x0F;
  // Alpha is kept for 32-bit colour, for 16-bit colour whose descriptor gives attribute bits, for
  // 16-bit grey and for 32-bit colour maps.
  bool withAlpha = (base == 2 && depth == 32) || (base == 2 && depth == 16 && alphaBits > 0) ||
                   (gray && depth == 16) || (mapped && cmapBits == 32);
  if (!img.allocate(width, height, withAlpha)) {
    error = "TGA: image too large";
    return false;
  }
  // Rows are stored bottom-up unless bit 5 of the descriptor is set, and right to left when bit 4
  // is set.
  const bool topDown = descriptor & 0x20;
  const bool rightToLeft = descriptor & 0x10;
  for (int sy = 0; sy < height; ++sy) {
    const int y = topDown ? sy : height - 1 - sy;
    const std::uint8_t* s = stream.data() + std::size_t(sy) * std::size_t(width) * bytesPerPixel;
    std::uint8_t* row = img.row(y);
    std::uint8_t* arow = withAlpha ? img.alphaRow(y) : nullptr;
    for (int sx = 0; sx < width; ++sx, s += bytesPerPixel) {
      const int x = rightToLeft ? width - 1 - sx : sx;
      Bgra c;
      if (mapped) {
        // Indexes are relative to cmapFirst, and an index outside the palette leaves the default
        // opaque black.
        const int index = (depth == 16 ? Le16(s) : s[0]) - cmapFirst;
        if (index >= 0 && index < int(palette.size())) c = palette[std::size_t(index)];
      } else if (gray) {
        c.r = c.g = c.b = s[0];
        // 16-bit grey uses its second byte as alpha.
        if (depth == 16) c.a = s[1];
      } else {
        c = UnpackColour(s, depth);
      }
      std::uint8_t* p = row + std::size_t(x) * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      if (arow) arow[x] = c.a;
    }
  }
  // Writers often leave the attribute bits zero: an all-transparent alpha means no alpha.
  if (withAlpha) {
    const std::uint8_t* a = img.alphaData();
    if (std::all_of(a, a + pixelCount, [](std::uint8_t v) { return v == 0; })) img.removeAlpha();
  }

  img.params.fileType = FileType::TGA;
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = (gray || mapped) && !img.hasAlpha() ? 1 : (img.hasAlpha() ? 4 : 3);
  return true;
}

}  // namespace bv::codecs
