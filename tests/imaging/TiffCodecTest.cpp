/*
 * Tests the TIFF codec from both sides: images go through codecs::WriteTiff, and libtiff itself
 * then opens the bytes to check the tags the writer chose. The same bytes are loaded back through
 * LoadImageFromMemory or codecs::ReadTiff to compare pixels, alpha and parameters with the source.
 * MakeRawTiff builds inputs with libtiff directly, in strips or tiles with extra tags, so the
 * reader is also tested on files the writer never makes. Hand-built and damaged byte streams check
 * that bad input fails with an empty image and an error message.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <functional>
#include <random>

#include "CodecTestSupport.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

namespace {

// A failed write is recorded as a test failure with the writer's message, but the test goes on
// with whatever bytes came out, so later checks fail as well.
std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WriteTiff(img, out, err)) << err;
  return out;
}

// Fields as libtiff reads them from an encoded file.
struct TiffFields {
  // Every field starts at zero, so a tag that TIFFGetField does not fill reads as 0; ok is set
  // only once libtiff has opened the bytes.
  bool ok = false;
  std::uint16_t compression = 0, photometric = 0, spp = 0, bps = 0, orientation = 0, unit = 0;
  float xres = 0, yres = 0;
};

TiffFields ReadFields(const QTemporaryDir& dir, const std::vector<std::uint8_t>& bytes) {
  TiffFields f;
  // libtiff is opened by path here, so the bytes go to a temporary file; the same name is reused
  // and overwritten on every call.
  const std::string path = WriteTemp(dir, "fields.tif", bytes);
  // Bytes that libtiff cannot parse give a null handle, and the caller sees ok == false with all
  // tags still 0.
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return f;
  f.ok = true;
  // The uint16 and float field types match what libtiff stores for these tags; a wrong size would
  // corrupt the neighbouring fields.
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &f.compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &f.spp);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &f.bps);
  TIFFGetField(tif, TIFFTAG_ORIENTATION, &f.orientation);
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &f.unit);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &f.xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &f.yres);
  TIFFClose(tif);
  return f;
}

// Writes an 8-bit contiguous TIFF with libtiff; `setup` adds tags; tiles when tileSize > 0.
std::vector<std::uint8_t> MakeRawTiff(const QTemporaryDir& dir, int w, int h, int spp,
                                      const std::vector<std::uint8_t>& pixels,
                                      const std::function<void(TIFF*)>& setup, int tileSize = 0) {
  // The file name is fixed, so each call overwrites the previous raw file in the same directory.
  const std::string path = dir.filePath("raw.tif").toStdString();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Three or more samples are written as RGB, fewer as grey; setup runs afterwards and may
  // override this, and bits per sample, as the 16-bit CMYK case does.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  // setup must run before any tile or scanline is written, because libtiff fixes compression and
  // layout once data starts flowing.
  if (setup) setup(tif);
  if (tileSize > 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileSize);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tileSize);
    // Edge tiles are padded with zeros. For example, 40 x 24 with 16-pixel tiles gives 3 x 2
    // tiles; the rightmost column holds only 8 real columns and the bottom row only 8 real rows.
    std::vector<std::uint8_t> tile(std::size_t(tileSize) * tileSize * spp);
    for (int ty = 0; ty < h; ty += tileSize)
      for (int tx = 0; tx < w; tx += tileSize) {
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < tileSize && ty + y < h; ++y)
          for (int x = 0; x < tileSize && tx + x < w; ++x)
            for (int c = 0; c < spp; ++c)
              tile[(std::size_t(y) * tileSize + x) * spp + c] =
                  pixels[(std::size_t(ty + y) * w + tx + x) * spp + c];
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
  } else {
    // Three rows per strip gives even small images several strips; 24 rows make 8 strips, while a
    // one-row image still has one.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    for (int y = 0; y < h; ++y)
      TIFFWriteScanline(tif, const_cast<std::uint8_t*>(pixels.data()) + std::size_t(y) * w * spp, y, 0);
  }
  TIFFClose(tif);
  std::vector<std::uint8_t> bytes;
  // A read error is ignored here; an empty result makes the caller's load checks fail.
  ReadFileBytes(path, bytes, nullptr);
  return bytes;
}

// Rows are concatenated in order; MakeRawTiff reads w * spp bytes per row, so the two match only
// while rowBytes equals width times the sample count.
std::vector<std::uint8_t> ToRgbBytes(const Image& img) {
  std::vector<std::uint8_t> v;
  for (int y = 0; y < img.height(); ++y) v.insert(v.end(), img.row(y), img.row(y) + img.rowBytes());
  return v;
}

}  // namespace

// Every compression and photometric choice: libtiff sees the asked layout and the file reads
// back close to the source.
TEST(TiffCodec, CompressionAndPhotometricCombinations) {
  QTemporaryDir dir;
  struct Case {
    TiffCompression comp;
    TiffPhotometric photo;
    int bps, spp;                         // writer parameters
    // What libtiff should report for the file, which can differ from the request: JPEG with a
    // palette expects LZW, 3 bits expects 4, and CCITT expects 1-bit MinIsWhite.
    std::uint16_t libComp, libPhoto, wantSpp, wantBps;
    // A value of 0 or more bounds the mean difference; -1 selects the grey luminance check and -2
    // the bilevel threshold check below.
    double maxMeanDiff;
  } cases[] = {
      {TiffCompression::None, TiffPhotometric::RGB, 8, 3, COMPRESSION_NONE, PHOTOMETRIC_RGB, 3, 8, 0},
      {TiffCompression::LZW, TiffPhotometric::RGB, 8, 3, COMPRESSION_LZW, PHOTOMETRIC_RGB, 3, 8, 0},
      {TiffCompression::PackBits, TiffPhotometric::RGB, 8, 3, COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 3, 8, 0},
      {TiffCompression::Deflate, TiffPhotometric::RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 3, 8, 0},
      {TiffCompression::JPEG, TiffPhotometric::RGB, 8, 3, COMPRESSION_JPEG, PHOTOMETRIC_RGB, 3, 8, 4},
      {TiffCompression::JPEG, TiffPhotometric::YCbCr, 8, 3, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 3, 8, 5},
      {TiffCompression::None, TiffPhotometric::YCbCr, 8, 3, COMPRESSION_NONE, PHOTOMETRIC_YCBCR, 3, 8, 1.5},
      {TiffCompression::LZW, TiffPhotometric::Separated, 8, 4, COMPRESSION_LZW, PHOTOMETRIC_SEPARATED, 4, 8, 1.5},
      {TiffCompression::JPEG, TiffPhotometric::Separated, 8, 4, COMPRESSION_JPEG, PHOTOMETRIC_SEPARATED, 4, 8, 5},
      // libtiff's own Lab reader uses a plain 2.4 power curve, a few levels off true sRGB.
      {TiffCompression::None, TiffPhotometric::CIELab, 8, 3, COMPRESSION_NONE, PHOTOMETRIC_CIELAB, 3, 8, 5},
      {TiffCompression::LZW, TiffPhotometric::Palette, 8, 1, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 8, 0},
      {TiffCompression::JPEG, TiffPhotometric::Palette, 8, 1, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 8, 0},
      // Fewer bits per sample (a reduced colour depth) give a smaller palette when the colours fit.
      {TiffCompression::None, TiffPhotometric::Palette, 4, 1, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 1, 4, 0},
      {TiffCompression::PackBits, TiffPhotometric::RGB, 2, 1, COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE, 1, 2, 0},
      {TiffCompression::LZW, TiffPhotometric::RGB, 3, 1, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 4, 0},
      {TiffCompression::LZW, TiffPhotometric::MinIsBlack, 8, 1, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 1, 8, -1},
      {TiffCompression::CcittRle, TiffPhotometric::RGB, 8, 3, COMPRESSION_CCITTRLE, PHOTOMETRIC_MINISWHITE, 1, 1, -2},
      {TiffCompression::CcittFax3OneD, TiffPhotometric::RGB, 8, 3, COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, 1, 1, -2},
      {TiffCompression::CcittFax3, TiffPhotometric::RGB, 8, 3, COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, 1, 1, -2},
      {TiffCompression::CcittFax4, TiffPhotometric::RGB, 8, 3, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1, -2},
      {TiffCompression::None, TiffPhotometric::MinIsWhite, 1, 1, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, 1, 1, -2},
      {TiffCompression::PackBits, TiffPhotometric::MinIsBlack, 1, 1, COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 1, 1, -2},
  };
  // The four 35 x 25 quadrants are sampled at (5,5), (40,5), (5,30) and (40,30) by the formulas in
  // the grey and bilevel branches.
  const Image src = MakeQuadrants(70, 50);  // four colours: the palette is exact
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "compression " << int(k.comp) << " photometric " << int(k.photo));
    Image img = src;
    img.params.tiff.compression = k.comp;
    img.params.tiff.photometric = k.photo;
    img.params.bitsPerSample = k.bps;
    img.params.samplesPerPixel = k.spp;
    const auto bytes = Encode(img);
    const TiffFields f = ReadFields(dir, bytes);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.compression, k.libComp);
    EXPECT_EQ(f.photometric, k.libPhoto);
    EXPECT_EQ(f.spp, k.wantSpp);
    EXPECT_EQ(f.bps, k.wantBps);
    // Every written file is expected to carry orientation 1, whatever the case.
    EXPECT_EQ(f.orientation, 1);

    Image back;
    std::string err;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back, {}, &err)) << err;
    ASSERT_EQ(back.width(), 70);
    ASSERT_EQ(back.height(), 50);
    EXPECT_EQ(back.params.fileType, FileType::TIFF);
    EXPECT_EQ(back.params.samplesPerPixel, k.wantSpp);
    EXPECT_EQ(back.params.bitsPerSample, k.wantBps);
    // Both CCITT Fax3 variants are stored as COMPRESSION_CCITTFAX3, as the table shows, so only
    // the reader's parameters can show which one was written.
    if (k.comp == TiffCompression::CcittFax3OneD || k.comp == TiffCompression::CcittFax3) {
      EXPECT_EQ(back.params.tiff.compression, k.comp);  // one- and two-dimensional told apart
    }
    if (k.maxMeanDiff >= 0) {
      EXPECT_LE(MeanDiff(src, back), k.maxMeanDiff);
    } else if (k.maxMeanDiff == -1) {  // grey: luminance of each quadrant
      for (int q = 0; q < 4; ++q) {
        const Rgb c = kQuadrant[q];
        // Integer luminance with weights summing to 1000, rounded by the +500; pure red 255,0,0
        // gives (76245 + 500) / 1000 = 76.
        const int l = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
        EXPECT_EQ(back.pixel(5 + (q % 2) * 35, 5 + (q / 2) * 25), (Rgb{std::uint8_t(l), std::uint8_t(l), std::uint8_t(l)}));
      }
    } else {  // bilevel: threshold of the luminance at 128
      for (int q = 0; q < 4; ++q) {
        const Rgb c = kQuadrant[q];
        // The same luminance decides each quadrant: 128 or more must come back white (255), less
        // must come back black (0).
        const bool white = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000 >= 128;
        const std::uint8_t v = white ? 255 : 0;
        EXPECT_EQ(back.pixel(5 + (q % 2) * 35, 5 + (q / 2) * 25), (Rgb{v, v, v})) << q;
      }
    }
  }
}

// The gradient has more colours than a palette holds, so every reloaded pixel is only required to
// be within 26 per channel of the source.
TEST(TiffCodec, PaletteOfManyColoursUsesUniformCube) {
  QTemporaryDir dir;
  Image img = MakeGradient(64, 64);
  img.params.tiff.photometric = TiffPhotometric::Palette;
  const auto bytes = Encode(img);
  EXPECT_EQ(ReadFields(dir, bytes).photometric, PHOTOMETRIC_PALETTE);
  Image back;
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_LE(MaxDiff(back.pixel(x, y), img.pixel(x, y)), 26);
}

// TIFF output has no alpha: transparent pixels come out white, half-transparent ones blended.
TEST(TiffCodec, AlphaIsBlendedOntoWhite) {
  // Only the first row has alpha changes: (0,0) fully transparent, (1,0) half transparent; (2,0)
  // must keep its exact colour.
  Image img = MakeQuadrants(8, 8);
  img.addAlpha();
  img.alphaRow(0)[0] = 0;
  img.alphaRow(0)[1] = 128;
  img.params.tiff.compression = TiffCompression::LZW;
  const auto bytes = Encode(img);
  Image back;
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_EQ(back.pixel(0, 0), (Rgb{255, 255, 255}));
  const Rgb c = kQuadrant[0];
  EXPECT_EQ(back.pixel(1, 0), (Rgb{BlendChannel(c.r, 255, 128), BlendChannel(c.g, 255, 128),
                                   BlendChannel(c.b, 255, 128)}));
  EXPECT_EQ(back.pixel(2, 0), c);
  // The encoder blends a copy, so the caller's alpha channel survives the write.
  EXPECT_TRUE(img.hasAlpha());  // the caller's image is untouched
}

// Extra samples come back as straight alpha, whether the file stores them associated or not.
TEST(TiffCodec, ReadsAlphaAsStraightAlpha) {
  QTemporaryDir dir;
  // Both lists hold the same three straight pixels; the associated list stores the
  // half-transparent one premultiplied, 200,100,50 at alpha 128 becoming 100,50,25.
  const std::vector<std::uint8_t> unassoc = {200, 100, 50, 255, 200, 100, 50, 128, 0, 0, 0, 0};
  const std::vector<std::uint8_t> assoc = {200, 100, 50, 255, 100, 50, 25, 128, 0, 0, 0, 0};
  for (auto [kind, pixels] : {std::pair{EXTRASAMPLE_UNASSALPHA, unassoc}, std::pair{EXTRASAMPLE_ASSOCALPHA, assoc}}) {
    const std::uint16_t extra[1] = {std::uint16_t(kind)};
    const auto bytes = MakeRawTiff(dir, 3, 1, 4, pixels, [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    });
    Image img;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), img));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.alphaAt(0, 0), 255);
    EXPECT_EQ(img.alphaAt(1, 0), 128);
    EXPECT_EQ(img.alphaAt(2, 0), 0);
    EXPECT_EQ(img.pixel(0, 0), (Rgb{200, 100, 50}));
    // Undoing premultiplication loses precision, hence a tolerance of 2 rather than exact
    // equality.
    EXPECT_LE(MaxDiff(img.pixel(1, 0), Rgb{200, 100, 50}), 2) << kind;
  }
}

// A 40 x 24 gradient stored in 16-pixel LZW tiles with orientation 6 and resolution per
// centimetre; 100 and 50 per cm become 254 and 127 dpi.
TEST(TiffCodec, TilesOrientationAndResolutionAreRead) {
  QTemporaryDir dir;
  const Image stored = MakeGradient(40, 24);
  const auto bytes = MakeRawTiff(dir, 40, 24, 3, ToRgbBytes(stored), [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);  // 6
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 100.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 50.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  }, 16);
  Image img;
  LoadOptions raw;
  // With auto-orientation off, the pixels stay in stored order and the orientation tag is only
  // reported in the metadata.
  raw.autoOrient = false;
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), img, raw));
  EXPECT_EQ(img.params.meta.orientation, 6);
  EXPECT_EQ(ToRgbBytes(img), ToRgbBytes(stored));  // stored order, tiles put together
  EXPECT_NEAR(img.params.dpiX, 254, 1e-3);
  EXPECT_NEAR(img.params.dpiY, 127, 1e-3);
  EXPECT_EQ(img.params.tiff.compression, TiffCompression::LZW);

  // Default options apply orientation 6, so the 40 x 24 image comes back 24 pixels wide, matching
  // ApplyOrientation on the source.
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), img));
  Image expected = stored;
  ApplyOrientation(expected, 6);
  EXPECT_EQ(img.width(), 24);
  EXPECT_EQ(ToRgbBytes(img), ToRgbBytes(expected));

  // Written back: orientation 1 and the resolution in inches.
  img.params.dpiX = 300;
  img.params.dpiY = 150;
  // The loaded image already holds upright pixels, so the writer records orientation 1 and
  // converts the resolution to inches.
  const TiffFields f = ReadFields(dir, Encode(img));
  EXPECT_EQ(f.orientation, 1);
  EXPECT_EQ(f.unit, RESUNIT_INCH);
  EXPECT_EQ(f.xres, 300.f);
  EXPECT_EQ(f.yres, 150.f);
}

TEST(TiffCodec, DamagedInputFailsCleanly) {
  Image src = MakeGradient(64, 48);
  src.params.tiff.compression = TiffCompression::LZW;
  const auto good = Encode(src);
  Image img;
  std::string err;
  // About 97 prefixes are tried, starting with the empty input; any prefix the reader rejects must
  // leave the image empty.
  for (std::size_t n = 0; n < good.size(); n += std::max<std::size_t>(1, good.size() / 97)) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(n));
    if (!codecs::ReadTiff(cut.data(), cut.size(), img, err)) {
      EXPECT_TRUE(img.isEmpty());
    }
  }
  // A fixed seed keeps the damaged inputs the same on every run.
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    auto bad = good;
    for (int f = 0; f < 4; ++f) bad[rng() % bad.size()] ^= std::uint8_t(1u << (rng() % 8));
    // Also damage the header area where the directory lives.
    bad[rng() % 16] ^= std::uint8_t(rng());
    // The result is ignored: these reads only have to return without crashing or hanging.
    codecs::ReadTiff(bad.data(), bad.size(), img, err);
  }
  // A directory claiming 100000 x 100000 pixels is refused.
  QTemporaryDir dir;
  // A 1 x 1 file whose classic little-endian directory libtiff writes with SHORT width and length
  // entries.
  const auto huge = MakeRawTiff(dir, 1, 1, 3, {1, 2, 3}, [](TIFF*) {});
  auto patched = huge;
  bool found = false;
  // Patch ImageWidth (256) and ImageLength (257) entries of the little-endian directory.
  for (std::size_t i = 8; i + 12 <= patched.size(); i += 2) {
    if ((patched[i] == 0x00 || patched[i] == 0x01) && patched[i + 1] == 0x01 &&
        patched[i + 2] == 3 && patched[i + 3] == 0 && patched[i + 4] == 1) {
      patched[i + 2] = 4;  // LONG
      // The type becomes LONG and the value becomes the little-endian bytes of 0x000186A0, which
      // is 100000.
      patched[i + 8] = 0xA0; patched[i + 9] = 0x86; patched[i + 10] = 0x01; patched[i + 11] = 0;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  EXPECT_FALSE(codecs::ReadTiff(patched.data(), patched.size(), img, err));
  EXPECT_TRUE(img.isEmpty());
}

// A one-strip grey TIFF of 20000 x 20000 whose strip is a few bytes long: uncompressed or
// deflated, the data cannot fill the picture, so it is refused before pixel memory is taken.
TEST(TiffCodec, StripsTooShortForTheSizeAreRefused) {
  // The file is built by hand: an "II" header, the strip at offset 8, then a nine-entry directory
  // (width, length, bits, compression, photometric, strip offset, samples, rows per strip, strip
  // byte count) and a zero next-directory offset.
  auto make = [](std::uint16_t compression, const std::vector<std::uint8_t>& strip) {
    std::vector<std::uint8_t> f = {'I', 'I', 42, 0};
    auto put16 = [&](std::uint32_t v) { f.push_back(std::uint8_t(v)); f.push_back(std::uint8_t(v >> 8)); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    // The directory follows the strip, so its offset is 8 plus the strip length.
    put32(std::uint32_t(8 + strip.size()));
    f.insert(f.end(), strip.begin(), strip.end());
    const std::uint32_t entries[][3] = {{256, 4, 20000}, {257, 4, 20000}, {258, 3, 8},
                                        {259, 3, compression}, {262, 3, 1}, {273, 4, 8},
                                        {277, 3, 1}, {278, 4, 20000},
                                        {279, 4, std::uint32_t(strip.size())}};
    put16(9);
    for (const auto& e : entries) {
      put16(e[0]);
      put16(e[1]);
      put32(1);
      put32(e[2]);
    }
    put32(0);
    return f;
  };
  for (std::uint16_t compression : {std::uint16_t(COMPRESSION_NONE), std::uint16_t(COMPRESSION_ADOBE_DEFLATE)}) {
    // The same 14 bytes serve both compressions; uncompressed, the 20000 x 20000 grey picture
    // would need 400000000 bytes.
    const auto file = make(compression, {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0});
    Image img;
    std::string err;
    EXPECT_FALSE(codecs::ReadTiff(file.data(), file.size(), img, err)) << compression;
    EXPECT_TRUE(img.isEmpty());
    // The failure must come from the size check, identified by its message, not from some later
    // decoding error.
    EXPECT_NE(err.find("too short"), std::string::npos) << err;
  }
}

// Unassociated alpha keeps its colour exactly, even where alpha is nearly zero, for colour and
// for grey images; associated grey alpha is brought back to straight colour.
TEST(TiffCodec, StraightAlphaKeepsColourExactly) {
  QTemporaryDir dir;
  struct Case {
    int spp;
    std::uint16_t kind;
    std::vector<std::uint8_t> pixels;
    Rgb expect;
  };
  // The last case is associated grey: 100 at alpha 128 becomes straight 100 * 255 / 128, about
  // 199.2, so 199 is expected.
  const Case cases[] = {
      {4, EXTRASAMPLE_UNASSALPHA, {200, 100, 50, 3}, Rgb{200, 100, 50}},
      {2, EXTRASAMPLE_UNASSALPHA, {200, 128}, Rgb{200, 200, 200}},
      {2, EXTRASAMPLE_UNASSALPHA, {90, 2}, Rgb{90, 90, 90}},
      {2, EXTRASAMPLE_ASSOCALPHA, {100, 128}, Rgb{199, 199, 199}},
  };
  for (const Case& c : cases) {
    const std::uint16_t extra[1] = {c.kind};
    const auto bytes = MakeRawTiff(dir, 1, 1, c.spp, c.pixels, [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    });
    Image img;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), img));
    ASSERT_TRUE(img.hasAlpha());
    // Alpha is always the last sample of the pixel and must come back unchanged.
    EXPECT_EQ(img.alphaAt(0, 0), c.pixels.back());
    EXPECT_LE(MaxDiff(img.pixel(0, 0), c.expect), 1) << c.spp << " " << c.kind;
  }
}

// CMYK with 16 bits per ink and grey with alpha at 16 bits load with their colours and alpha
// (the library's RGBA interface refuses the first and drops the alpha of the second).
TEST(TiffCodec, SixteenBitCmykAndGreyAlphaLoad) {
  QTemporaryDir dir;
  // Samples are copied in host byte order, which matches the native byte order libtiff uses for
  // files opened with "w".
  auto bytesOf = [](std::vector<std::uint16_t> v) {
    std::vector<std::uint8_t> b(v.size() * 2);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
  };
  {
    // No ink is white; full black ink is black; half cyan leaves red at half.
    const auto file = MakeRawTiff(dir, 3, 1, 4, bytesOf({0, 0, 0, 0, 0, 0, 0, 65535, 32768, 0, 0, 0}),
                                  [](TIFF* t) {
                                    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
                                    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
                                  });
    Image img;
    ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img));
    EXPECT_FALSE(img.hasAlpha());
    EXPECT_EQ(img.pixel(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixel(1, 0), (Rgb{0, 0, 0}));
    // Half cyan, 32768 of 65535, leaves red at about 255 * 0.5, so 127 is allowed one level of
    // rounding either way.
    EXPECT_LE(MaxDiff(img.pixel(2, 0), Rgb{127, 255, 255}), 1);
  }
  {
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    // The 16-bit values are 257 times 200, 255 (65535), 100 and 3, so the reader must map them
    // exactly to 200, 255, 100 and 3.
    const auto file = MakeRawTiff(dir, 2, 1, 2, bytesOf({51400, 65535, 25700, 771}), [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    });
    Image img;
    ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), img));
    ASSERT_TRUE(img.hasAlpha());
    EXPECT_EQ(img.pixel(0, 0), (Rgb{200, 200, 200}));
    EXPECT_EQ(img.alphaAt(0, 0), 255);
    EXPECT_EQ(img.pixel(1, 0), (Rgb{100, 100, 100}));
    EXPECT_EQ(img.alphaAt(1, 0), 3);
  }
}

// A BigTIFF file (64-bit offsets) is recognised and read like any TIFF.
TEST(TiffCodec, BigTiffIsRecognisedAndRead) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("big.tif").toStdString();
  // The "w8" mode makes libtiff write BigTIFF with 64-bit offsets.
  TIFF* tif = TIFFOpen(path.c_str(), "w8");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  std::uint8_t rows[2][9] = {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (int y = 0; y < 2; ++y) TIFFWriteScanline(tif, rows[y], std::uint32_t(y), 0);
  TIFFClose(tif);
  Image img;
  std::string err;
  // The load goes through a file path rather than memory, so BigTIFF detection is checked on that
  // path too.
  ASSERT_TRUE(LoadImage(path, img, {}, &err)) << err;
  EXPECT_EQ(img.params.fileType, FileType::TIFF);
  // Pixel (2,0) is bytes 6 to 8 of the first row, 70, 80 and 90.
  EXPECT_EQ(img.pixel(2, 0), (Rgb{70, 80, 90}));
  EXPECT_EQ(img.pixel(0, 1), (Rgb{1, 2, 3}));
}
