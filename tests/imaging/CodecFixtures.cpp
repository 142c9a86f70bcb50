/*
 * Builds in memory the bytes of small PCX, TGA, PSD, ICO/CUR and WMF files for reader tests,
 * either from a layout struct or from an Image. The PutLe/PutBe writers append integers in file
 * byte order. Each Make function writes its header, then pixel data either raw or through a
 * matching run-length packer (inline for PCX, TgaRle, PackBits). MakePcx24 and the Of variants
 * first rearrange an Image into the order the format stores. WMF files are built from records by
 * WmfRecord and wrapped by PlaceableWmf, which works out sizes and the header checksum.
 */
#include "CodecFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bv::test {

// Low byte first; only the low 16 bits of v are kept, so 300 gives 2C 01 and -1 gives FF FF.
void PutLe16(Bytes& b, int v) {
  b.push_back(std::uint8_t(v & 0xFF));
  b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void PutLe32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}
void PutBe16(Bytes& b, int v) {
  b.push_back(std::uint8_t((v >> 8) & 0xFF));
  b.push_back(std::uint8_t(v & 0xFF));
}
// High byte first, the order PSD uses; 0x10 gives 00 00 00 10.
void PutBe32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}

Bytes MakePcx(const PcxLayout& s, const Bytes& lines) {
  Bytes b;
  b.push_back(0x0A);
  b.push_back(5);
  b.push_back(s.rle ? 1 : 0);
  b.push_back(std::uint8_t(s.bitsPerPixel));
  PutLe16(b, 0);
  PutLe16(b, 0);
  // Stores the largest coordinate rather than the size, so width 30 is written as 29, against the
  // zero minimum written just before.
  PutLe16(b, s.width - 1);
  PutLe16(b, s.height - 1);
  PutLe16(b, s.hdpi);
  PutLe16(b, s.vdpi);
  b.insert(b.end(), s.headerPalette, s.headerPalette + 48);
  b.push_back(0);
  b.push_back(std::uint8_t(s.planes));
  PutLe16(b, s.bytesPerLine);
  PutLe16(b, 1);
  // Pads the header with zeros to its fixed 128 bytes.
  b.resize(128, 0);
  if (!s.rle) {
    b.insert(b.end(), lines.begin(), lines.end());
  } else {
    // Encodes the whole buffer as one stream, so a run may carry on across line and plane ends.
    for (std::size_t i = 0; i < lines.size();) {
      std::size_t run = 1;
      while (i + run < lines.size() && run < 63 && lines[i + run] == lines[i]) ++run;
      // A count byte is written for a run of two or more, and also for a single byte with its top
      // two bits set, which would otherwise read as a count: 0xC5 alone becomes C1 C5, three 7s
      // become C3 07, a lone 0x40 stays 40. Runs stop at 63, the most six bits hold.
      if (run > 1 || (lines[i] & 0xC0) == 0xC0) b.push_back(std::uint8_t(0xC0 | run));
      b.push_back(lines[i]);
      i += run;
    }
  }
  // The appended palette follows the image data behind a 0x0C marker byte.
  if (s.vgaPalette) {
    b.push_back(0x0C);
    b.insert(b.end(), s.vgaPalette, s.vgaPalette + 768);
  }
  return b;
}

Bytes MakePcx24(const Image& img, bool rle) {
  PcxLayout s;
  s.width = img.width();
  s.height = img.height();
  s.planes = 3;
  // Line length is rounded up to even, so width 5 gives 6 and the extra byte is zero.
  s.bytesPerLine = (img.width() + 1) & ~1;
  s.rle = rle;
  Bytes lines;
  // Each scan line is stored as three planes one after another, red, green, blue, taken from the
  // interleaved row.
  for (int y = 0; y < img.height(); ++y)
    for (int c = 0; c < 3; ++c) {
      for (int x = 0; x < s.bytesPerLine; ++x)
        lines.push_back(x < img.width() ? img.row(y)[x * 3 + c] : 0);
    }
  return MakePcx(s, lines);
}

