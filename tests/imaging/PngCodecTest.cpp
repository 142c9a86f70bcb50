/*
 * Tests the PNG writer and reader in two ways. libpng and zlib are used directly as a check
 * independent of the codec. Inspect reads a file's header chunks through libpng from memory into
 * PngFacts, and RowFilters inflates the IDAT stream to read each row's filter byte. MakeRawPng
 * writes colour types and bit depths the codec's writer does not produce. Encode and Decode wrap
 * codecs::WritePng and ReadPng. Round trips check the colour type chosen per setting, the filter
 * and compression options, bKGD, pHYs and text, and that damaged, oversized or too-short files are
 * refused.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <map>

#include "CodecTestHelpers.h"
#include "PngMemoryWriter.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/Quantize.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;

namespace {

// What libpng itself sees in a file.
struct PngFacts {
  // Filled by Inspect; bkgd is meaningful only when hasBkgd is set, and palette only when a PLTE
  // chunk exists.
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  int paletteSize = 0;
  bool hasTrns = false;
  bool hasBkgd = false;
  png_color_16 bkgd{};
  png_uint_32 ppmX = 0, ppmY = 0;
  std::vector<png_color> palette;
};

// Read cursor over a byte vector that the caller keeps alive; pos counts the bytes already handed
// to libpng.
struct MemReader {
  const std::vector<std::uint8_t>* data;
  std::size_t pos = 0;
};

// libpng's read callback: png_error does not return but jumps to the setjmp in Inspect, so reading
// past the end aborts the parse.
void MemRead(png_structp png, png_bytep dst, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (r->pos + n > r->data->size()) png_error(png, "eof");
  std::memcpy(dst, r->data->data() + r->pos, n);
  r->pos += n;
}

bool Inspect(const std::vector<std::uint8_t>& file, PngFacts& f) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemReader r{&file};
  // The jump target must be set before any libpng call that can fail; on error the structs are
  // freed and false is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &r, MemRead);
  // Reads the chunks up to the first IDAT; no pixel data is decoded.
  png_read_info(png, info);
  png_get_IHDR(png, info, &f.width, &f.height, &f.bitDepth, &f.colorType, &f.interlace, nullptr,
               nullptr);
  png_colorp pal = nullptr;
  if (png_get_PLTE(png, info, &pal, &f.paletteSize)) f.palette.assign(pal, pal + f.paletteSize);
  f.hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_color_16p bk = nullptr;
  if (png_get_bKGD(png, info, &bk)) {
    f.hasBkgd = true;
    f.bkgd = *bk;
  }
  int unit = 0;
  png_get_pHYs(png, info, &f.ppmX, &f.ppmY, &unit);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Filter type byte of every row of a non-interlaced image, from the inflated IDAT stream.
std::vector<int> RowFilters(const std::vector<std::uint8_t>& file, std::size_t rowBytes,
                            int height) {
  std::vector<std::uint8_t> z;
  // Starts after the 8-byte signature; each chunk is a 4-byte length, 4-byte type, data and 4-byte
  // CRC, hence 12 + len per step.
  for (std::size_t p = 8; p + 12 <= file.size();) {
    const std::uint32_t len = (std::uint32_t(file[p]) << 24) | (file[p + 1] << 16) |
                              (file[p + 2] << 8) | file[p + 3];
    if (std::memcmp(&file[p + 4], "IDAT", 4) == 0)
      z.insert(z.end(), file.begin() + std::ptrdiff_t(p + 8),
               file.begin() + std::ptrdiff_t(p + 8 + len));
    p += 12 + len;
  }
  // Each inflated row starts with a filter byte, so the buffer holds rowBytes + 1 bytes per row; a
  // 40-pixel RGB row is 121 bytes.
  std::vector<std::uint8_t> raw((rowBytes + 1) * std::size_t(height));
  uLongf rawLen = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawLen, z.data(), z.size()), Z_OK);
  std::vector<int> filters;
  // Only holds for non-interlaced images, where row y starts at y * (rowBytes + 1).
  for (int y = 0; y < height; ++y) filters.push_back(raw[std::size_t(y) * (rowBytes + 1)]);
  return filters;
}


// Writes a PNG with libpng directly from packed rows, for reader tests.
std::vector<std::uint8_t> MakeRawPng(int w, int h, int bitDepth, int colorType,
                                     const std::vector<std::vector<std::uint8_t>>& rows,
                                     const std::vector<png_color>& palette = {},
                                     const std::vector<png_byte>& trnsAlpha = {},
                                     const png_color_16* trnsColor = nullptr,
                                     const png_color_16* bkgd = nullptr,
                                     bool interlace = false) {
  // Rows must already be packed at bitDepth for colorType; an empty vector comes back if libpng
  // raises an error.
  test::PngMemoryWriter mw;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  mw.Attach(png);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bitDepth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  // trnsAlpha gives per-entry alpha for a palette, while trnsColor names the one fully transparent
  // grey or RGB value.
  if (!trnsAlpha.empty() || trnsColor)
    png_set_tRNS(png, info, trnsAlpha.empty() ? nullptr : trnsAlpha.data(), int(trnsAlpha.size()),
                 trnsColor);
  if (bkgd) png_set_bKGD(png, info, bkgd);
  png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);  // 96.012 dpi
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<png_charp>("Comment");
  text.text = const_cast<png_charp>("made for a test");
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  std::vector<png_bytep> ptrs;
  // png_write_image takes non-const row pointers, but it only reads through them.
  for (const auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, ptrs.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return mw.out;
}

// A write failure is reported as a non-fatal expectation, and the returned vector may then be
// empty.
std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WritePng(img, out, err)) << err;
  return out;
}

Image Decode(const std::vector<std::uint8_t>& file) {
  Image img;
  std::string err;
  EXPECT_TRUE(codecs::ReadPng(file.data(), file.size(), img, err)) << err;
  return img;
}

}  // namespace

// Each colour setting gives the expected IHDR and comes back as expected, plain and interlaced.
TEST(PngCodec, RoundTripPerDepth) {
  struct Case {
    int bits, samples;
    bool alpha;
    int wantDepth, wantType;
  } cases[] = {
      {8, 3, false, 8, PNG_COLOR_TYPE_RGB},
      {8, 3, true, 8, PNG_COLOR_TYPE_RGB_ALPHA},  // alpha kept
      {8, 1, false, 8, PNG_COLOR_TYPE_PALETTE},
      {1, 1, false, 1, PNG_COLOR_TYPE_PALETTE},
  };
  for (const Case& c : cases)
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples << " alpha " << c.alpha
                                      << " interlace " << interlace);
      // The 8-bit single-sample case uses a 200-colour image so that a palette can hold it
      // exactly.
      Image img = c.bits == 8 && c.samples == 1 ? test::MakePaletteImage(45, 31, 200)
                                                : test::MakeGradient(45, 31, c.alpha);
      img.params.bitsPerSample = c.bits;
      img.params.samplesPerPixel = c.samples;
      img.params.png.interlaced = interlace;
      const auto file = Encode(img);
      PngFacts f;
      ASSERT_TRUE(Inspect(file, f));
      EXPECT_EQ(f.width, 45u);
      EXPECT_EQ(f.height, 31u);
      EXPECT_EQ(f.bitDepth, c.wantDepth);
      EXPECT_EQ(f.colorType, c.wantType);
      EXPECT_EQ(f.interlace, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);

      const Image back = Decode(file);
      EXPECT_EQ(back.params.fileType, FileType::PNG);
      EXPECT_EQ(back.params.png.interlaced, interlace);
      EXPECT_EQ(back.hasAlpha(), c.alpha);
      // At 1 bit the gradient is reduced to black and white, so only the two extreme corners have
      // a fixed value.
      if (c.bits == 1) {
        EXPECT_LE(test::CountColors(back), 2u);
        EXPECT_EQ(back.pixel(0, 0), (Rgb{0, 0, 0}));     // dark corner
        EXPECT_EQ(back.pixel(44, 30), (Rgb{255, 255, 255}));  // bright corner
        EXPECT_EQ(back.params.bitsPerSample, 1);
      } else {
        EXPECT_TRUE(test::SamePixels(img, back));  // true colour, or a palette-exact image
      }
      if (c.alpha) {
        for (int y = 0; y < 31; ++y)
          for (int x = 0; x < 45; ++x) ASSERT_EQ(back.alphaAt(x, y), img.alphaAt(x, y));
      }
    }
}

// Palette output of an image with transparency keeps the transparent pixels.
TEST(PngCodec, PaletteWithAlphaWritesTransparentEntry) {
  Image img = test::MakePaletteImage(20, 10, 8);
  img.addAlpha();
  img.alphaRow(3)[4] = 0;
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 1;
  const auto file = Encode(img);
  PngFacts f;
  ASSERT_TRUE(Inspect(file, f));
  EXPECT_TRUE(f.hasTrns);
  const Image back = Decode(file);
  ASSERT_TRUE(back.hasAlpha());
  EXPECT_EQ(back.alphaAt(4, 3), 0);
  EXPECT_EQ(back.alphaAt(5, 3), 255);
  EXPECT_EQ(back.pixel(5, 3), img.pixel(5, 3));
}

// The row filter is exactly the chosen one for true colour and always None for palettes.
TEST(PngCodec, RowFilterAsChosen) {
  struct Case {
    PngFilter filter;
    int samples, bits, want;
  } cases[] = {
      {PngFilter::None, 3, 8, 0}, {PngFilter::Sub, 3, 8, 1}, {PngFilter::Paeth, 3, 8, 4},
      {PngFilter::Paeth, 1, 8, 0}, {PngFilter::Sub, 1, 1, 0},
  };
  for (const Case& c : cases) {
    Image img = test::MakeGradient(40, 12);
    img.params.png.filter = c.filter;
    img.params.samplesPerPixel = c.samples;
    img.params.bitsPerSample = c.bits;
    const auto file = Encode(img);
    // Bytes per row without the filter byte: 40 x 3 for RGB, 40 for an 8-bit palette, and 40 / 8 =
    // 5 at 1 bit.
    const std::size_t rowBytes = c.samples == 3 ? 120 : c.bits == 8 ? 40 : 5;
    const std::vector<int> filters = RowFilters(file, rowBytes, 12);
    for (int f : filters) EXPECT_EQ(f, c.want) << int(c.filter) << " " << c.samples;
  }
}

TEST(PngCodec, CompressionLevelMattersAndClamps) {
  Image img = test::MakeGradient(200, 150);
  std::map<int, std::size_t> sizes;
  // -1 means no selection and 42 is out of range; each level must still decode to the same pixels.
  for (int level : {-1, 0, 6, 9, 42}) {
    img.params.png.compression = level;
    const auto file = Encode(img);
    EXPECT_TRUE(test::SamePixels(img, Decode(file)));
    sizes[level] = file.size();
  }
  EXPECT_GT(sizes[0], sizes[9]);
  // zlib's default level is 6, so an unset level and level 6 give the same bytes.
  EXPECT_EQ(sizes[-1], sizes[6]);  // no selection: the deflate default, not an uncompressed file
  EXPECT_EQ(sizes[42], sizes[9]);
}

// bKGD is always written: the colour itself, or the nearest palette index.
TEST(PngCodec, BackgroundAndResolutionWritten) {
  Image img = test::MakeGradient(16, 16);
  img.params.png.background = Rgb{10, 200, 30};
  img.params.dpiX = 300;
  img.params.dpiY = 150;
  PngFacts f;
  ASSERT_TRUE(Inspect(Encode(img), f));
  ASSERT_TRUE(f.hasBkgd);
  EXPECT_EQ(f.bkgd.red, 10);
  EXPECT_EQ(f.bkgd.green, 200);
  EXPECT_EQ(f.bkgd.blue, 30);
  // pHYs stores pixels per metre: 300 / 0.0254 = 11811.02 gives 11811, and 150 / 0.0254 = 5905.5
  // rounds to 5906.
  EXPECT_EQ(f.ppmX, 11811u);
  EXPECT_EQ(f.ppmY, 5906u);
  const Image back = Decode(Encode(img));
  // 11811 x 0.0254 = 299.9994, which is why the read-back dpi is compared with a tolerance.
  EXPECT_NEAR(back.params.dpiX, 300, 0.02);
  EXPECT_NEAR(back.params.dpiY, 150, 0.02);
  EXPECT_EQ(back.params.png.background, (Rgb{10, 200, 30}));

  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 1;
  PngFacts pf;
  ASSERT_TRUE(Inspect(Encode(img), pf));
  ASSERT_TRUE(pf.hasBkgd);
  // In palette output bKGD is an index, which must be inside the written palette.
  ASSERT_LT(pf.bkgd.index, pf.palette.size());
  Palette pal;
  for (const png_color& c : pf.palette) pal.colors.push_back({c.red, c.green, c.blue});
  EXPECT_EQ(pf.bkgd.index, NearestPaletteIndex(pal, Rgb{10, 200, 30}));

  img.params.bitsPerSample = 1;
  img.params.png.background = Rgb{200, 220, 240};
  PngFacts bw;
  ASSERT_TRUE(Inspect(Encode(img), bw));
  // With 1-bit output the palette is black and white, so a light grey maps to index 1.
  EXPECT_EQ(bw.bkgd.index, 1);  // nearer to white than to black
}

TEST(PngCodec, CommentRoundTrip) {
  Image img = test::MakeGradient(8, 8);
  img.params.meta.comment = "hello png";
  EXPECT_EQ(Decode(Encode(img)).params.meta.comment, "hello png");
}

// Stored colour types and bit depths are expanded to 8-bit RGB; tRNS becomes alpha.
TEST(PngCodec, ReadsEveryColourType) {
  const std::vector<png_color> pal = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  const png_color_16 bkgd{2, 0, 0, 0, 0};  // palette index 2
  {  // 2-bit palette with tRNS on entry 1
    // 0x1B packs the 2-bit indices 0, 1, 2 and 3. The tRNS list {255, 0} makes entry 1
    // transparent, and entries past the list stay opaque.
    const auto file = MakeRawPng(4, 1, 2, PNG_COLOR_TYPE_PALETTE, {{0x1B}}, pal, {255, 0}, nullptr,
                                 &bkgd);
    const Image img = Decode(file);
    ASSERT_EQ(img.width(), 4);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(img.pixel(3, 0), (Rgb{9, 9, 9}));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.alphaAt(1, 0), 0);
    EXPECT_EQ(img.alphaAt(2, 0), 255);
    EXPECT_EQ(img.params.bitsPerSample, 2);
    EXPECT_EQ(img.params.samplesPerPixel, 1);
    EXPECT_EQ(img.params.png.background, (Rgb{0, 0, 255}));
    EXPECT_NEAR(img.params.dpiX, 96.012, 0.001);
    EXPECT_EQ(img.params.meta.comment, "made for a test");
  }
  {  // 1-bit grey, no alpha
    // 0xA0 sets the first and third bits, so pixels 0 and 2 are white.
    const Image img = Decode(MakeRawPng(8, 1, 1, PNG_COLOR_TYPE_GRAY, {{0xA0}}));
    EXPECT_FALSE(img.hasAlpha());
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(img.pixel(2, 0), (Rgb{255, 255, 255}));
  }
  {  // 4-bit grey
    // 4-bit levels scale by 255 / 15 = 17: 5 gives 85 and 15 gives 255.
    const Image img = Decode(MakeRawPng(2, 1, 4, PNG_COLOR_TYPE_GRAY, {{0x5F}}));
    EXPECT_EQ(img.pixel(0, 0), (Rgb{85, 85, 85}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{255, 255, 255}));
  }
  {  // 16-bit grey with tRNS
    const png_color_16 t{0, 0, 0, 0, 0x1234};
    // Pixel 0 equals the tRNS grey 0x1234 exactly and turns transparent; pixel 1 keeps the high
    // byte 0xAB.
    const Image img =
        Decode(MakeRawPng(2, 1, 16, PNG_COLOR_TYPE_GRAY, {{0x12, 0x34, 0xAB, 0xCD}}, {}, {}, &t));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.alphaAt(0, 0), 0);
    EXPECT_EQ(img.alphaAt(1, 0), 255);
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0xAB, 0xAB, 0xAB}));
    EXPECT_EQ(img.params.bitsPerSample, 16);
  }
  {  // grey + alpha
    const Image img = Decode(MakeRawPng(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{77, 128}}));
    EXPECT_EQ(img.pixel(0, 0), (Rgb{77, 77, 77}));
    EXPECT_EQ(img.alphaAt(0, 0), 128);
    EXPECT_EQ(img.params.samplesPerPixel, 2);
  }
  {  // 16-bit RGBA, interlaced
    std::vector<std::vector<std::uint8_t>> rows(3, std::vector<std::uint8_t>(3 * 8));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        for (int k = 0; k < 4; ++k) rows[std::size_t(y)][std::size_t(x * 8 + k * 2)] = std::uint8_t(y * 60 + x * 20 + k);
    const Image img =
        Decode(MakeRawPng(3, 3, 16, PNG_COLOR_TYPE_RGB_ALPHA, rows, {}, {}, nullptr, nullptr, true));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_TRUE(img.params.png.interlaced);
    // Pixel (2, 1) has the high bytes 60 + 40 = 100, plus k for each channel.
    EXPECT_EQ(img.pixel(2, 1), (Rgb{100, 101, 102}));
    EXPECT_EQ(img.alphaAt(2, 1), 103);
    EXPECT_EQ(img.params.samplesPerPixel, 4);
  }
  {  // 8-bit RGB with a tRNS colour
    const png_color_16 t{0, 1, 2, 3, 0};
    // Only pixel 0 matches the tRNS colour {1, 2, 3}.
    const Image img = Decode(MakeRawPng(2, 1, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}}, {}, {}, &t));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.alphaAt(0, 0), 0);
    EXPECT_EQ(img.alphaAt(1, 0), 255);
  }
}

TEST(PngCodec, LoaderKeepsPngAlpha) {
  Image src = test::MakeGradient(10, 10, true);
  const auto file = Encode(src);
  Image img;
  ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img));
  EXPECT_EQ(img.params.fileType, FileType::PNG);
  ASSERT_TRUE(img.hasAlpha());
  EXPECT_EQ(img.alphaAt(3, 4), src.alphaAt(3, 4));
}

TEST(PngCodec, DamagedFilesFailCleanly) {
  Image img = test::MakeGradient(60, 40, true);
  img.params.meta.comment = "c";
  // IEND has no data, so it is 12 bytes: length, type and CRC.
  test::ExpectRobust(Encode(img), codecs::ReadPng, 12);  // only IEND may go missing
  img.params.png.interlaced = true;
  test::ExpectRobust(Encode(img), codecs::ReadPng, 12);  // only IEND may go missing
}

// A header beyond the side limit is refused before any pixel memory is taken.
TEST(PngCodec, RejectsHugeHeader) {
  std::vector<std::uint8_t> file = Encode(test::MakeGradient(4, 4));
  // IHDR width at offset 16: 0x00030000 = 196608 > the side limit; fix the CRC.
  file[16] = 0;
  file[17] = 3;
  file[18] = 0;
  file[19] = 0;
  // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and is stored
  // big-endian at 8 + 4 + 4 + 13 = 29.
  const uLong crc = crc32(0, file.data() + 12, 17);
  file[29] = std::uint8_t(crc >> 24);
  file[30] = std::uint8_t(crc >> 16);
  file[31] = std::uint8_t(crc >> 8);
  file[32] = std::uint8_t(crc);
  Image out;
  std::string err;
  EXPECT_FALSE(codecs::ReadPng(file.data(), file.size(), out, err));
  EXPECT_TRUE(out.isEmpty());
  EXPECT_FALSE(err.empty());
}

// A few bytes of image data claiming a 20000 x 20000 picture are refused from the header
// (deflate cannot expand them that far), plain and interlaced with alpha; a real file whose
// data compresses extremely well still loads.
TEST(PngCodec, HeaderBeyondItsDataIsRefused) {
  // Appends a chunk with a big-endian length and a CRC over its type and data.
  auto chunk = [](std::vector<std::uint8_t>& f, const char* type, const std::vector<std::uint8_t>& d) {
    const std::uint32_t n = std::uint32_t(d.size());
    for (int s = 24; s >= 0; s -= 8) f.push_back(std::uint8_t(n >> s));
    const std::size_t start = f.size();
    f.insert(f.end(), type, type + 4);
    f.insert(f.end(), d.begin(), d.end());
    const uLong crc = crc32(0, f.data() + start, uInt(f.size() - start));
    for (int s = 24; s >= 0; s -= 8) f.push_back(std::uint8_t(crc >> s));
  };
  auto make = [&](std::uint32_t w, std::uint32_t h, int colorType, int interlace,
                  const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {w, h})
      for (int s = 24; s >= 0; s -= 8) ihdr.push_back(std::uint8_t(v >> s));
    // Bit depth 8, then compression method, filter method and interlace method.
    ihdr.insert(ihdr.end(), {8, std::uint8_t(colorType), 0, 0, std::uint8_t(interlace)});
    chunk(f, "IHDR", ihdr);
    uLongf len = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> z(len);
    // Level 9 deflate; z is trimmed to the compressed length.
    compress2(z.data(), &len, raw.data(), uLong(raw.size()), 9);
    z.resize(len);
    chunk(f, "IDAT", z);
    chunk(f, "IEND", {});
    return f;
  };
  for (auto [colorType, interlace] : {std::pair{2, 0}, std::pair{6, 1}}) {
    // 1000 zero bytes inflate to far less than the 20000 x (20000 x 3 + 1) bytes the header needs,
    // so the reader must refuse before allocating.
    const std::vector<std::uint8_t> file = make(20000, 20000, colorType, interlace,
                                                std::vector<std::uint8_t>(1000, 0));
    Image out;
    std::string err;
    EXPECT_FALSE(codecs::ReadPng(file.data(), file.size(), out, err));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_NE(err.find("too short"), std::string::npos) << err;
  }
  // 2000 x 500 black: 3 MB of rows in a few kilobytes.
  const std::vector<std::uint8_t> dense = make(2000, 500, 2, 0,
                                               std::vector<std::uint8_t>(500 * 6001, 0));
  Image img;
  std::string err;
  // 2000 x 3 + 1 = 6001 bytes per row, times 500 rows, is about 3 MB of zeros that deflate shrinks
  // to a few kilobytes; this file is complete and must load.
  ASSERT_TRUE(codecs::ReadPng(dense.data(), dense.size(), img, err)) << err;
  EXPECT_EQ(img.width(), 2000);
  EXPECT_EQ(img.pixel(1999, 499), (Rgb{0, 0, 0}));
}
