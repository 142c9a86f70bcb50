/*
 * Decodes a PCX file into an RGB image. ReadPcx checks the 128-byte header and picks one of five
 * pixel layouts from the bits per pixel and the plane count. It then bounds the size against the
 * image limits and against what the data could fill. DecodeLines expands the scan lines, all
 * planes of each line in turn, into one zeroed buffer. Each pixel is then turned into three bytes,
 * either through the header palette, through the trailing 256-colour palette or directly, and the
 * stored depth and resolution go into the image parameters.
 */
#include <algorithm>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

constexpr std::size_t kHeaderSize = 128;

// Little-endian: the bytes 0x80, 0x02 give 640.
int Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// Decodes the scan line stream (all planes of a line, line after line) into `out`. A run may
// cross the end of a line; decoding stops at the end of the data, leaving the rest zero.
void DecodeLines(const std::uint8_t* data, std::size_t size, bool rle,
                 std::vector<std::uint8_t>& out) {
  const std::size_t total = out.size();
  std::size_t o = 0, i = 0;
  if (!rle) {
    // Uncompressed data is copied as is; if it is short, the rest of the zeroed buffer stays zero.
    const std::size_t k = std::min(total, size);
    std::copy(data, data + k, out.begin());
    return;
  }
  while (o < total && i < size) {
    std::uint8_t b = data[i++];
    std::size_t count = 1;
    // Both top bits set mark a run: the low six bits are the count and the next byte is the value,
    // so 0xC3 0x7F writes 0x7F three times; 0xC0 writes nothing.
    if ((b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      // A count byte at the very end has no value to repeat.
      if (i >= size) break;
      b = data[i++];
    }
    // Clamped so that a run past the last line cannot write beyond the buffer.
    const std::size_t k = std::min(count, total - o);
    std::fill_n(out.begin() + std::ptrdiff_t(o), k, b);
    o += k;
  }
}

}  // namespace

