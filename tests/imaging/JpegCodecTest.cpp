#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <random>

#include <jpeglib.h>

#include "CodecTestSupport.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/Resample.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

namespace {

// What libjpeg itself reports about an encoded file.
struct JpegHeader {
  bool ok = false;
  bool progressive = false;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  bool jfif = false, adobe = false;
  int densityUnit = -1, xDensity = 0, yDensity = 0;
  int quant0[64] = {};
  std::vector<int> markers;  // saved APPn/COM codes in file order
};

struct TestErr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

JpegHeader ReadHeader(const std::vector<std::uint8_t>& bytes) {
  JpegHeader h;
  jpeg_decompress_struct cinfo{};
  TestErr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<TestErr*>(c->err)->jump, 1); };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return h;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  for (int i = 0; i < 16; ++i) jpeg_save_markers(&cinfo, JPEG_APP0 + i, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  h.ok = true;
  h.progressive = cinfo.progressive_mode;
  h.colorSpace = cinfo.jpeg_color_space;
  h.jfif = cinfo.saw_JFIF_marker;
  h.adobe = cinfo.saw_Adobe_marker;
  h.densityUnit = cinfo.density_unit;
  h.xDensity = cinfo.X_density;
  h.yDensity = cinfo.Y_density;
  if (cinfo.quant_tbl_ptrs[0])
    for (int i = 0; i < 64; ++i) h.quant0[i] = cinfo.quant_tbl_ptrs[0]->quantval[i];
  for (auto m = cinfo.marker_list; m; m = m->next) h.markers.push_back(m->marker);
  jpeg_destroy_decompress(&cinfo);
  return h;
}

std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WriteJpeg(img, out, err)) << err;
  return out;
}

bool Decode(const std::vector<std::uint8_t>& bytes, Image& img, const LoadOptions& opt = {}) {
  std::string err;
  return LoadImageFromMemory(bytes.data(), bytes.size(), img, opt, &err);
}

}  // namespace

TEST(JpegCodec, RoundTripKeepsSizeAndColours) {
  Image src = MakeQuadrants(67, 45);
  src.params.jpeg.quality = 95;
  Image back;
  ASSERT_TRUE(Decode(Encode(src), back));
  EXPECT_EQ(back.width(), 67);
  EXPECT_EQ(back.height(), 45);
  EXPECT_EQ(back.params.fileType, FileType::JPEG);
  EXPECT_EQ(back.params.bitsPerSample, 8);
  EXPECT_EQ(back.params.samplesPerPixel, 3);
  EXPECT_EQ(back.params.jpeg.colorSpace, JpegColorSpace::YCbCr);
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_LT(MeanDiff(src, back), 6.0);
}

// Each colour space is stored as asked and decodes back to nearly the same RGB.
TEST(JpegCodec, ColourSpacesAreStoredAndDecoded) {
  struct Case { JpegColorSpace cs; J_COLOR_SPACE stored; bool jfif, adobe; int spp; } cases[] = {
      {JpegColorSpace::YCbCr, JCS_YCbCr, true, false, 3},
      {JpegColorSpace::RGB, JCS_RGB, false, true, 3},
      {JpegColorSpace::Gray, JCS_GRAYSCALE, true, false, 1},
      {JpegColorSpace::CMYK, JCS_CMYK, false, true, 3},
      {JpegColorSpace::YCCK, JCS_YCCK, false, true, 3},
  };
  const Image src = MakeQuadrants(64, 32);
  for (const auto& k : cases) {
    Image img = src;
    img.params.jpeg.colorSpace = k.cs;
    img.params.jpeg.quality = 95;
    const auto bytes = Encode(img);
    const JpegHeader h = ReadHeader(bytes);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.colorSpace, k.stored) << int(k.cs);
    EXPECT_EQ(h.jfif, k.jfif) << int(k.cs);
    EXPECT_EQ(h.adobe, k.adobe) << int(k.cs);
    Image back;
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_EQ(back.params.jpeg.colorSpace, k.cs);
    EXPECT_EQ(back.params.samplesPerPixel, k.spp);
    for (int q = 0; q < 4; ++q) {
      const Rgb got = back.pixel(8 + (q % 2) * 32, 8 + (q / 2) * 16);
      Rgb want = kQuadrant[q];
      if (k.cs == JpegColorSpace::Gray) {
        const auto l = std::uint8_t((299 * want.r + 587 * want.g + 114 * want.b + 500) / 1000);
        want = {l, l, l};
      }
      EXPECT_LE(MaxDiff(got, want), 6) << "colour space " << int(k.cs) << " quadrant " << q;
    }
  }
}

