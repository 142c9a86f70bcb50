/*
 * Checks the PCX, TGA and PSD readers against hand-built files: fixtures from the included headers
 * build each file from a layout struct and raw scan-line or packet bytes, and the tests read it
 * back through the general loader or straight through the codecs. Load checks content detection
 * and the type the loader stamps on the result. SamePixels compares colour bytes only. Each format
 * also gets cases with a cut or altered header that must fail and leave the image empty.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

namespace {

// Compares size, then rowBytes times height bytes of colour data taken from a; alpha planes are
// not compared.
bool SamePixels(const Image& a, const Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.data(), b.data(), a.rowBytes() * std::size_t(a.height())) == 0;
}

// Load failures are EXPECTs, not ASSERTs, so the caller still gets an image, which may be empty.
Image Load(const Bytes& bytes, FileType expected) {
  Image img;
  std::string err;
  EXPECT_EQ(DetectFormat(bytes.data(), bytes.size()), expected);
  EXPECT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), img, {}, &err)) << err;
  // A failed load must leave fileType Unknown; a loaded image must carry the detected type.
  EXPECT_EQ(img.params.fileType, img.isEmpty() ? FileType::Unknown : expected);
  return img;
}

}  // namespace

// ---------------------------------------------------------------- PCX

TEST(PcxReader, TrueColourRawAndRle) {
  const Image src = MakeGradient(13, 9);  // odd width: the scan lines carry a pad byte
  // Each pass encodes the same gradient once raw and once run-length encoded.
  for (bool rle : {false, true}) {
    const Image img = Load(MakePcx24(src, rle), FileType::PCX);
    EXPECT_TRUE(SamePixels(img, src)) << rle;
    EXPECT_EQ(img.params.samplesPerPixel, 3);
  }
}

// Runs may run on past the end of a scan line into the next one.
TEST(PcxReader, RunsCrossScanLines) {
  // A 4x3 single-plane 8-bit file whose pixels are indices into the trailing VGA palette.
  PcxLayout s;
  s.width = 4;
  s.height = 3;
  s.bytesPerLine = 4;
  s.hdpi = s.vdpi = 300;
  static std::uint8_t vga[768];
  // Entry i is {i, 7, 9}, so the red component shows which index a pixel used.
  for (int i = 0; i < 256; ++i) vga[i * 3] = std::uint8_t(i), vga[i * 3 + 1] = 7, vga[i * 3 + 2] = 9;
  s.vgaPalette = vga;
  // Lines 0 and 1 are all index 200; line 2 is 1 2 3 4: the first run covers 8 bytes.
  const Bytes lines{200, 200, 200, 200, 200, 200, 200, 200, 1, 2, 3, 4};
  const Bytes file = MakePcx(s, lines);
  // The PCX header is 128 bytes, so the first data byte is at 128; a run byte has its top two bits
  // set and the count in the low six, so 0xC0 | 8 gives 0xC8.
  ASSERT_EQ(file[128], 0xC8);  // one run of eight
  const Image img = Load(file, FileType::PCX);
  ASSERT_EQ(img.height(), 3);
  EXPECT_EQ(img.pixel(3, 1), (Rgb{200, 7, 9}));
  EXPECT_EQ(img.pixel(2, 2), (Rgb{3, 7, 9}));
  EXPECT_EQ(img.params.dpiX, 300);
  EXPECT_EQ(img.params.samplesPerPixel, 1);
}

TEST(PcxReader, PalettedLayouts) {
  PcxLayout base;
  base.width = 8;
  base.height = 2;
  // Header palette entry i is {i * 16, 0, 5}; for example entry 5 is {80, 0, 5} and entry 8 is
  // {128, 0, 5}.
  for (int i = 0; i < 16; ++i) base.headerPalette[i * 3] = std::uint8_t(i * 16), base.headerPalette[i * 3 + 2] = 5;

  {  // 8-bit without the VGA palette: grey levels
    PcxLayout s = base;
    s.bytesPerLine = 8;
    // With no VGA palette appended, each 8-bit index is used as a grey level, so index 30 gives
    // {30, 30, 30}.
    const Image img = Load(MakePcx(s, Bytes{0, 10, 20, 30, 40, 50, 60, 70, 1, 2, 3, 4, 5, 6, 7, 255}),
                           FileType::PCX);
    EXPECT_EQ(img.pixel(3, 0), (Rgb{30, 30, 30}));
    EXPECT_EQ(img.pixel(7, 1), (Rgb{255, 255, 255}));
  }
  {  // 1-bit mono
    PcxLayout s = base;
    s.bitsPerPixel = 1;
    s.bytesPerLine = 2;
    const Image img = Load(MakePcx(s, Bytes{0x81, 0, 0x40, 0}), FileType::PCX);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(img.pixel(7, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixel(1, 1), (Rgb{255, 255, 255}));
  }
  {  // 4 planes x 1 bit (EGA): pixel 0 has bits in planes 0 and 2 -> index 5
    PcxLayout s = base;
    s.bitsPerPixel = 1;
    s.planes = 4;
    s.bytesPerLine = 2;
    const Image img =
        Load(MakePcx(s, Bytes{0x80, 0, 0, 0, 0x80, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}), FileType::PCX);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{80, 0, 5}));
    EXPECT_EQ(img.pixel(7, 0), (Rgb{128, 0, 5}));  // index 8
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 5}));
  }
  {  // 1 plane x 4 bits, packed high nibble first
    PcxLayout s = base;
    s.bitsPerPixel = 4;
    s.bytesPerLine = 4;
    // 0x1F gives indices 1 and 15, and 0x23 gives 2 and 3, so pixel 3 is entry 3, whose red is 48.
    const Image img = Load(MakePcx(s, Bytes{0x1F, 0x23, 0, 0, 0, 0, 0, 0}), FileType::PCX);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{16, 0, 5}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{240, 0, 5}));
    EXPECT_EQ(img.pixel(3, 0), (Rgb{48, 0, 5}));
  }
}

TEST(PcxReader, RejectsBadHeaders) {
  const Bytes good = MakePcx24(MakeGradient(6, 4), true);
  Image img;
  std::string err;
  Bytes narrow = good;  // bytesPerLine smaller than the width needs
  // Header byte 66 is the low byte of bytesPerLine; a 6-pixel-wide true-colour plane needs at
  // least 6.
  narrow[66] = 2;
  EXPECT_FALSE(codecs::ReadPcx(narrow.data(), narrow.size(), img, err));
  Bytes huge = good;  // 10000 x 10000: within the limits, but not from a 200-byte file
  // Bytes 8 to 11 hold the little-endian window maxima, here 0x270F = 9999, which gives 10000
  // pixels a side; bytesPerLine becomes 0x2710 = 10000 to match.
  huge[8] = huge[10] = 0x0F;
  huge[9] = huge[11] = 0x27;
  huge[66] = 0x10;
  huge[67] = 0x27;
  EXPECT_FALSE(codecs::ReadPcx(huge.data(), huge.size(), img, err));
  // Neither failed read may leave a partly allocated image behind.
  EXPECT_TRUE(img.isEmpty());
}

// ---------------------------------------------------------------- TGA

TEST(TgaReader, TrueColourRawAndRleTopDown) {
  const Image src = MakeGradient(21, 7);
  for (bool rle : {false, true}) {
    // The third argument false stores rows top-down and without alpha, unlike the bottom-up layout
    // of the next test.
    const Image img = Load(MakeTgaOf(src, rle, false), FileType::TGA);
    EXPECT_TRUE(SamePixels(img, src)) << rle;
  }
}

// RLE 24-bit, bottom-up, with an ID field and packets that span scan lines.
TEST(TgaReader, RlePacketsCrossScanLines) {
  TgaLayout s;
  // Type 10 is run-length encoded true colour; the default origin is bottom-left, so the first
  // pixels decoded fill the bottom row.
  s.type = 10;
  s.width = 3;
  s.height = 2;
  s.id = Bytes{'h', 'e', 'l', 'l', 'o'};
  // Bottom row first: 4 pixels of blue (3 on the bottom line, 1 on the top), then 2 raw.
  const Bytes packets{0x83, 255, 0, 0, 0x01, 0, 255, 0, 0, 0, 255};
  // 0x83 is a run packet of 3 + 1 = 4 copies of BGR {255, 0, 0}; 0x01 is a raw packet of 2 BGR
  // pixels, green then red.
  const Image img = Load(MakeTga(s, packets), FileType::TGA);
  ASSERT_EQ(img.width(), 3);
  EXPECT_EQ(img.pixel(0, 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(img.pixel(2, 1), (Rgb{0, 0, 255}));
  // The fourth pixel of the run wraps to the start of the top row, which is y = 0 once the image
  // is upright.
  EXPECT_EQ(img.pixel(0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(img.pixel(2, 0), (Rgb{255, 0, 0}));
}

TEST(TgaReader, AlphaIsReadButDroppedByTheLoader) {
  const Image src = MakeGradient(5, 4, true);
  // Encoded with run-length packets and an alpha channel; the codec keeps alpha but the general
  // loader removes it.
  const Bytes file = MakeTgaOf(src, true, true);
  Image direct;
  std::string err;
  ASSERT_TRUE(codecs::ReadTga(file.data(), file.size(), direct, err)) << err;
  ASSERT_TRUE(direct.hasAlpha());
  EXPECT_EQ(direct.alphaAt(3, 2), src.alphaAt(3, 2));
  const Image loaded = Load(file, FileType::TGA);
  EXPECT_FALSE(loaded.hasAlpha());
  // Colours are compared unblended because removing alpha must not composite the colour bytes.
  EXPECT_TRUE(SamePixels(loaded, src));  // colours as stored, not blended
}

TEST(TgaReader, ColourMappedGreyAnd16Bit) {
  {  // mapped 8-bit with 24-bit entries starting at index 10, right-to-left top-down
    TgaLayout s;
    s.type = 1;
    s.width = 2;
    s.height = 1;
    s.depth = 8;
    // Descriptor bits 4 and 5 set mean right-to-left and top-down; cmapFirst 10 makes index 10 map
    // to the first entry.
    s.descriptor = 0x30;
    s.cmapFirst = 10;
    s.cmapBits = 24;
    s.cmapCount = 2;
    s.cmap = Bytes{1, 2, 3, 4, 5, 6};
    const Image img = Load(MakeTga(s, Bytes{10, 11}), FileType::TGA);
    // Index 10 is the first stored pixel; it lands at x = 1 because of right-to-left order, and
    // its BGR entry {1, 2, 3} reads as RGB {3, 2, 1}.
    EXPECT_EQ(img.pixel(1, 0), (Rgb{3, 2, 1}));
    EXPECT_EQ(img.pixel(0, 0), (Rgb{6, 5, 4}));
  }
  {  // grey RLE
    TgaLayout s;
    s.type = 11;
    s.width = 4;
    s.height = 1;
    s.depth = 8;
    // 0x82 is a run of 3 pixels of grey 77, and 0x00 a raw packet of one pixel of 9.
    const Image img = Load(MakeTga(s, Bytes{0x82, 77, 0x00, 9}), FileType::TGA);
    EXPECT_EQ(img.pixel(2, 0), (Rgb{77, 77, 77}));
    EXPECT_EQ(img.pixel(3, 0), (Rgb{9, 9, 9}));
  }
  {  // 16-bit 5-5-5 with the attribute bit as alpha
    TgaLayout s;
    s.width = 2;
    s.height = 1;
    s.depth = 16;
    // Descriptor 1 declares one attribute bit, which the codec turns into alpha.
    s.descriptor = 1;
    Bytes px;
    // The top bit is the attribute bit and bits 10 to 14 are red; 31, the 5-bit maximum, scales to
    // 255.
    PutLe16(px, 0x8000 | (31 << 10));  // opaque red
    PutLe16(px, 31);                   // transparent blue
    Image img;
    std::string err;
    const Bytes file = MakeTga(s, px);
    ASSERT_TRUE(codecs::ReadTga(file.data(), file.size(), img, err)) << err;
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 255}));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.alphaAt(0, 0), 255);
    EXPECT_EQ(img.alphaAt(1, 0), 0);
  }
}

TEST(TgaReader, RejectsTruncatedRawAndMissingMap) {
  const Bytes good = MakeTgaOf(MakeGradient(8, 8), false, false);
  Image img;
  std::string err;
  // Dropping 5 bytes from a raw file leaves the pixel data short.
  const Bytes cut(good.begin(), good.end() - 5);
  EXPECT_FALSE(codecs::ReadTga(cut.data(), cut.size(), img, err));
  Bytes noMap = good;
  noMap[2] = 1;  // colour mapped, but no map
  // Byte 2 is the image type and byte 16 the pixel depth; the colour-map fields are left as the
  // true-colour file had them.
  noMap[16] = 8;
  EXPECT_FALSE(codecs::ReadTga(noMap.data(), noMap.size(), img, err));
  Bytes huge = good;  // 10000 x 10000 RLE from a few hundred bytes
  huge[2] = 10;
  // Bytes 12 to 15 are the little-endian width and height, here 0x2710 = 10000 each, with type 10
  // so the reader cannot size the data from raw bytes alone.
  huge[12] = huge[14] = 0x10;
  huge[13] = huge[15] = 0x27;
  EXPECT_FALSE(codecs::ReadTga(huge.data(), huge.size(), img, err));
}

// ---------------------------------------------------------------- PSD

TEST(PsdReader, RgbRawAndRleWithAlpha) {
  const Image src = MakeGradient(19, 6, true);
  // Compression 0 is raw and compression 1 is PackBits run-length data with a row byte-count
  // table.
  for (int compression : {0, 1}) {
    const Bytes file = MakePsdOf(src, compression);
    const Image img = Load(file, FileType::PSD);
    EXPECT_TRUE(SamePixels(img, src)) << compression;
    ASSERT_TRUE(img.hasAlpha());
    // The 19 x 6 alpha plane must match byte for byte.
    EXPECT_EQ(std::memcmp(img.alphaData(), src.alphaData(), 19 * 6), 0);
  }
}

TEST(PsdReader, GreyIndexedCmykAndDeepSamples) {
  {  // 16-bit greyscale: the high byte
    PsdLayout s;
    s.mode = 1;
    s.channels = 1;
    s.depth = 16;
    s.width = 2;
    s.height = 1;
    // Samples are big-endian, so 0x1234 keeps 0x12.
    const Image img = Load(MakePsd(s, Bytes{0x12, 0x34, 0xAB, 0xCD}), FileType::PSD);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{0x12, 0x12, 0x12}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0xAB, 0xAB, 0xAB}));
  }
  {  // indexed: the colour table is 256 reds, 256 greens, 256 blues
    PsdLayout s;
    s.mode = 2;
    s.channels = 1;
    s.width = 2;
    s.height = 1;
    s.compression = 1;
    s.colourData.assign(768, 0);
    // Index 5 is read from three separate 256-byte tables: 50 red, 60 green and 70 blue.
    s.colourData[5] = 50, s.colourData[256 + 5] = 60, s.colourData[512 + 5] = 70;
    const Image img = Load(MakePsd(s, Bytes{5, 0}), FileType::PSD);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{50, 60, 70}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 0}));
  }
  {  // CMYK stored inverted: no ink is white, full black ink is black, a 5th channel is ignored
    PsdLayout s;
    s.mode = 4;
    s.channels = 5;
    s.width = 3;
    s.height = 1;
    // Five planar channels of 3 bytes: C {255, 0, 255}, M and Y all 255, K {255, 255, 0}, then the
    // extra channel all zeros.
    const Bytes planes{255, 0, 255,  255, 255, 255,  255, 255, 255,  255, 255, 0,  0, 0, 0};
    const Image img = Load(MakePsd(s, planes), FileType::PSD);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 255, 255}));
    // Pixel 1 has C = 0, full ink after inversion, and no other ink, so red goes to 0.
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 255, 255}));  // full cyan
    EXPECT_EQ(img.pixel(2, 0), (Rgb{0, 0, 0}));
    EXPECT_FALSE(img.hasAlpha());
  }
  {  // bitmap: 1 = black
    PsdLayout s;
    s.mode = 0;
    s.channels = 1;
    s.depth = 1;
    s.width = 9;
    s.height = 1;
    // Nine pixels need two bytes per row; the top bit of each byte sets pixels 0 and 8.
    const Image img = Load(MakePsd(s, Bytes{0x80, 0x80}), FileType::PSD);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixel(8, 0), (Rgb{0, 0, 0}));
  }
}

TEST(PsdReader, ResolutionFromResourceAndPsdPathDropsAlpha) {
  const Image src = MakeGradient(4, 3, true);
  PsdLayout s;
  s.width = 4;
  s.height = 3;
  s.channels = 4;
  s.resources = PsdResolutionResource(300, 150.5);
  Bytes planes;
  const Bytes ref = MakePsdOf(src, 0);
  // In a raw file the plane data ends the file, so the last 4 channels x 12 pixels are the planes
  // of src.
  planes.assign(ref.end() - 4 * 12, ref.end());
  const Bytes file = MakePsd(s, planes);
  const Image img = Load(file, FileType::PSD);
  EXPECT_DOUBLE_EQ(img.params.dpiX, 300);
  EXPECT_DOUBLE_EQ(img.params.dpiY, 150.5);
  // The in-memory loader keeps the alpha channel.
  EXPECT_TRUE(img.hasAlpha());

  QTemporaryDir dir;
  const std::string path = dir.filePath("x.psd").toStdString();
  ASSERT_TRUE(WriteFileAtomically(path, file.data(), file.size()));
  Image viaPsdPath;
  // Loading by path through LoadPsdImage drops alpha but keeps the colours and the file type.
  ASSERT_TRUE(LoadPsdImage(path, viaPsdPath));
  EXPECT_FALSE(viaPsdPath.hasAlpha());
  EXPECT_EQ(viaPsdPath.params.fileType, FileType::PSD);
  EXPECT_TRUE(SamePixels(viaPsdPath, src));
}

TEST(PsdReader, RejectsShortDataAndHugeHeaders) {
  const Bytes good = MakePsdOf(MakeGradient(10, 10), 0);
  Image img;
  std::string err;
  const Bytes cut(good.begin(), good.end() - 1);
  EXPECT_FALSE(codecs::ReadPsd(cut.data(), cut.size(), img, err));
  Bytes huge = MakePsdOf(MakeGradient(10, 10), 1);
  // Bytes 14 to 17 are the big-endian height and 18 to 21 the width; setting byte 15 turns 10 into
  // 0x0001000A = 65546.
  huge[14] = huge[18] = 0x00;
  huge[15] = huge[19] = 0x01;  // 65546 x 65546: beyond the pixel limit
  EXPECT_FALSE(codecs::ReadPsd(huge.data(), huge.size(), img, err));
  Bytes tall = MakePsdOf(MakeGradient(10, 10), 1);
  // Byte 16 of the height is raised, so the RLE row byte-count table the header now calls for runs
  // past the data in the file.
  tall[16] = 0x10;  // 4096 rows claimed: the row table does not fit
  EXPECT_FALSE(codecs::ReadPsd(tall.data(), tall.size(), img, err));
  // The image stays empty after three refusals in a row.
  EXPECT_TRUE(img.isEmpty());
}