bool ReadPcx(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  // The first byte must be the PCX marker.
  if (!data || size < kHeaderSize || data[0] != 0x0A) {
    error = "PCX: not a PCX file";
    return false;
  }
  const int encoding = data[2];
  const int bpp = data[3];
  const int xmin = Le16(data + 4), ymin = Le16(data + 6);
  const int xmax = Le16(data + 8), ymax = Le16(data + 10);
  const int hdpi = Le16(data + 12), vdpi = Le16(data + 14);
  const std::uint8_t* headerPalette = data + 16;
  const int planes = data[65];
  const int bytesPerLine = Le16(data + 66);

  if (xmax < xmin || ymax < ymin) {
    error = "PCX: invalid dimensions";
    return false;
  }
  // The bounds are inclusive, so xmin 0 and xmax 639 give 640; 64-bit keeps the sums from
  // overflowing.
  const std::int64_t width = std::int64_t(xmax) - xmin + 1;
  const std::int64_t height = std::int64_t(ymax) - ymin + 1;
  if (width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide ||
      width * height > ImageLimits::kMaxPixels) {
    error = "PCX: image too large";
    return false;
  }

  enum class Kind { Mono, Planar, Packed, Indexed8, Rgb } kind;
  if (bpp == 1 && planes == 1) {
    kind = Kind::Mono;
  } else if (bpp == 1 && planes >= 2 && planes <= 4) {
    kind = Kind::Planar;
  } else if ((bpp == 2 || bpp == 4) && planes == 1) {
    kind = Kind::Packed;
  } else if (bpp == 8 && planes == 1) {
    kind = Kind::Indexed8;
  } else if (bpp == 8 && (planes == 3 || planes == 4)) {
    kind = Kind::Rgb;
  } else {
    error = "PCX: unsupported pixel layout";
    return false;
  }
  // Each plane's line must hold width times bpp bits: 640 pixels at 1 bpp need at least 80 bytes.
  if (std::int64_t(bytesPerLine) * 8 < width * bpp) {
    error = "PCX: scan line too short for the width";
    return false;
  }

  // The 256-colour palette sits at the end, behind a 0x0C marker; it is not pixel data.
  std::size_t dataEnd = size;
  const std::uint8_t* vgaPalette = nullptr;
  // The marker byte plus 768 palette bytes are the last 769 bytes of the file.
  if (kind == Kind::Indexed8 && size >= kHeaderSize + 769 && data[size - 769] == 0x0C) {
    vgaPalette = data + size - 768;
    dataEnd = size - 769;
  }
  const std::uint8_t* pixels = data + kHeaderSize;
  const std::size_t available = dataEnd - kHeaderSize;
  const std::int64_t lineBytes = std::int64_t(bytesPerLine) * planes;
  const std::int64_t total = lineBytes * height;
  // A run of at most 63 bytes costs two input bytes: reject headers the data cannot fill.
  const std::int64_t reachable = encoding == 1 ? std::int64_t(available) * 32 : std::int64_t(available);
  // With RLE, 100 data bytes reach at most 3200 bytes; one scan line of slack is allowed on top,
  // since missing bytes decode as zero.
  if (available == 0 || total > reachable + lineBytes) {
    error = "PCX: file truncated";
    return false;
  }

  std::vector<std::uint8_t> lines;
  try {
    // A failed allocation is reported as an error instead of being thrown.
    lines.assign(std::size_t(total), 0);
  } catch (const std::bad_alloc&) {
    error = "PCX: out of memory";
    return false;
  }
  DecodeLines(pixels, available, encoding == 1, lines);

  if (!img.allocate(int(width), int(height))) {
    error = "PCX: image too large";
    return false;
  }
  const int w = int(width);
  for (int y = 0; y < int(height); ++y) {
    // Row y starts at y times lineBytes, with its planes following one another.
    const std::uint8_t* line = lines.data() + std::size_t(y) * std::size_t(lineBytes);
    std::uint8_t* p = img.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      switch (kind) {
        case Kind::Mono: {
          // The most significant bit comes first: x 10 reads byte 1, bit 5; a set bit is white.
          const std::uint8_t v = (line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
          p[0] = p[1] = p[2] = v;
          break;
        }
        case Kind::Planar: {
          // Bit x of plane pl becomes bit pl of the index, so four planes give 0 to 15.
          int index = 0;
          for (int pl = 0; pl < planes; ++pl)
            index |= ((line[std::size_t(pl) * std::size_t(bytesPerLine) + std::size_t(x >> 3)] >>
                       (7 - (x & 7))) & 1) << pl;
          const std::uint8_t* c = headerPalette + index * 3;
          p[0] = c[0], p[1] = c[1], p[2] = c[2];
          break;
        }
        case Kind::Packed: {
          const int perByte = 8 / bpp;
          // The leftmost pixel sits in the high bits: at 2 bpp, x 5 uses shift (3 - 1) * 2 = 4.
          const int shift = (perByte - 1 - x % perByte) * bpp;
          const int index = (line[x / perByte] >> shift) & ((1 << bpp) - 1);
          const std::uint8_t* c = headerPalette + index * 3;
          p[0] = c[0], p[1] = c[1], p[2] = c[2];
          break;
        }
        case Kind::Indexed8: {
          const std::uint8_t index = line[x];
          if (vgaPalette) {
            p[0] = vgaPalette[index * 3], p[1] = vgaPalette[index * 3 + 1];
            p[2] = vgaPalette[index * 3 + 2];
          } else {
            // Without a trailing palette, the index is taken as a grey level.
            p[0] = p[1] = p[2] = index;
          }
          break;
        }
        // The planes are read as red, green and blue in order; a fourth plane is not read.
        case Kind::Rgb:
          p[0] = line[x];
          p[1] = line[bytesPerLine + x];
          p[2] = line[2 * bytesPerLine + x];
          break;
      }
    }
  }

  img.params.fileType = FileType::PCX;
  // For planar files the stored depth is the plane count.
  img.params.bitsPerSample = kind == Kind::Rgb ? 8 : (kind == Kind::Planar ? planes : bpp);
  img.params.samplesPerPixel = kind == Kind::Rgb ? 3 : 1;
  // Resolution is kept only when both values lie between 10 and 10000.
  if (hdpi >= 10 && hdpi <= 10000 && vdpi >= 10 && vdpi <= 10000) {
    img.params.dpiX = hdpi;
    img.params.dpiY = vdpi;
  }
  return true;
}

}  // namespace bv::codecs