// Adobe CMYK files store inverted ink values: pure red is C=0 M=255 Y=255 K=0, stored inverted.
TEST(JpegCodec, CmykIsStoredAdobeInverted) {
  Image img;
  img.allocate(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.setPixel(x, y, Rgb{255, 0, 0});
  img.params.jpeg.colorSpace = JpegColorSpace::CMYK;
  img.params.jpeg.quality = 100;
  const auto bytes = Encode(img);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  std::vector<std::uint8_t> row(16 * 4);
  JSAMPROW rows[1] = {row.data()};
  jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  EXPECT_NEAR(row[0], 255, 2);
  EXPECT_NEAR(row[1], 0, 2);
  EXPECT_NEAR(row[2], 0, 2);
  EXPECT_NEAR(row[3], 255, 2);
}

TEST(JpegCodec, WriterSettingsReachTheFile) {
  const Image src = MakeGradient(120, 80);
  Image img = src;

  img.params.jpeg.progressive = true;
  EXPECT_TRUE(ReadHeader(Encode(img)).progressive);
  img.params.jpeg.progressive = false;
  EXPECT_FALSE(ReadHeader(Encode(img)).progressive);

  img.params.dpiX = 300;
  img.params.dpiY = 72.4;
  JpegHeader h = ReadHeader(Encode(img));
  EXPECT_EQ(h.densityUnit, 1);
  EXPECT_EQ(h.xDensity, 300);
  EXPECT_EQ(h.yDensity, 72);
  Image back;
  ASSERT_TRUE(Decode(Encode(img), back));
  EXPECT_EQ(back.params.dpiX, 300);
  EXPECT_EQ(back.params.dpiY, 72);

  // Quality scales the quantisation tables; out-of-range values are clamped.
  img.params.jpeg.quality = 50;
  const JpegHeader q50 = ReadHeader(Encode(img));
  img.params.jpeg.quality = 90;
  const JpegHeader q90 = ReadHeader(Encode(img));
  img.params.jpeg.quality = 100;
  const JpegHeader q100 = ReadHeader(Encode(img));
  img.params.jpeg.quality = 250;
  const JpegHeader q250 = ReadHeader(Encode(img));
  img.params.jpeg.quality = 0;
  const JpegHeader q0 = ReadHeader(Encode(img));
  EXPECT_GT(q50.quant0[0], q90.quant0[0]);
  EXPECT_EQ(q100.quant0[0], 1);
  EXPECT_TRUE(std::equal(q100.quant0, q100.quant0 + 64, q250.quant0));
  EXPECT_GT(q0.quant0[0], q50.quant0[0]);  // quality 1

  img.params.jpeg.quality = 90;
  img.params.jpeg.optimizeHuffman = false;
  const auto plain = Encode(img);
  img.params.jpeg.optimizeHuffman = true;
  const auto optimized = Encode(img);
  EXPECT_LE(optimized.size(), plain.size());

  // DCT method and smoothing change the coded data; smoothing beyond 100 counts as 0.
  img.params.jpeg.optimizeHuffman = false;
  for (JpegDct dct : {JpegDct::IFast, JpegDct::Float}) {
    img.params.jpeg.dct = dct;
    EXPECT_NE(Encode(img), plain) << int(dct);
  }
  img.params.jpeg.dct = JpegDct::ISlow;
  img.params.jpeg.smoothing = 60;
  EXPECT_NE(Encode(img), plain);
  img.params.jpeg.smoothing = 150;
  EXPECT_EQ(Encode(img), plain);
}

// The reader splits the metadata into its parts and the writer puts every part back once.
TEST(JpegCodec, MetadataRoundTrip) {
  Image img = MakeGradient(40, 30);
  Metadata& m = img.params.meta;
  m.exif = MakeExifBlock({{"Exif.Image.Make", "Maker"}}, 3);
  m.iptc = {0x1C, 0x02, 0x78, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
  m.jpegMarkers.push_back(JpegMarker{0xE2, {'I', 'C', 'C', '_', 'x'}});
  m.jpegMarkers.push_back(JpegMarker{0xFE, {'f', 'i', 'r', 's', 't'}});
  m.comment = "first";

  const auto bytes = Encode(img);
  Image back;
  LoadOptions keepStored;
  keepStored.autoOrient = false;
  ASSERT_TRUE(Decode(bytes, back, keepStored));
  const Metadata& r = back.params.meta;
  EXPECT_EQ(r.exif, m.exif);
  EXPECT_EQ(r.orientation, 3);
  EXPECT_EQ(r.iptc, m.iptc);
  EXPECT_EQ(r.comment, "first");
  ASSERT_EQ(r.jpegMarkers.size(), 3u);  // APP2, COM, APP13 (JFIF and Exif are not listed)
  EXPECT_EQ(r.jpegMarkers[0].marker, 0xE2);
  EXPECT_EQ(r.jpegMarkers[1].marker, 0xFE);
  EXPECT_EQ(r.jpegMarkers[2].marker, 0xED);
  EXPECT_EQ(ReadHeader(bytes).markers, (std::vector<int>{0xE0, 0xE1, 0xE2, 0xFE, 0xED}));

  // Writing the loaded parameters again reproduces the same markers, without duplicates.
  EXPECT_EQ(ReadHeader(Encode(back)).markers, (std::vector<int>{0xE0, 0xE1, 0xE2, 0xFE, 0xED}));

  back.params.meta.clear();
  EXPECT_EQ(ReadHeader(Encode(back)).markers, (std::vector<int>{0xE0}));
}

TEST(JpegCodec, ExifResolutionIsUsedWithoutJfifDensity) {
  Image img = MakeGradient(16, 16);
  img.params.jpeg.colorSpace = JpegColorSpace::RGB;  // no JFIF header
  img.params.meta.exif = MakeExifBlock({{"Exif.Image.XResolution", "180/1"},
                                        {"Exif.Image.YResolution", "120/1"},
                                        {"Exif.Image.ResolutionUnit", "3"}});
  Image back;
  ASSERT_TRUE(Decode(Encode(img), back));
  EXPECT_NEAR(back.params.dpiX, 180 * 2.54, 1e-6);
  EXPECT_NEAR(back.params.dpiY, 120 * 2.54, 1e-6);
}

// The DCT-domain downscale picks the largest of 1/2, 1/4, 1/8 that stays at least the minimum.
TEST(JpegCodec, ScaledDecodeHonoursMinimumSize) {
  const auto bytes = Encode(MakeGradient(800, 600));
  struct Case { int minW, minH, w, h; } cases[] = {
      {0, 0, 800, 600}, {100, 0, 800, 600}, {100, 75, 100, 75},
      {101, 75, 200, 150}, {200, 150, 200, 150}, {201, 10, 400, 300}, {401, 1, 800, 600},
  };
  for (const auto& k : cases) {
    LoadOptions opt;
    opt.minWidth = k.minW;
    opt.minHeight = k.minH;
    Image img;
    ASSERT_TRUE(Decode(bytes, img, opt));
    EXPECT_EQ(img.width(), k.w) << k.minW << "x" << k.minH;
    EXPECT_EQ(img.height(), k.h) << k.minW << "x" << k.minH;
  }
}

// The minimum size is measured on the upright picture, the file's full size is reported turned
// like the pixels, and odd sizes and progressive files give the decoder's rounded-up size with
// the same picture as a full decode.
TEST(JpegCodec, ScaledDecodeIsMeasuredUprightAndKeepsFileSize) {
  struct Case { int orientation; bool progressive; int minW, minH, w, h; } cases[] = {
      {1, false, 350, 100, 401, 301},  // 801 x 601 stored, upright the same: 1/2 fits
      {6, false, 350, 100, 601, 801},  // upright 601 x 801: 1/2 (301 wide) is too narrow
      {6, false, 300, 400, 301, 401},
      {8, true, 150, 200, 151, 201},   // progressive, 1/4
      {1, true, 101, 76, 101, 76},     // 1/8 rounds up: 801 / 8 = 100.1
  };
  for (const auto& k : cases) {
    Image stored = MakeGradient(801, 601);
    stored.params.jpeg.quality = 95;
    stored.params.jpeg.progressive = k.progressive;
    stored.params.meta.exif = MakeExifBlock({{"Exif.Image.Make", "Cam"}}, k.orientation);
    const auto bytes = Encode(stored);
    LoadOptions opt;
    opt.minWidth = k.minW;
    opt.minHeight = k.minH;
    Image img, full;
    ASSERT_TRUE(Decode(bytes, img, opt));
    ASSERT_TRUE(Decode(bytes, full));
    EXPECT_EQ(img.width(), k.w) << k.orientation << " " << k.minW << "x" << k.minH;
    EXPECT_EQ(img.height(), k.h) << k.orientation << " " << k.minW << "x" << k.minH;
    EXPECT_EQ(img.params.fileWidth, full.width());
    EXPECT_EQ(img.params.fileHeight, full.height());
    EXPECT_EQ(full.params.fileWidth, full.width());
    // Same picture: the full decode shrunk to the reduced size matches it closely.
    ASSERT_TRUE(Resample(full, img.width(), img.height(), ResampleFilter::Triangle));
    EXPECT_LT(MeanDiff(img, full), 2.0) << k.orientation << " " << k.minW << "x" << k.minH;
  }
}

// A file per orientation value: the stored image turned by the standard Exif mapping.
TEST(JpegCodec, OrientationTagTurnsImageUpright) {
  for (int o = 1; o <= 8; ++o) {
    Image stored = MakeQuadrants(64, 32);
    stored.params.jpeg.quality = 95;
    stored.params.meta.exif = MakeExifBlock({{"Exif.Image.Make", "Cam"}}, o);
    const auto bytes = Encode(stored);
    Image expected = stored;
    ApplyOrientation(expected, o);

    Image img;
    ASSERT_TRUE(Decode(bytes, img)) << o;
    EXPECT_EQ(img.params.meta.orientation, o);
    ASSERT_EQ(img.width(), expected.width()) << o;
    ASSERT_EQ(img.height(), expected.height()) << o;
    for (int y = 4; y < img.height(); y += 8)
      for (int x = 4; x < img.width(); x += 8)
        ASSERT_LE(MaxDiff(img.pixel(x, y), expected.pixel(x, y)), 12) << "o=" << o << " at " << x << "," << y;

    // Written again, the upright image is not turned a second time by its own Exif block.
    Image again;
    ASSERT_TRUE(Decode(Encode(img), again)) << o;
    EXPECT_EQ(again.width(), expected.width()) << o;
    EXPECT_EQ(again.params.meta.orientation, 1) << o;

    LoadOptions raw;
    raw.autoOrient = false;
    ASSERT_TRUE(Decode(bytes, img, raw));
    EXPECT_EQ(img.width(), 64);
    EXPECT_EQ(img.params.meta.exif, stored.params.meta.exif);  // untouched without turning
  }
}

TEST(JpegCodec, GreyscaleSourceIsExpandedToRgb) {
  Image img = MakeGradient(33, 17);
  img.params.jpeg.colorSpace = JpegColorSpace::Gray;
  Image back;
  ASSERT_TRUE(Decode(Encode(img), back));
  EXPECT_EQ(back.params.samplesPerPixel, 1);
  for (int y = 0; y < back.height(); ++y)
    for (int x = 0; x < back.width(); ++x) {
      const Rgb p = back.pixel(x, y);
      ASSERT_TRUE(p.r == p.g && p.g == p.b);
    }
}

// Damaged files either decode (libjpeg pads a truncated scan) or fail with a message; none crash.
TEST(JpegCodec, DamagedInputFailsCleanly) {
  Image src = MakeGradient(96, 64);
  src.params.meta.exif = MakeExifBlock({{"Exif.Image.Make", "Cam"}}, 6);
  src.params.jpeg.progressive = true;
  const auto good = Encode(src);
  Image img;
  for (std::size_t n = 0; n < good.size(); n += std::max<std::size_t>(1, good.size() / 97)) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(n));
    std::string err;
    if (!codecs::ReadJpeg(cut.data(), cut.size(), img, {}, err)) {
      EXPECT_TRUE(img.isEmpty());
      EXPECT_FALSE(err.empty());
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    auto bad = good;
    for (int f = 0; f < 4; ++f) bad[rng() % bad.size()] ^= std::uint8_t(1u << (rng() % 8));
    std::string err;
    codecs::ReadJpeg(bad.data(), bad.size(), img, {}, err);
  }
  // A header claiming 60000 x 60000 pixels is refused before anything is allocated.
  auto huge = good;
  for (std::size_t i = 2; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC2) {
      huge[i + 5] = 0xEA; huge[i + 6] = 0x60;  // height
      huge[i + 7] = 0xEA; huge[i + 8] = 0x60;  // width
      break;
    }
  std::string err;
  EXPECT_FALSE(codecs::ReadJpeg(huge.data(), huge.size(), img, {}, err));
  EXPECT_EQ(err, "image dimensions out of range");
}

// A baseline file cut off part-way fails instead of loading with grey rows; one that lacks only
// its end marker still loads; a baseline header of 20000 x 20000 over a few kilobytes of data
// is refused before pixel memory is taken.
TEST(JpegCodec, CutOffDataFailsButMissingEndMarkerLoads) {
  Image src = MakeGradient(256, 256);
  src.params.jpeg.quality = 95;
  const auto good = Encode(src);
  ASSERT_EQ(good[good.size() - 2], 0xFF);
  ASSERT_EQ(good[good.size() - 1], 0xD9);
  Image img;
  std::string err;
  const std::vector<std::uint8_t> noEnd(good.begin(), good.end() - 2);
  EXPECT_TRUE(codecs::ReadJpeg(noEnd.data(), noEnd.size(), img, {}, err)) << err;
  for (std::size_t keep : {good.size() / 2, good.size() * 9 / 10}) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(keep));
    EXPECT_FALSE(codecs::ReadJpeg(cut.data(), cut.size(), img, {}, err)) << keep;
    EXPECT_TRUE(img.isEmpty());
  }
  auto lying = good;
  for (std::size_t i = 2; i + 9 < lying.size(); ++i)
    if (lying[i] == 0xFF && lying[i + 1] == 0xC0) {
      lying[i + 5] = 0x4E; lying[i + 6] = 0x20;  // height 20000
      lying[i + 7] = 0x4E; lying[i + 8] = 0x20;  // width 20000
      break;
    }
  EXPECT_FALSE(codecs::ReadJpeg(lying.data(), lying.size(), img, {}, err));
  EXPECT_EQ(err, "image data too short for the image size");
}