Bytes MakeTga(const TgaLayout& s, const Bytes& pixels) {
  Bytes b;
  b.push_back(std::uint8_t(s.id.size()));
  // The colour map type is 1 exactly when entries are counted.
  b.push_back(s.cmapCount > 0 ? 1 : 0);
  b.push_back(std::uint8_t(s.type));
  PutLe16(b, s.cmapFirst);
  PutLe16(b, s.cmapCount);
  b.push_back(std::uint8_t(s.cmapBits));
  PutLe16(b, 0);
  PutLe16(b, 0);
  PutLe16(b, s.width);
  PutLe16(b, s.height);
  b.push_back(std::uint8_t(s.depth));
  b.push_back(std::uint8_t(s.descriptor));
  // The id, colour map and pixels follow the header in that order, with no padding between them.
  b.insert(b.end(), s.id.begin(), s.id.end());
  b.insert(b.end(), s.cmap.begin(), s.cmap.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes TgaRle(const Bytes& pixels, int bpp) {
  const std::size_t n = pixels.size() / std::size_t(bpp);
  auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(&pixels[a * bpp], &pixels[b * bpp], std::size_t(bpp)) == 0;
  };
  Bytes out;
  for (std::size_t i = 0; i < n;) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(std::uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), &pixels[i * bpp], &pixels[i * bpp] + bpp);
      i += run;
      continue;
    }
    std::size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
    out.push_back(std::uint8_t(lit - 1));
    out.insert(out.end(), &pixels[i * bpp], &pixels[(i + lit) * bpp]);
    i += lit;
  }
  return out;
}

Bytes MakeTgaOf(const Image& img, bool rle, bool withAlpha) {
  TgaLayout s;
  s.type = rle ? 10 : 2;
  s.width = img.width();
  s.height = img.height();
  s.depth = withAlpha ? 32 : 24;
  // Sets the top-down bit 0x20 and, with alpha, 8 attribute bits in the low nibble.
  s.descriptor = 0x20 | (withAlpha ? 8 : 0);
  Bytes px;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const Rgb c = img.pixel(x, y);
      // Pixels are stored blue, green, red, then alpha.
      px.push_back(c.b);
      px.push_back(c.g);
      px.push_back(c.r);
      if (withAlpha) px.push_back(img.alphaAt(x, y));
    }
  return MakeTga(s, rle ? TgaRle(px, s.depth / 8) : px);
}

Bytes PackBits(const std::uint8_t* row, std::size_t n) {
  Bytes out;
  for (std::size_t i = 0; i < n;) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      // The count byte is 1 - run as a signed byte: three equal bytes give FE and the value; the
      // 128 limit keeps it at -127 or above.
      out.push_back(std::uint8_t(std::int8_t(1 - int(run))));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    std::size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1]))
      ++lit;
    // The literal header is its length minus one, 0 to 127, followed by the bytes.
    out.push_back(std::uint8_t(lit - 1));
    out.insert(out.end(), row + i, row + i + lit);
    i += lit;
  }
  return out;
}

Bytes PsdResolutionResource(double hdpi, double vdpi) {
  Bytes b{'8', 'B', 'I', 'M'};
  PutBe16(b, 0x03ED);
  // The name is an empty string: its length byte plus one pad byte.
  PutBe16(b, 0);  // empty name, padded to even
  // Two groups of 8 bytes, each a 16.16 fixed resolution then two unit words.
  PutBe32(b, 16);
  // 72 dpi is written as 72 x 65536 = 4718592; 72.5 gives 4751360.
  PutBe32(b, std::uint32_t(std::lround(hdpi * 65536)));
  PutBe16(b, 1);
  PutBe16(b, 1);
  PutBe32(b, std::uint32_t(std::lround(vdpi * 65536)));
  PutBe16(b, 1);
  PutBe16(b, 1);
  return b;
}

