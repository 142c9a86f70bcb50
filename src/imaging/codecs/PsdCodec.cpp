/*
 * Decodes a PSD image held in memory into 8-bit RGB rows, with a separate alpha plane when an RGB
 * or greyscale file has a spare channel. ReadPsd checks the fixed 26-byte header, then uses
 * SkipSection to step over three length-prefixed sections, keeping the colour table and the
 * resource block. Each channel row it needs is stored raw or PackBits-compressed, and is expanded
 * through UnpackBitsRow into one zero-filled planar buffer. A last pass interleaves those planes
 * into image rows for the colour mode, and ReadResolution then scans the resource block for pixels
 * per inch.
 */
#include <algorithm>
#include <cstring>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// Both helpers read big-endian fields; Be16 widens its result to 32 bits so that ids and lengths
// can be handled alike.
std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t(p[0] << 8 | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

enum Mode { kBitmap = 0, kGrayscale = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

// Takes a length-prefixed section at pos and moves past it; false when it runs off the end.
bool SkipSection(const std::uint8_t* d, std::size_t n, std::size_t& pos, const std::uint8_t** body,
                 std::size_t* length) {
  // The check compares against the bytes left rather than computing pos + len, so it cannot
  // overflow; callers keep pos <= n, so n - pos never wraps.
  if (n - pos < 4) return false;
  const std::size_t len = Be32(d + pos);
  pos += 4;
  if (n - pos < len) return false;
  if (body) *body = d + pos;
  if (length) *length = len;
  pos += len;
  return true;
}

// Looks for the resolution resource in the image resources section; 16.16 fixed pixels per inch.
void ReadResolution(const std::uint8_t* d, std::size_t n, IOParams& params) {
  std::size_t pos = 0;
  while (n - pos >= 12 && std::memcmp(d + pos, "8BIM", 4) == 0) {
    const std::uint32_t id = Be16(d + pos + 4);
    pos += 6;
    const std::size_t nameLen = d[pos];
    // The name is a length byte followed by text, padded to an even total: length 0 gives a 2-byte
    // field and length 3 gives 4.
    std::size_t nameField = 1 + nameLen;
    nameField += nameField & 1;
    if (n - pos < nameField + 4) return;
    pos += nameField;
    const std::size_t len = Be32(d + pos);
    pos += 4;
    if (n - pos < len) return;
    if (id == 0x03ED && len >= 16) {
      // Horizontal and vertical values are 16.16 fixed point, 8 bytes apart, so 0x00480000 / 65536
      // gives 72; values outside 1..100000 leave params untouched.
      const double h = Be32(d + pos) / 65536.0;
      const double v = Be32(d + pos + 8) / 65536.0;
      if (h >= 1 && h <= 100000 && v >= 1 && v <= 100000) {
        params.dpiX = h;
        params.dpiY = v;
      }
    }
    // Resource data is padded to an even length, so the padding byte can step one past n, and the
    // next check ends the scan there.
    pos += len + (len & 1);
    if (pos > n) return;
  }
}

// Unpacks one PackBits row into exactly rowBytes bytes (short rows stay zero-filled).
void UnpackBitsRow(const std::uint8_t* s, std::size_t n, std::uint8_t* out, std::size_t rowBytes) {
  // A header h >= 0 copies h + 1 literal bytes, h from -1 to -127 repeats the next byte 1 - h
  // times (h = -3 gives 4 copies), and -128 is skipped.
  std::size_t i = 0, o = 0;
  while (i < n && o < rowBytes) {
    const int h = std::int8_t(s[i++]);
    if (h >= 0) {
      const std::size_t count = std::min<std::size_t>(std::size_t(h) + 1, rowBytes - o);
      const std::size_t have = std::min(count, n - i);
      std::memcpy(out + o, s + i, have);
      // The input always moves past the whole literal run, even when the row or the data cut it
      // short, so the next header is read at the right place; if i passes n, the loop ends.
      i += std::size_t(h) + 1;
      o += have;
    } else if (h != -128) {
      if (i >= n) break;
      const std::size_t count = std::min<std::size_t>(std::size_t(1 - h), rowBytes - o);
      std::memset(out + o, s[i++], count);
      o += count;
    }
  }
}

}  // namespace

bool ReadPsd(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < 26 || std::memcmp(data, "8BPS", 4) != 0) {
    error = "PSD: not a PSD file";
    return false;
  }
  if (Be16(data + 4) != 1) {
    error = "PSD: unsupported version";
    return false;
  }
  const int channels = int(Be16(data + 12));
  const std::int64_t height = Be32(data + 14);
  const std::int64_t width = Be32(data + 18);
  const int depth = int(Be16(data + 22));
  const int mode = int(Be16(data + 24));
  if (channels < 1 || channels > 56 || width < 1 || height < 1) {
    error = "PSD: invalid header";
    return false;
  }
  if (width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide ||
      width * height > ImageLimits::kMaxPixels) {
    error = "PSD: image too large";
    return false;
  }
  // Only 8- and 16-bit samples are accepted, plus 1-bit data in bitmap mode; 16-bit samples are
  // later cut to their high byte.
  if (!(depth == 8 || depth == 16 || (depth == 1 && mode == kBitmap))) {
    error = "PSD: unsupported depth";
    return false;
  }
  int needed = 0;  // colour channels used
  switch (mode) {
    case kBitmap: needed = 1; break;
    case kGrayscale:
    case kDuotone:
    case kIndexed: needed = 1; break;
    case kRgb: needed = 3; break;
    case kCmyk: needed = 4; break;
    default:
      error = "PSD: unsupported colour mode";
      return false;
  }
  if ((mode == kBitmap) != (depth == 1) || channels < needed) {
    error = "PSD: channels do not match the colour mode";
    return false;
  }
  // The channel after the colour channels is the transparency of RGB and greyscale images.
  const bool withAlpha = (mode == kRgb || mode == kGrayscale) && channels > needed;
  const int used = needed + (withAlpha ? 1 : 0);

  std::size_t pos = 26;
  const std::uint8_t* colourData = nullptr;
  std::size_t colourLen = 0;
  const std::uint8_t* resources = nullptr;
  std::size_t resourcesLen = 0;
  // The sections after the header are the colour mode data, the image resources and a third
  // section that is skipped; two bytes for the compression code must still follow.
  if (!SkipSection(data, size, pos, &colourData, &colourLen) ||
      !SkipSection(data, size, pos, &resources, &resourcesLen) ||
      !SkipSection(data, size, pos, nullptr, nullptr) || size - pos < 2) {
    error = "PSD: file truncated";
    return false;
  }
  // An indexed image needs three 256-entry planes of red, green and blue, which are read as
  // colourData[i], [256 + i] and [512 + i] below.
  if (mode == kIndexed && colourLen < 768) {
    error = "PSD: colour table missing";
    return false;
  }
  const int compression = int(Be16(data + pos));
  pos += 2;
  if (compression != 0 && compression != 1) {
    error = "PSD: unsupported compression";
    return false;
  }

  const std::size_t sampleBytes = depth == 16 ? 2 : 1;
  // A 1-bit row packs eight pixels per byte, so width 10 needs 2 bytes; a 16-bit row needs 2 bytes
  // per pixel.
  const std::size_t rowBytes =
      depth == 1 ? std::size_t(width + 7) / 8 : std::size_t(width) * sampleBytes;
  const std::size_t rows = std::size_t(height);
  const std::size_t available = size - pos;
  // Check the data can hold the planes before allocating them.
  std::vector<const std::uint8_t*> rowStart;
  std::vector<std::size_t> rowLen;
  const std::size_t usedRows = rows * std::size_t(used);
  if (compression == 0) {
    if (available / rowBytes < usedRows) {
      error = "PSD: file truncated";
      return false;
    }
  } else {
    // The byte-count table holds one 16-bit length for every row of every channel in the file,
    // channel after channel. Only its first usedRows entries are used.
    const std::size_t tableBytes = rows * std::size_t(channels) * 2;
    if (available < tableBytes) {
      error = "PSD: file truncated";
      return false;
    }
    // PackBits turns two bytes into at most 128: bound the claimed size by the data.
    if (std::uint64_t(rowBytes) * usedRows > std::uint64_t(available) * 64 + 1024) {
      error = "PSD: file truncated";
      return false;
    }
    rowStart.resize(usedRows);
    rowLen.resize(usedRows);
    // Compressed rows follow the table back to back; off never passes size, so size - off cannot
    // wrap.
    std::size_t off = pos + tableBytes;
    for (std::size_t r = 0; r < usedRows; ++r) {
      const std::size_t len = Be16(data + pos + r * 2);
      if (size - off < len) {
        error = "PSD: file truncated";
        return false;
      }
      rowStart[r] = data + off;
      rowLen[r] = len;
      off += len;
    }
  }

  std::vector<std::uint8_t> planes;
  try {
    planes.assign(rowBytes * usedRows, 0);
  } catch (const std::bad_alloc&) {
    error = "PSD: out of memory";
    return false;
  }
  for (std::size_t r = 0; r < usedRows; ++r) {
    std::uint8_t* out = planes.data() + r * rowBytes;
    // The file and the buffer both hold planes channel after channel, so row r of the sequence
    // starts at r * rowBytes in each.
    if (compression == 0)
      std::memcpy(out, data + pos + r * rowBytes, rowBytes);
    else
      UnpackBitsRow(rowStart[r], rowLen[r], out, rowBytes);
  }

  // The image is allocated only once every plane has decoded, so each earlier failure returns with
  // img cleared.
  if (!img.allocate(int(width), int(height), withAlpha)) {
    error = "PSD: image too large";
    return false;
  }
  const std::size_t planeBytes = rowBytes * rows;
  const int w = int(width);
  // Samples of 16 bits are big-endian: their first byte is the high byte.
  auto sample = [&](int channel, int y, int x) {
    // Row y, column x of a channel lies at channel * planeBytes + y * rowBytes + x * sampleBytes.
    return planes[std::size_t(channel) * planeBytes + std::size_t(y) * rowBytes +
                  std::size_t(x) * sampleBytes];
  };
  for (int y = 0; y < int(height); ++y) {
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      switch (mode) {
        case kBitmap: {
          const bool black = (planes[std::size_t(y) * rowBytes + std::size_t(x >> 3)] >>
                              (7 - (x & 7))) & 1;
          p[0] = p[1] = p[2] = black ? 0 : 255;
          break;
        }
        case kIndexed: {
          const std::uint8_t i = sample(0, y, x);
          p[0] = colourData[i], p[1] = colourData[256 + i], p[2] = colourData[512 + i];
          break;
        }
        case kRgb:
          p[0] = sample(0, y, x), p[1] = sample(1, y, x), p[2] = sample(2, y, x);
          break;
        case kCmyk: {
          // Stored inverted (255 = no ink), so each colour is the product with black.
          const int k = sample(3, y, x);
          // For example, a stored 200 with a black sample of 128 gives 200 * 128 / 255 = 100.
          p[0] = std::uint8_t(sample(0, y, x) * k / 255);
          p[1] = std::uint8_t(sample(1, y, x) * k / 255);
          p[2] = std::uint8_t(sample(2, y, x) * k / 255);
          break;
        }
        default:
          p[0] = p[1] = p[2] = sample(0, y, x);
          break;
      }
    }
    if (withAlpha) {
      std::uint8_t* a = img.alphaRow(y);
      // Alpha is the channel right after the colour channels, at index needed.
      for (int x = 0; x < w; ++x) a[x] = sample(needed, y, x);
    }
  }

  img.params.fileType = FileType::PSD;
  img.params.bitsPerSample = depth == 1 ? 1 : 8;
  img.params.samplesPerPixel = mode == kRgb || mode == kCmyk ? 3 : 1;
  if (withAlpha) img.params.samplesPerPixel += 1;
  if (resources) ReadResolution(resources, resourcesLen, img.params);
  return true;
}

}  // namespace bv::codecs