// A progressive file cut off inside its first scan fails (a later scan only refines the picture,
// so losing one still loads); a progressive header of 20000 x 20000 over a few kilobytes is
// refused before the decoder allocates for it.
TEST(JpegCodec, ProgressiveCutOffAndLyingHeader) {
  Image src = MakeGradient(256, 256);
  src.params.jpeg.progressive = true;
  src.params.jpeg.quality = 95;
  const auto good = Encode(src);
  // Second start-of-scan marker: the first scan ends before it.
  std::vector<std::size_t> scans;
  for (std::size_t i = 2; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xDA) scans.push_back(i);
  ASSERT_GE(scans.size(), 3u);
  Image img;
  std::string err;
  const std::vector<std::uint8_t> inFirst(good.begin(), good.begin() + long(scans[0] + (scans[1] - scans[0]) / 2));
  EXPECT_FALSE(codecs::ReadJpeg(inFirst.data(), inFirst.size(), img, {}, err));
  EXPECT_EQ(err, "JPEG data ends before the image is complete");
  const std::vector<std::uint8_t> inLast(good.begin(), good.begin() + long(scans.back() + 20));
  EXPECT_TRUE(codecs::ReadJpeg(inLast.data(), inLast.size(), img, {}, err)) << err;
  auto lying = good;
  for (std::size_t i = 2; i + 9 < lying.size(); ++i)
    if (lying[i] == 0xFF && lying[i + 1] == 0xC2) {
      lying[i + 5] = 0x4E; lying[i + 6] = 0x20;
      lying[i + 7] = 0x4E; lying[i + 8] = 0x20;
      break;
    }
  EXPECT_FALSE(codecs::ReadJpeg(lying.data(), lying.size(), img, {}, err));
  EXPECT_EQ(err, "image data too short for the image size");
}
