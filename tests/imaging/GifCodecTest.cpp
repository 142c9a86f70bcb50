/*
 * Tests the GIF writer and reader by encoding images with codecs::WriteGif, checking the bytes
 * independently through giflib's own decoder, then decoding them again with codecs::ReadGif.
 * Inspect runs giflib over an in-memory buffer through the ReadMem callback and a Source cursor.
 * It collects the palette size, transparent index and colour, interlace flag, signature and
 * first-frame pixels into GifFacts. WriteMem lets one test build a GIF with giflib directly, to
 * give the reader a frame smaller than its logical screen. Other tests patch or hand-build byte
 * streams to check that oversized or damaged files are reduced or refused.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "CodecTestHelpers.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;

namespace {

// Read cursor for giflib: data is borrowed and must outlive the DGifOpen handle; pos counts the
// bytes already handed out.
struct Source {
  const std::vector<std::uint8_t>* data;
  std::size_t pos = 0;
};

// giflib input callback. It copies at most the bytes left after pos, so a request past the end
// gets a short count rather than a read beyond the vector. For example, 10 bytes asked with 4 left
// copies 4 and returns 4. pos never passes size(), so size() - pos cannot wrap.
int ReadMem(GifFileType* gif, GifByteType* dst, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  const std::size_t k = std::min(std::size_t(n), s->data->size() - s->pos);
  std::memcpy(dst, s->data->data() + s->pos, k);
  s->pos += k;
  return int(k);
}

// giflib output callback: appends each byte to the vector given to EGifOpen as UserData and
// reports all n as written.
int WriteMem(GifFileType* gif, const GifByteType* src, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), src, src + n);
  return n;
}

// What giflib sees in a file written by our writer.
struct GifFacts {
  int colorCount = 0;
  int transparentIndex = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
  GifColorType transparentColor{0, 0, 0};
  std::string version;
  std::vector<Rgb> pixels;  // the first frame as giflib decodes it, in row order
};

// Returns true only when DGifSlurp reads the whole file, at least one frame exists and there is a
// global colour map; f is filled only then. Pixels are looked up through the global map alone.
// Once the open succeeds, the handle is closed on both paths.
bool Inspect(const std::vector<std::uint8_t>& file, GifFacts& f) {
  Source src{&file};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, ReadMem, &err);
  if (!gif) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SColorMap;
  if (ok) {
    f.colorCount = gif->SColorMap->ColorCount;
    f.interlaced = gif->SavedImages[0].ImageDesc.Interlace;
    GraphicsControlBlock gcb;
    // Without a graphics control block, transparentIndex keeps NO_TRANSPARENT_COLOR.
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) f.transparentIndex = gcb.TransparentColor;
    // The colour is read only for an index inside the global palette, which keeps the Colors
    // lookup in bounds.
    if (f.transparentIndex >= 0 && f.transparentIndex < f.colorCount)
      f.transparentColor = gif->SColorMap->Colors[f.transparentIndex];
    // The first six bytes of a GIF are its signature and version.
    f.version = std::string(reinterpret_cast<const char*>(file.data()), 6);
    const SavedImage& si = gif->SavedImages[0];
    for (int i = 0; i < si.ImageDesc.Width * si.ImageDesc.Height; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[si.RasterBits[i]];
      f.pixels.push_back({c.Red, c.Green, c.Blue});
    }
  }
  DGifCloseFile(gif, &err);
  return ok;
}

// A writer error fails the current test without stopping it; whatever bytes were produced are
// still returned.
std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WriteGif(img, out, err)) << err;
  return out;
}

// A reader error fails the current test without stopping it; the possibly empty image is still
// returned.
Image Decode(const std::vector<std::uint8_t>& file) {
  Image img;
  std::string err;
  EXPECT_TRUE(codecs::ReadGif(file.data(), file.size(), img, err)) << err;
  return img;
}

}  // namespace

// k bits per sample with one sample per pixel gives at most 2^k colours; other depths 256.
TEST(GifCodec, ColourCountFollowsDepth) {
  const Image src = test::MakeGradient(70, 50);
  // A GIF palette holds at most 256 entries, so the three-sample cases are capped at 256 whatever
  // their bit depth.
  struct Case {
    int bits, samples, maxColors;
  } cases[] = {{8, 1, 256}, {7, 1, 128}, {6, 1, 64}, {5, 1, 32},  {4, 1, 16},
               {3, 1, 8},   {2, 1, 4},   {1, 1, 2},  {8, 3, 256}, {5, 3, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples);
    Image img = src;
    img.params.bitsPerSample = c.bits;
    img.params.samplesPerPixel = c.samples;
    const auto file = Encode(img);
    GifFacts f;
    ASSERT_TRUE(Inspect(file, f));
    EXPECT_EQ(f.version, "GIF89a");
    EXPECT_LE(f.colorCount, c.maxColors);
    EXPECT_EQ(f.transparentIndex, NO_TRANSPARENT_COLOR);
    const Image back = Decode(file);
    EXPECT_LE(test::CountColors(back), std::size_t(c.maxColors));
    EXPECT_FALSE(back.hasAlpha());
    // The reader reports one palette sample per pixel for every depth written.
    EXPECT_EQ(back.params.samplesPerPixel, 1);
    // At 1 bit, the gradient's first pixel must become pure black and its last pixel pure white.
    if (c.bits == 1) {
      EXPECT_EQ(back.pixel(0, 0), (Rgb{0, 0, 0}));
      EXPECT_EQ(back.pixel(69, 49), (Rgb{255, 255, 255}));
    }
  }
}

// Sixteen colours at 4 bits fit the palette exactly, so giflib's view and the reader's must both
// match the source pixel for pixel. The interlace flag, the depth and the comment must survive the
// round trip too.
TEST(GifCodec, PaletteExactRoundTripPlainAndInterlaced) {
  for (bool interlace : {false, true}) {
    Image img = test::MakePaletteImage(33, 27, 16);
    img.params.bitsPerSample = 4;
    img.params.samplesPerPixel = 1;
    img.params.gif.interlaced = interlace;
    img.params.meta.comment = "gif note";
    const auto file = Encode(img);
    GifFacts f;
    ASSERT_TRUE(Inspect(file, f));
    EXPECT_EQ(f.interlaced, interlace);
    ASSERT_EQ(f.pixels.size(), std::size_t(33 * 27));
    for (int y = 0; y < 27; ++y)
      for (int x = 0; x < 33; ++x) ASSERT_EQ(f.pixels[std::size_t(y * 33 + x)], img.pixel(x, y));
    const Image back = Decode(file);
    EXPECT_TRUE(test::SamePixels(img, back)) << interlace;
    EXPECT_EQ(back.params.fileType, FileType::GIF);
    EXPECT_EQ(back.params.gif.interlaced, interlace);
    EXPECT_EQ(back.params.bitsPerSample, 4);
    EXPECT_EQ(back.params.meta.comment, "gif note");
  }
}

// The transparent colour: an existing palette entry, or an entry of its own; pixels of that
// colour (and half-transparent pixels) come back with alpha 0.
TEST(GifCodec, TransparentColour) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    // With present true, the transparent colour is already one of the 256 used; with false it is
    // new, so the writer must make room for it without exceeding 256 entries.
    Image img = test::MakePaletteImage(20, 12, 256);  // a full palette forces a reserved entry
    const Rgb t = present ? img.pixel(5, 5) : Rgb{1, 2, 3};
    img.setPixel(7, 2, t);
    img.params.bitsPerSample = 8;
    img.params.samplesPerPixel = 1;
    img.params.gif.transparent = true;
    img.params.gif.transparentColor = t;
    const auto file = Encode(img);
    GifFacts f;
    ASSERT_TRUE(Inspect(file, f));
    ASSERT_GE(f.transparentIndex, 0);
    EXPECT_LE(f.colorCount, 256);
    EXPECT_EQ((Rgb{f.transparentColor.Red, f.transparentColor.Green, f.transparentColor.Blue}), t);
    const Image back = Decode(file);
    ASSERT_TRUE(back.hasAlpha());
    EXPECT_TRUE(back.params.gif.transparent);
    EXPECT_EQ(back.params.gif.transparentColor, t);
    EXPECT_EQ(back.alphaAt(7, 2), 0);
    int transparentPixels = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        if (img.pixel(x, y) == t) {
          EXPECT_EQ(back.alphaAt(x, y), 0);
        } else if (back.alphaAt(x, y) == 0) {
          ++transparentPixels;
        }
      }
    // Only the absent-colour case is checked for stray transparency, because in the other case
    // every pixel of that colour is meant to be transparent.
    if (!present) {
      EXPECT_EQ(transparentPixels, 0);  // only the exact colour is transparent
    }
  }
}

TEST(GifCodec, AlphaBelowHalfBecomesTransparent) {
  Image img = test::MakePaletteImage(10, 10, 5);
  img.addAlpha();
  img.alphaRow(1)[1] = 127;
  // 127 is below half and must become transparent; 128 must stay opaque.
  img.alphaRow(2)[2] = 128;
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 1;
  img.params.gif.transparent = true;
  img.params.gif.transparentColor = Rgb{250, 0, 250};
  Image back = Decode(Encode(img));
  EXPECT_EQ(back.alphaAt(1, 1), 0);
  EXPECT_EQ(back.alphaAt(2, 2), 255);
  // Without the transparency flag no alpha is written at all.
  img.params.gif.transparent = false;
  // Without the flag, the half-transparent pixel keeps its own colour instead of being replaced.
  back = Decode(Encode(img));
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_EQ(back.pixel(1, 1), img.pixel(1, 1));
}

// A frame smaller than the logical screen sits at its offset on the background colour.
TEST(GifCodec, FramePlacedOnLogicalScreen) {
  std::vector<std::uint8_t> file;
  int err = 0;
  GifFileType* gif = EGifOpen(&file, WriteMem, &err);
  ASSERT_TRUE(gif);
  GifColorType colors[4] = {{0, 0, 0}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // The logical screen is 10 x 8 with background index 3; the 4 x 3 frame sits at (3, 2), and each
  // row alternates entries 1 and 2.
  ASSERT_EQ(EGifPutScreenDesc(gif, 10, 8, 2, 3, map), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(gif, 3, 2, 4, 3, false, nullptr), GIF_OK);
  for (int y = 0; y < 3; ++y) {
    GifPixelType line[4] = {1, 2, 1, 2};
    ASSERT_EQ(EGifPutLine(gif, line, 4), GIF_OK);
  }
  GifFreeMapObject(map);
  ASSERT_EQ(EGifCloseFile(gif, &err), GIF_OK);

  const Image img = Decode(file);
  ASSERT_EQ(img.width(), 10);
  ASSERT_EQ(img.height(), 8);
  EXPECT_EQ(img.pixel(0, 0), (Rgb{10, 10, 200}));  // background entry 3
  // Screen (3, 2) is frame (0, 0), so entry 1. (4, 4) is frame (1, 2), so entry 2. Column 7 lies
  // right of the frame's columns 3 to 6, and row 5 lies below its rows 2 to 4, so both show the
  // background.
  EXPECT_EQ(img.pixel(3, 2), (Rgb{200, 10, 10}));
  EXPECT_EQ(img.pixel(4, 4), (Rgb{10, 200, 10}));
  EXPECT_EQ(img.pixel(7, 4), (Rgb{10, 10, 200}));
  EXPECT_EQ(img.pixel(3, 5), (Rgb{10, 10, 200}));
  EXPECT_FALSE(img.hasAlpha());
  // A 4-entry palette is reported as 2 bits per sample.
  EXPECT_EQ(img.params.bitsPerSample, 2);
}

TEST(GifCodec, LoaderKeepsGifTransparency) {
  Image img = test::MakePaletteImage(12, 12, 4);
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 1;
  img.params.gif.transparent = true;
  img.params.gif.transparentColor = img.pixel(0, 0);
  const auto file = Encode(img);
  Image loaded;
  // Goes through the generic loader rather than codecs::ReadGif, so the transparency must survive
  // that path too.
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), loaded));
  EXPECT_EQ(loaded.params.fileType, FileType::GIF);
  ASSERT_TRUE(loaded.hasAlpha());
  EXPECT_EQ(loaded.alphaAt(0, 0), 0);
}

TEST(GifCodec, DamagedFilesFailCleanly) {
  Image img = test::MakeGradient(50, 40);
  img.params.gif.interlaced = true;
  img.params.gif.transparent = true;
  test::ExpectRobust(Encode(img), codecs::ReadGif, 2);  // the trailer may be missing
}

// A logical screen far larger than its frame is background no one drew: the picture is the
// frame alone, so a few bytes cannot claim gigabytes. A screen near the frame's size stays.
TEST(GifCodec, HugeScreenAroundASmallFrameDecodesToTheFrame) {
  Image img = test::MakeGradient(4, 3);
  std::vector<std::uint8_t> file = Encode(img);
  // Bytes 6 to 9 of a GIF hold the logical screen width and height as little-endian 16-bit values.
  file[6] = 0xFF;  // screen 65535 x 65535
  file[7] = 0xFF;
  file[8] = 0xFF;
  file[9] = 0xFF;
  Image out;
  std::string err;
  ASSERT_TRUE(codecs::ReadGif(file.data(), file.size(), out, err)) << err;
  EXPECT_EQ(out.width(), 4);
  EXPECT_EQ(out.height(), 3);
  // The frame's pixels must match those of an unpatched round trip.
  EXPECT_EQ(out.pixel(3, 2), Decode(Encode(img)).pixel(3, 2));
  // The probe must report the same frame-sized dimensions as the full decode.
  const MemorySource source(file.data(), file.size());
  const auto probed = ProbeImage(source);
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->width, 4);
  EXPECT_EQ(probed->height, 3);

  // The 35-byte file: a 20000 x 20000 screen holding one pixel.
  const std::vector<std::uint8_t> tiny = {
      'G', 'I', 'F',  '8',  '9', 'a', 0x20, 0x4E, 0x20, 0x4E, 0x80, 0, 0,  // screen, 2 colours
      0,   0,   0,    255,  255, 255,                                      // colour table
      ',', 0,   0,    0,    0,   1,   0,    1,    0,    0,                 // frame 1 x 1
      2,   2,   0x44, 0x01, 0,   ';'};
  ASSERT_EQ(tiny.size(), 35u);
  ASSERT_TRUE(codecs::ReadGif(tiny.data(), tiny.size(), out, err)) << err;
  // Only the pixel count is checked, so any 1 x 1 result passes.
  EXPECT_EQ(out.width() * out.height(), 1);
}

// A frame of 20000 x 20000 pixels backed by a handful of LZW bytes is refused before any
// pixel memory is taken.
TEST(GifCodec, FrameBeyondItsDataIsRefused) {
  const std::vector<std::uint8_t> file = {
      'G', 'I', 'F',  '8',  '9', 'a',  0x20, 0x4E, 0x20, 0x4E, 0x80, 0, 0,  // screen, 2 colours
      0,   0,   0,    255,  255, 255,                                       // colour table
      ',', 0,   0,    0,    0,   0x20, 0x4E, 0x20, 0x4E, 0,                 // frame 20000 x 20000
      2,   2,   0x44, 0x01, 0,   ';'};
  Image out;
  std::string err;
  // The file matches the 35-byte one above except for the frame size.
  EXPECT_FALSE(codecs::ReadGif(file.data(), file.size(), out, err));
  EXPECT_TRUE(out.isEmpty());
  // On failure the output must stay empty and the error must name the short data.
  EXPECT_NE(err.find("too short"), std::string::npos) << err;
}