Bytes MakePsd(const PsdLayout& s, const Bytes& planes) {
  Bytes b{'8', 'B', 'P', 'S'};
  PutBe16(b, 1);
  b.insert(b.end(), 6, 0);
  PutBe16(b, s.channels);
  PutBe32(b, std::uint32_t(s.height));
  PutBe32(b, std::uint32_t(s.width));
  PutBe16(b, s.depth);
  PutBe16(b, s.mode);
  PutBe32(b, std::uint32_t(s.colourData.size()));
  b.insert(b.end(), s.colourData.begin(), s.colourData.end());
  PutBe32(b, std::uint32_t(s.resources.size()));
  b.insert(b.end(), s.resources.begin(), s.resources.end());
  PutBe32(b, 0);  // no layers
  PutBe16(b, s.compression);
  // Compression 0 copies the planes as they are; any other value writes PackBits rows.
  if (s.compression == 0) {
    b.insert(b.end(), planes.begin(), planes.end());
    return b;
  }
  // Bytes per stored row: depth 1 packs bits, so width 10 gives 2; other depths take depth/8 bytes
  // per pixel, so 16 bits at width 10 gives 20.
  const std::size_t rowBytes =
      s.depth == 1 ? std::size_t(s.width + 7) / 8 : std::size_t(s.width) * std::size_t(s.depth / 8);
  const std::size_t rows = std::size_t(s.height) * std::size_t(s.channels);
  std::vector<Bytes> packed;
  // Every row of every channel is packed on its own; planes must hold rows x rowBytes bytes.
  for (std::size_t r = 0; r < rows; ++r) packed.push_back(PackBits(&planes[r * rowBytes], rowBytes));
  // All rows' packed byte counts come first as 16-bit values, then the packed rows in the same
  // order.
  for (const Bytes& p : packed) PutBe16(b, int(p.size()));
  for (const Bytes& p : packed) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes MakePsdOf(const Image& img, int compression) {
  PsdLayout s;
  s.width = img.width();
  s.height = img.height();
  s.channels = img.hasAlpha() ? 4 : 3;
  s.compression = compression;
  Bytes planes;
  // Planar order: all red, then green, then blue, and alpha last when the image has it.
  for (int c = 0; c < s.channels; ++c)
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        planes.push_back(c < 3 ? img.row(y)[x * 3 + c] : img.alphaAt(x, y));
  return MakePsd(s, planes);
}

Bytes MakeIcoFile(int type, const std::vector<Bytes>& entries, const std::vector<int>& sides) {
  Bytes b;
  PutLe16(b, 0);
  PutLe16(b, type);
  PutLe16(b, int(entries.size()));
  // Image data begins after the 6-byte header and 16 bytes per entry, so two entries put the first
  // at 38.
  std::uint32_t offset = 6 + 16 * std::uint32_t(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int side = sides[i];
    // A side of 256 or more does not fit a byte and is written as 0; sides needs an element per
    // entry.
    b.push_back(std::uint8_t(side >= 256 ? 0 : side));
    b.push_back(std::uint8_t(side >= 256 ? 0 : side));
    b.push_back(0);
    b.push_back(0);
    PutLe16(b, type == 2 ? 1 : 1);
    PutLe16(b, type == 2 ? 1 : 32);
    PutLe32(b, std::uint32_t(entries[i].size()));
    PutLe32(b, offset);
    offset += std::uint32_t(entries[i].size());
  }
  for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

Bytes MakeIconDib(const Image& img, bool withAlpha) {
  const int w = img.width(), h = img.height();
  const int bits = withAlpha ? 32 : 24;
  Bytes b;
  PutLe32(b, 40);
  PutLe32(b, std::uint32_t(w));
  // The height counts the colour rows and the mask rows, so it is twice the image height.
  PutLe32(b, std::uint32_t(h * 2));
  PutLe16(b, 1);
  PutLe16(b, bits);
  PutLe32(b, 0);
  PutLe32(b, 0);
  PutLe32(b, 0);
  PutLe32(b, 0);
  PutLe32(b, 0);
  PutLe32(b, 0);
  // Rows are padded to four bytes: width 5 at 24 bits gives 15 bytes, stored as 16. They are
  // written bottom-up.
  const std::size_t stride = std::size_t((w * bits + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    Bytes row;
    for (int x = 0; x < w; ++x) {
      const Rgb c = img.pixel(x, y);
      row.push_back(c.b);
      row.push_back(c.g);
      row.push_back(c.r);
      if (withAlpha) row.push_back(img.alphaAt(x, y));
    }
    row.resize(stride, 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  // The mask has one bit per pixel, each row padded to four bytes, so width 5 still takes 4.
  const std::size_t maskStride = std::size_t((w + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < w; ++x)
      if (!withAlpha && img.alphaAt(x, y) < 128) row[std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

namespace {

void WmfRecord(Bytes& b, int function, std::initializer_list<int> words) {
  // Size in 16-bit words: two for this field, one for the function, one per parameter, so two
  // parameters give 5.
  PutLe32(b, std::uint32_t(3 + words.size()));
  PutLe16(b, function);
  for (int w : words) PutLe16(b, w);
}

}  // namespace

namespace {

Bytes PlaceableWmf(int width, int height, const Bytes& records, int objects, int maxRecord) {
  Bytes b;
  PutLe32(b, 0x9AC6CDD7u);
  PutLe16(b, 0);
  PutLe16(b, 0);
  PutLe16(b, 0);
  PutLe16(b, width);
  PutLe16(b, height);
  PutLe16(b, 96);
  PutLe32(b, 0);
  std::uint16_t sum = 0;
  // The checksum is the XOR of the ten little-endian words written so far.
  for (int i = 0; i < 20; i += 2) sum ^= std::uint16_t(b[std::size_t(i)] | (b[std::size_t(i) + 1] << 8));
  PutLe16(b, sum);

  PutLe16(b, 1);
  PutLe16(b, 9);
  PutLe16(b, 0x0300);
  // The file size in words counts the nine-word header plus the records, which are whole words.
  PutLe32(b, 9 + std::uint32_t(records.size() / 2));
  PutLe16(b, objects);
  // maxRecord is the caller's word count of the largest record: 16 for the font record, 8 for the
  // pen record.
  PutLe32(b, std::uint32_t(maxRecord));
  PutLe16(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

}  // namespace

Bytes MakeWmfText(int fontHeight, int fontWidth, int escapement) {
  Bytes records;
  WmfRecord(records, 0x020B, {0, 0});
  // Parameters go in reverse order: 50 high, then 100 wide.
  WmfRecord(records, 0x020C, {50, 100});
  // CreateFontIndirect: height, width, escapement, orientation, weight 400, face "Arial".
  WmfRecord(records, 0x02FB, {fontHeight, fontWidth, escapement, 0, 400, 0, 0, 0, 0, 'A' | ('r' << 8), 'i' | ('a' << 8), 'l', 0});
  WmfRecord(records, 0x012D, {0});
  // Length 5, the characters two to a word padded to even, then y 20 and x 10.
  WmfRecord(records, 0x0521, {5, 'H' | ('e' << 8), 'l' | ('l' << 8), 'o', 20, 10});  // TextOut
  WmfRecord(records, 0x0000, {});
  return PlaceableWmf(100, 50, records, 1, 16);
}

Bytes MakeWmfRect(int width, int height, int l, int t, int r, int bt, Rgb colour) {
  Bytes records;
  WmfRecord(records, 0x020B, {0, 0});               // SetWindowOrg
  WmfRecord(records, 0x020C, {height, width});      // SetWindowExt
  WmfRecord(records, 0x02FA, {5, 0, 0, 0, 0});      // CreatePenIndirect: null pen
  WmfRecord(records, 0x012D, {0});                  // SelectObject 0
  // Style 0, then the colour as two words, red and green in the first and blue in the second, then
  // hatch 0.
  WmfRecord(records, 0x02FC, {0, colour.r | (colour.g << 8), colour.b, 0});  // solid brush
  WmfRecord(records, 0x012D, {1});                  // SelectObject 1
  // Parameters stored in reverse: bottom, right, top, left.
  WmfRecord(records, 0x041B, {bt, r, t, l});        // Rectangle
  WmfRecord(records, 0x0000, {});                   // EOF
  return PlaceableWmf(width, height, records, 2, 8);
}

}  // namespace bv::test
