#pragma once

// Builders of small PCX, TGA, PSD, ICO and WMF files for the reader tests. Each writes the bytes
// a real file of that kind holds, so the tests exercise the readers on their own terms.

#include <cstdint>
#include <vector>

#include "imaging/Image.h"

namespace bv::test {

using Bytes = std::vector<std::uint8_t>;

void PutLe16(Bytes& b, int v);
void PutLe32(Bytes& b, std::uint32_t v);
void PutBe16(Bytes& b, int v);
void PutBe32(Bytes& b, std::uint32_t v);

// PCX: `lines` holds every scan line (all planes, bytesPerLine each) one after another. With rle
// the whole stream is encoded continuously, so runs cross line ends where the data allows.
struct PcxLayout {
  int width = 0, height = 0, bitsPerPixel = 8, planes = 1, bytesPerLine = 0;
  bool rle = true;
  int hdpi = 0, vdpi = 0;
  std::uint8_t headerPalette[48] = {};
  const std::uint8_t* vgaPalette = nullptr;  // 768 bytes appended behind 0x0C when set
};
Bytes MakePcx(const PcxLayout& layout, const Bytes& lines);
// A 24-bit (three plane) PCX of an image.
Bytes MakePcx24(const Image& img, bool rle);

// TGA: `pixels` are the stored pixel values in file order (bottom-up unless descriptor 0x20).
struct TgaLayout {
  int type = 2, width = 0, height = 0, depth = 24, descriptor = 0;
  Bytes id;
  int cmapFirst = 0, cmapBits = 0;
  Bytes cmap;  // stored entries, cmapBits each
  int cmapCount = 0;
};
Bytes MakeTga(const TgaLayout& layout, const Bytes& pixels);
// Run-length packets over a pixel stream of bytesPerPixel-sized values.
Bytes TgaRle(const Bytes& pixels, int bytesPerPixel);
// A 24-bit or 32-bit true-colour TGA of an image, top-down, raw or RLE.
Bytes MakeTgaOf(const Image& img, bool rle, bool withAlpha);

// PSD: `planes` holds channel after channel, each height rows of the stored row bytes.
struct PsdLayout {
  int channels = 3, width = 0, height = 0, depth = 8, mode = 3;
  int compression = 0;
  Bytes colourData;
  Bytes resources;
};
Bytes MakePsd(const PsdLayout& layout, const Bytes& planes);
Bytes PackBits(const std::uint8_t* row, std::size_t n);
// A ResolutionInfo resource block (pixels per inch as 16.16 fixed).
Bytes PsdResolutionResource(double hdpi, double vdpi);
// An 8-bit RGB PSD of an image (alpha as fourth channel when it has one).
Bytes MakePsdOf(const Image& img, int compression);

// ICO/CUR with the given entry images (each a complete DIB or PNG stream).
Bytes MakeIcoFile(int type, const std::vector<Bytes>& entries, const std::vector<int>& sides);
// A DIB icon entry: 32-bit BGRA when withAlpha, else 24-bit with the AND mask from alpha < 128.
Bytes MakeIconDib(const Image& img, bool withAlpha);

// WMF with a placeable header: width x height units at 96 per inch, filled with one rectangle
// (left, top, right, bottom) in colour rgb and no pen.
Bytes MakeWmfRect(int width, int height, int l, int t, int r, int b, Rgb colour);
// WMF of 100 x 50 units at 96 per inch with "Hello" in Arial at (10, 20), the font of the given
// height and width in logical units (GDI: negative height = character height, 0 = default) and
// escapement in tenths of a degree.
Bytes MakeWmfText(int fontHeight = -16, int fontWidth = 0, int escapement = 0);

}  // namespace bv::test
