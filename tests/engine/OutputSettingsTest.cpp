// Every output format setting taken through the engine (record -> ConvertFile -> file) and
// checked in the written file with the format library's own inspection, not in our parameters.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <csetjmp>
#include <cstdio>
#include <exiv2/exiv2.hpp>

#include "TestSupport.h"
#include "engine/ConvertFile.h"
#include "engine/WriterParams.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"

using namespace bv;

namespace {

// Deterministic noise: many distinct colours, so palettes fill up and encoder choices show.
Image Noise(int w, int h) {
  // A fixed seed means every call with the same size gives the same picture, so a later Noise call
  // can stand in for a saved source.
  Image img;
  img.allocate(w, h, false);
  std::uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The high bytes of the state become the colour, giving many distinct values and filling any
      // palette.
      s = s * 1664525u + 1013904223u;
      img.setPixel(x, y, Rgb{std::uint8_t(s >> 24), std::uint8_t(s >> 16), std::uint8_t(s >> 8)});
    }
  return img;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so a missing output compares unequal instead of
  // crashing.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- libjpeg inspection -----------------------------------------------------------------------

struct JpegInfo {
  // Stays false, like every other field, when libjpeg fails on the header.
  bool ok = false;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  int components = 0;
  bool progressive = false;
  int lumaDcQuant = 0;             // first entry of quantisation table 0
  bool standardDcHuffman = false;  // DC table 0 is the example table of the standard
};

// pub comes first, so the jpeg_error_mgr pointer libjpeg passes back can be cast to the whole
// struct to reach jump.
struct JpegErr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void JpegErrExit(j_common_ptr c) {
  // Jumps back into InspectJpeg rather than letting libjpeg's default handler end the process.
  std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1);
}

// Reads only the header and tables from memory; no pixels are decoded.
JpegInfo InspectJpeg(const QByteArray& bytes) {
  JpegInfo info;
  jpeg_decompress_struct cinfo;
  JpegErr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrExit;
  // Any libjpeg error after this point lands here, and an all-default JpegInfo with ok false is
  // returned.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegInfo{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  info.colorSpace = cinfo.jpeg_color_space;
  info.components = cinfo.num_components;
  info.progressive = cinfo.progressive_mode;
  // With libjpeg's quality scaling of a base DC entry of 16, quality 50 keeps 16, 90 gives (16 x
  // 20 + 50) / 100 = 3, 10 gives (16 x 500 + 50) / 100 = 80, and 100 is clamped to 1.
  if (cinfo.quant_tbl_ptrs[0]) info.lumaDcQuant = cinfo.quant_tbl_ptrs[0]->quantval[0];
  // Compared with the bits array of the file's DC table 0. A table that was optimised for the data
  // differs from this one.
  static const UINT8 kStdDcBits[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  // A progressive file sends its tables with the scans; only baseline files have them here.
  if (cinfo.dc_huff_tbl_ptrs[0])
    info.standardDcHuffman =
        std::equal(kStdDcBits, kStdDcBits + 17, cinfo.dc_huff_tbl_ptrs[0]->bits);
  // Set only after the header was read without a jump.
  info.ok = true;
  jpeg_destroy_decompress(&cinfo);
  return info;
}

// The JPEG markers of a file up to the first scan.
std::vector<int> JpegMarkers(const QByteArray& b) {
  // Starts at offset 2 to skip the SOI marker.
  std::vector<int> out;
  qsizetype at = 2;
  while (at + 4 <= b.size() && std::uint8_t(b[at]) == 0xFF) {
    // Stops at the first byte that is not 0xFF, or when fewer than four bytes remain for a marker
    // and its length.
    const int m = std::uint8_t(b[at + 1]);
    out.push_back(m);
    // SOS (0xDA) is followed by entropy-coded data, so no more markers are read after it.
    if (m == 0xDA) break;
    // The big-endian segment length counts its own two bytes but not the marker, hence 2 + length.
    at += 2 + ((std::uint8_t(b[at + 2]) << 8) | std::uint8_t(b[at + 3]));
  }
  return out;
}

class OutputSettingsTest : public ::testing::Test {
 protected:
  // Each test's files live in a fresh directory that is removed with the fixture.
  QTemporaryDir tmp;
  // Passed to every ConvertFile call as its work image.
  Image work;

  QString P(const QString& name) const { return tmp.filePath(name); }

  void Save(const Image& img, OutputFormat f, const QString& name) {
    std::string err;
    // ASSERT inside a void helper returns only from the helper, so the test goes on.
    ASSERT_TRUE(SaveImage(img, f, P(name).toStdString(), &err)) << err;
  }

  // Gives a JPEG the Exif data of a camera (with this orientation and pixel size), an IPTC
  // caption and a comment.
  void AddCameraData(const QString& name, int orientation, int width, int height) {
    // Replaces the file's Exif, IPTC and comment and writes them back into the same file, so the
    // JPEG it was saved as gains camera data.
    auto image = Exiv2::ImageFactory::open(P(name).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Maker";
    exif["Exif.Image.Model"] = "Model 1";
    exif["Exif.Image.Orientation"] = std::uint16_t(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = "2020:01:02 03:04:05";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(height);
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "caption";
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setComment("a comment");
    image->writeMetadata();
  }

  // Converts one file with the given record and output format; returns the written bytes.
  QByteArray Convert(const QString& input, int format, const TIOParas& paras,
                     const QString& output) {
    // Only the output format and the writer record are set; every other setting keeps its
    // ConvertSettings default.
    ConvertSettings s;
    s.page.OutputFormat = format;
    s.page.IOPara = paras;
    const ConvertResult r = ConvertFile(work, P(input), P(output), s);
    // EXPECT rather than ASSERT, so a failed write still returns whatever is on disk and the
    // caller's checks report it.
    EXPECT_EQ(r.status, ConvertStatus::Written)
        << output.toStdString() << " " << r.error.toStdString();
    return ReadAll(P(output));
  }
};

TEST_F(OutputSettingsTest, JpegSettingsReachTheFile) {
  Save(Noise(48, 40), OutputFormat::PNG, QStringLiteral("n.png"));
  const TIOParas base;

  struct Q {
    int quality, dcQuant;
  } qualities[] = {{50, 16}, {90, 3}, {100, 1}, {10, 80}};
  for (const Q& q : qualities) {
    TIOParas p = base;
    p.JPEGQuality = q.quality;
    // The same output name is reused and overwritten on each pass.
    const JpegInfo i = InspectJpeg(Convert("n.png", 0, p, QStringLiteral("q.jpg")));
    ASSERT_TRUE(i.ok);
    EXPECT_EQ(i.lumaDcQuant, q.dcQuant) << q.quality;
  }

  struct Cs {
    int photometric;
    J_COLOR_SPACE space;
    int components;
  } spaces[] = {{0, JCS_YCbCr, 3},  // a PNG source: the writer's default
                {1, JCS_RGB, 3},   {2, JCS_GRAYSCALE, 1}, {3, JCS_YCbCr, 3},
                {4, JCS_CMYK, 4},  {5, JCS_YCCK, 4},      {-1, JCS_YCbCr, 3}};
  for (const Cs& c : spaces) {
    TIOParas p = base;
    p.JPEGPhotometric = c.photometric;
    const JpegInfo i = InspectJpeg(Convert("n.png", 0, p, QStringLiteral("cs.jpg")));
    ASSERT_TRUE(i.ok);
    EXPECT_EQ(i.colorSpace, c.space) << c.photometric;
    EXPECT_EQ(i.components, c.components) << c.photometric;
  }

  TIOParas p = base;
  JpegInfo plain = InspectJpeg(Convert("n.png", 0, p, QStringLiteral("plain.jpg")));
  // The default settings give a sequential file with the standard Huffman tables, so the DC table
  // compares equal.
  EXPECT_FALSE(plain.progressive);
  EXPECT_TRUE(plain.standardDcHuffman);
  p.JPEGOptimalHuffman = true;
  // Optimal Huffman coding builds a table from the data, which no longer matches the standard one.
  EXPECT_FALSE(InspectJpeg(Convert("n.png", 0, p, QStringLiteral("opt.jpg"))).standardDcHuffman);
  p = base;
  p.JPEGProgressive = true;
  EXPECT_TRUE(InspectJpeg(Convert("n.png", 0, p, QStringLiteral("prog.jpg"))).progressive);

  // DCT method and smoothing change the coded data; a smoothing out of range is written as 0.
  const QByteArray islow = ReadAll(P("plain.jpg"));
  p = base;
  p.JPEGDCT = 1;
  const QByteArray ifast = Convert("n.png", 0, p, QStringLiteral("ifast.jpg"));
  p.JPEGDCT = 2;
  const QByteArray fl = Convert("n.png", 0, p, QStringLiteral("float.jpg"));
  // Each DCT method computes slightly different coefficients, so all three files differ from one
  // another.
  EXPECT_NE(islow, ifast);
  EXPECT_NE(islow, fl);
  EXPECT_NE(ifast, fl);
  p = base;
  p.JPEGSmoothing = 60;
  EXPECT_NE(Convert("n.png", 0, p, QStringLiteral("s60.jpg")), islow);
  p.JPEGSmoothing = 150;
  // Equality byte for byte also needs the encoder to give the same bytes for the same picture and
  // settings.
  EXPECT_EQ(Convert("n.png", 0, p, QStringLiteral("s150.jpg")), islow);
}

// "(No Change)" keeps what the source JPEG was; the record's quality applies otherwise.
TEST_F(OutputSettingsTest, JpegPhotometricNoChangeKeepsAGreySource) {
  Image grey = Noise(32, 32);
  // Saved as a single-channel JPEG, so the source itself has a colour space for "(No Change)" to
  // keep.
  grey.params.jpeg.colorSpace = JpegColorSpace::Gray;
  Save(grey, OutputFormat::JPEG, QStringLiteral("g.jpg"));
  ASSERT_EQ(InspectJpeg(ReadAll(P("g.jpg"))).colorSpace, JCS_GRAYSCALE);
  TIOParas p;
  // Photometric 0 keeps the source's grey, and 3 forces YCbCr.
  EXPECT_EQ(InspectJpeg(Convert("g.jpg", 0, p, QStringLiteral("g2.jpg"))).colorSpace,
            JCS_GRAYSCALE);
  p.JPEGPhotometric = 3;
  EXPECT_EQ(InspectJpeg(Convert("g.jpg", 0, p, QStringLiteral("g3.jpg"))).colorSpace, JCS_YCbCr);
}

// A JPEG carrying camera data: with "Keep EXIF" the data survives, turned upright and with the
// output's size; without it no metadata at all reaches the output.
TEST_F(OutputSettingsTest, JpegExifKeptPatchedOrDropped) {
  // 64 x 48 stored with orientation 6, a quarter turn, so the picture is 48 x 64 once upright.
  Save(test::MakeGradient(64, 48), OutputFormat::JPEG, QStringLiteral("cam.jpg"));
  AddCameraData(QStringLiteral("cam.jpg"), 6, 64, 48);
  TIOParas p;
  const QByteArray kept = Convert("cam.jpg", 0, p, QStringLiteral("kept.jpg"));
  {
    auto image = Exiv2::ImageFactory::open(P("kept.jpg").toStdString());
    image->readMetadata();
    Exiv2::ExifData& e = image->exifData();
    EXPECT_EQ(e["Exif.Image.Make"].toString(), "Maker");
    EXPECT_EQ(e["Exif.Image.Model"].toString(), "Model 1");
    EXPECT_EQ(e["Exif.Photo.DateTimeOriginal"].toString(), "2020:01:02 03:04:05");
    EXPECT_EQ(e["Exif.Photo.ExposureTime"].toString(), "1/250");
    EXPECT_EQ(e["Exif.Photo.FNumber"].toString(), "28/10");
    // The pixels were already turned upright on load, so the orientation written is 1 and the
    // pixel dimensions are swapped.
    EXPECT_EQ(e["Exif.Image.Orientation"].toLong(), 1);
    EXPECT_EQ(e["Exif.Photo.PixelXDimension"].toLong(), 48);  // turned upright on load
    EXPECT_EQ(e["Exif.Photo.PixelYDimension"].toLong(), 64);
    // With Keep EXIF on, the IPTC caption is carried along as well.
    EXPECT_EQ(image->iptcData()["Iptc.Application2.Caption"].toString(), "caption");
    EXPECT_EQ(image->pixelWidth(), 48);
  }
  p.JPEGKeepEXIF = false;
  const QByteArray dropped = Convert("cam.jpg", 0, p, QStringLiteral("dropped.jpg"));
  // Only markers before the first scan are listed; that is where APP1, APP13 and COM segments sit.
  for (int m : JpegMarkers(dropped)) {
    EXPECT_NE(m, 0xE1) << "APP1 (Exif/XMP)";
    EXPECT_NE(m, 0xED) << "APP13 (IPTC)";
    EXPECT_NE(m, 0xFE) << "comment";
  }
  // Dropping the metadata still leaves a JPEG that libjpeg can parse.
  EXPECT_TRUE(InspectJpeg(dropped).ok);

  // The preview's stream: the same choice, the carried block already upright.
  for (bool keep : {true, false}) {
    ConvertSettings s;
    s.page.IOPara.JPEGKeepEXIF = keep;
    std::vector<std::uint8_t> stream;
    ASSERT_EQ(ConvertFile(work, P("cam.jpg"), s, stream).status, ConvertStatus::Written);
    const QByteArray bytes(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size()));
    const std::vector<int> markers = JpegMarkers(bytes);
    const bool hasApp1 = std::find(markers.begin(), markers.end(), 0xE1) != markers.end();
    EXPECT_EQ(hasApp1, keep);
    if (keep) {
      // exiv2 reads the stream from memory, so no file is needed.
      auto image = Exiv2::ImageFactory::open(stream.data(), long(stream.size()));
      image->readMetadata();
      EXPECT_EQ(image->exifData()["Exif.Image.Make"].toString(), "Maker");
      EXPECT_EQ(image->exifData()["Exif.Image.Orientation"].toLong(), 1);
    }
  }
}

// --- BMP: the info header's bit count and compression -------------------------------------

TEST_F(OutputSettingsTest, BmpDepthAndCompression) {
  // Noise fills the palette, so indexed depths must quantise. Odd sizes exercise row padding.
  Save(Noise(33, 17), OutputFormat::PNG, QStringLiteral("n.png"));
  struct Case {
    int color, compression;
    int bitCount;
    std::uint32_t biCompression;
  } cases[] = {
      {0, 0, 24, 0}, {1, 0, 16, 0}, {2, 0, 8, 0}, {3, 0, 4, 0}, {4, 0, 1, 0}, {2, 1, 8, 1},  // RLE8
      {3, 1, 4, 2},                                                                          // RLE4
  };
  for (const Case& c : cases) {
    TIOParas p;
    p.BMPColor = c.color;
    p.BMPCompression = c.compression;
    const QByteArray b = Convert("n.png", 1, p, QStringLiteral("o.bmp"));
    // 54 bytes is the 14-byte file header plus a 40-byte info header, enough to reach the fields
    // read below.
    ASSERT_GE(b.size(), 54);
    // biBitCount sits at offset 28, little-endian.
    const int bits = std::uint8_t(b[28]) | (std::uint8_t(b[29]) << 8);
    // Only the low 16 bits of the 32-bit biCompression at offset 30 are read; the small values
    // expected here fit in them.
    const std::uint32_t comp = std::uint8_t(b[30]) | (std::uint8_t(b[31]) << 8);
    EXPECT_EQ(bits, c.bitCount) << c.color << "/" << c.compression;
    // A 16-bit file may also declare bit fields (3) instead of plain RGB.
    EXPECT_TRUE(comp == c.biCompression || (c.bitCount == 16 && comp == 3))
        << c.color << "/" << c.compression << " gives " << comp;
    Image back;
    // Each variant must also load back at its original width.
    ASSERT_TRUE(LoadImage(P("o.bmp").toStdString(), back));
    EXPECT_EQ(back.width(), 33);
  }
}

// --- GIF: giflib's view of depth, interlacing and transparency ---------------------------------

struct GifInfo {
  int bits = 0;
  bool interlaced = false;
  // Stays NO_TRANSPARENT_COLOR when the image has no graphics control block.
  int transparentIndex = NO_TRANSPARENT_COLOR;
  Rgb transparentColor{};
  std::vector<Rgb> pixels;  // in display order: giflib puts an interlaced file's rows in place
};

// Reads the whole file with giflib and describes its first image.
GifInfo InspectGif(const QString& path) {
  GifInfo info;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
  // An unreadable file returns default info with no pixels and 0 bits.
  if (!gif) return info;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& im = gif->SavedImages[0];
    // The image's local colour map takes precedence over the global one.
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    info.bits = map ? map->BitsPerPixel : 0;
    info.interlaced = im.ImageDesc.Interlace;
    const int w = im.ImageDesc.Width, h = im.ImageDesc.Height;
    info.pixels.resize(std::size_t(w) * std::size_t(h));
    // Without a colour map the pixels stay default-constructed.
    for (int k = 0; map && k < h; ++k)
      for (int x = 0; x < w; ++x) {
        const GifColorType c =
            map->Colors[im.RasterBits[std::size_t(k) * std::size_t(w) + std::size_t(x)]];
        info.pixels[std::size_t(k) * std::size_t(w) + std::size_t(x)] = Rgb{c.Red, c.Green, c.Blue};
      }
    GraphicsControlBlock gcb;
    // Reads the graphics control extension of image 0, where transparency is stored.
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) {
      info.transparentIndex = gcb.TransparentColor;
      // The colour is looked up only for an index inside the map.
      if (map && gcb.TransparentColor >= 0 && gcb.TransparentColor < map->ColorCount) {
        const GifColorType c = map->Colors[gcb.TransparentColor];
        info.transparentColor = Rgb{c.Red, c.Green, c.Blue};
      }
    }
  }
  DGifCloseFile(gif, &error);
  return info;
}

TEST_F(OutputSettingsTest, GifDepthInterlaceAndTransparency) {
  Image img = Noise(40, 30);
  // A solid top row gives a known colour to make transparent later.
  for (int x = 0; x < 40; ++x) img.setPixel(x, 0, Rgb{0x11, 0x22, 0x33});
  Save(img, OutputFormat::PNG, QStringLiteral("n.png"));
  // Each GIFColor step k halves the palette: 8 - k bits, from 256 colours down to 2.
  for (int k = 0; k <= 7; ++k) {
    TIOParas p;
    p.GIFColor = k;
    Convert("n.png", 2, p, QStringLiteral("d.gif"));
    // The same output file is overwritten on each pass.
    EXPECT_EQ(InspectGif(P("d.gif")).bits, 8 - k) << k;
  }
  TIOParas p;
  Convert("n.png", 2, p, QStringLiteral("plain.gif"));
  GifInfo plain = InspectGif(P("plain.gif"));
  EXPECT_FALSE(plain.interlaced);
  EXPECT_EQ(plain.transparentIndex, NO_TRANSPARENT_COLOR);

  // The setting stays on in p, so the transparent file below is interlaced as well.
  p.GIFInterlaced = true;
  Convert("n.png", 2, p, QStringLiteral("i.gif"));
  const GifInfo i = InspectGif(P("i.gif"));
  EXPECT_TRUE(i.interlaced);
  // giflib restores the row order on read, so the pixels must equal the plain file's.
  EXPECT_TRUE(i.pixels == plain.pixels) << "the interlaced file shows the same picture";
  p.GIFTransparent = true;
  p.GIFTransColor = 0x332211;  // 0x00BBGGRR
  Convert("n.png", 2, p, QStringLiteral("t.gif"));
  const GifInfo t = InspectGif(P("t.gif"));
  EXPECT_TRUE(t.interlaced);
  ASSERT_NE(t.transparentIndex, NO_TRANSPARENT_COLOR);
  // The palette entry at the transparent index must be the top row's colour.
  EXPECT_EQ(t.transparentColor, (Rgb{0x11, 0x22, 0x33}));
}

// --- PNG: libpng's header, background chunk; zlib for the level and the row filters -----------

struct PngInfo {
  int bitDepth = 0, colorType = -1, interlace = -1;
  bool hasBackground = false;
  Rgb background{};
  // -1 when there is no IDAT data of at least two bytes.
  int zlibLevel = -1;             // the FLEVEL field of the zlib stream header
  // Empty for interlaced files, or when inflating the data fails or gives another size.
  std::vector<int> rowFilters;    // the filter byte of every row (non-interlaced files)
  std::vector<std::uint8_t> rgb;  // the decoded picture
};

// Reads in two passes: libpng for the header, the background and the decoded pixels, then a walk
// over the raw chunks for the zlib header and each row's filter byte.
PngInfo InspectPng(const QString& path) {
  PngInfo info;
  FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
  if (!f) return info;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop pi = png_create_info_struct(png);
  // A libpng error during reading jumps here; the structs are freed and default info is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &pi, nullptr);
    std::fclose(f);
    return PngInfo{};
  }
  png_init_io(png, f);
  png_read_info(png, pi);
  png_uint_32 w, h;
  png_get_IHDR(png, pi, &w, &h, &info.bitDepth, &info.colorType, &info.interlace, nullptr, nullptr);
  png_color_16p bkgd;
  if (png_get_bKGD(png, pi, &bkgd)) {
    info.hasBackground = true;
    // A palette image stores its background as an index, so the colour is taken from the PLTE
    // entry.
    if (info.colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp pal;
      int n = 0;
      png_get_PLTE(png, pi, &pal, &n);
      if (bkgd->index < n)
        info.background = Rgb{pal[bkgd->index].red, pal[bkgd->index].green, pal[bkgd->index].blue};
    } else {
      info.background =
          Rgb{std::uint8_t(bkgd->red), std::uint8_t(bkgd->green), std::uint8_t(bkgd->blue)};
    }
  }
  // The picture as libpng decodes it, 8-bit RGB, interlacing undone by the library.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // The interlace handling call makes png_read_image return the finished picture in row order for
  // an Adam7 file too.
  png_set_interlace_handling(png);
  // Applies the transforms so the row size matches the 3-byte RGB buffer below.
  png_read_update_info(png, pi);
  info.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
  std::vector<png_bytep> rowPointers(h);
  for (png_uint_32 y = 0; y < h; ++y) rowPointers[y] = info.rgb.data() + std::size_t(y) * w * 3;
  png_read_image(png, rowPointers.data());
  png_destroy_read_struct(&png, &pi, nullptr);
  std::fclose(f);

  // The image data: concatenated IDAT chunks, a zlib stream of filtered rows.
  const QByteArray b = ReadAll(path);
  QByteArray idat;
  // Skips the 8-byte signature. Each chunk is a length, a 4-byte type, the data and a 4-byte CRC,
  // hence 12 + len.
  for (qsizetype at = 8; at + 12 <= b.size();) {
    const qsizetype len = (qsizetype(std::uint8_t(b[at])) << 24) | (std::uint8_t(b[at + 1]) << 16) |
                          (std::uint8_t(b[at + 2]) << 8) | std::uint8_t(b[at + 3]);
    // IDAT data is joined across chunks, because one zlib stream may be split over several of
    // them.
    if (b.mid(at + 4, 4) == "IDAT") idat += b.mid(at + 8, len);
    at += 12 + len;
  }
  // The second zlib header byte keeps FLEVEL in its top two bits.
  if (idat.size() >= 2) info.zlibLevel = std::uint8_t(idat[1]) >> 6;
  // Adam7 passes have rows of differing length, so filter bytes are read only for a non-interlaced
  // file.
  if (info.interlace == PNG_INTERLACE_NONE) {
    const int channels = info.colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : info.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : info.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    // One filter byte plus the packed samples. For example, 40 RGB pixels at 8 bits give 40 x 3 +
    // 1 = 121 bytes per row.
    const std::size_t rowBytes = (std::size_t(w) * channels * info.bitDepth + 7) / 8 + 1;
    std::vector<Bytef> raw(rowBytes * h);
    uLongf rawSize = uLongf(raw.size());
    // The inflated size must match exactly, or no filters are recorded.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.constData()),
                   uLong(idat.size())) == Z_OK &&
        rawSize == raw.size())
      for (png_uint_32 y = 0; y < h; ++y) info.rowFilters.push_back(raw[y * rowBytes]);
  }
  return info;
}

TEST_F(OutputSettingsTest, PngColourLevelFilterInterlaceBackground) {
  Save(Noise(40, 24), OutputFormat::PNG, QStringLiteral("n.png"));
  struct Depth {
    int color, bitDepth, colorType;
  } depths[] = {{0, 8, PNG_COLOR_TYPE_RGB}, {1, 8, PNG_COLOR_TYPE_PALETTE}};
  for (const Depth& d : depths) {
    TIOParas p;
    p.PNGColor = d.color;
    Convert("n.png", 3, p, QStringLiteral("c.png"));
    const PngInfo i = InspectPng(P("c.png"));
    EXPECT_EQ(i.bitDepth, d.bitDepth) << d.color;
    EXPECT_EQ(i.colorType, d.colorType) << d.color;
  }
  {
    TIOParas p;
    p.PNGColor = 2;  // black and white
    Convert("n.png", 3, p, QStringLiteral("bw.png"));
    const PngInfo i = InspectPng(P("bw.png"));
    EXPECT_EQ(i.bitDepth, 1);
    // One bit per pixel may be written as grey or as a two-entry palette; both are accepted.
    EXPECT_TRUE(i.colorType == PNG_COLOR_TYPE_GRAY || i.colorType == PNG_COLOR_TYPE_PALETTE);
  }

  // zlib's header records the level class: 0-1 fastest, 2-5 fast, 6 default, 7-9 maximum.
  struct Level {
    int level, flevel;
  } levels[] = {{0, 0}, {1, 0}, {3, 1}, {6, 2}, {9, 3}};
  for (const Level& l : levels) {
    TIOParas p;
    p.PNGCompression = l.level;
    Convert("n.png", 3, p, QStringLiteral("l.png"));
    EXPECT_EQ(InspectPng(P("l.png")).zlibLevel, l.flevel) << l.level;
  }

  struct Filter {
    int color, filter, want;
  } filters[] = {
      {0, 0, 0}, {0, 1, 1}, {0, 2, 4}, {0, 5, 4}, {1, 2, 0}};  // a palette image is never filtered
  for (const Filter& f : filters) {
    TIOParas p;
    p.PNGColor = f.color;
    p.PNGFilter = f.filter;
    Convert("n.png", 3, p, QStringLiteral("f.png"));
    const PngInfo i = InspectPng(P("f.png"));
    // One filter byte per row of the 24-row image.
    ASSERT_EQ(i.rowFilters.size(), 24u) << f.color << "/" << f.filter;
    // The first row has no row above; encoders may code it with a simpler equivalent.
    for (std::size_t y = 1; y < i.rowFilters.size(); ++y)
      EXPECT_EQ(i.rowFilters[y], f.want) << f.color << "/" << f.filter << " row " << y;
  }

  TIOParas p;
  Convert("n.png", 3, p, QStringLiteral("plain.png"));
  const PngInfo plain = InspectPng(P("plain.png"));
  EXPECT_EQ(plain.interlace, PNG_INTERLACE_NONE);
  // With no background set, a white bKGD chunk is still written.
  EXPECT_TRUE(plain.hasBackground);
  EXPECT_EQ(plain.background, (Rgb{255, 255, 255}));
  // Noise is deterministic, so this regenerates the pixels saved as n.png.
  const Image src = Noise(40, 24);
  std::vector<std::uint8_t> want;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const Rgb c = src.pixel(x, y);
      want.insert(want.end(), {c.r, c.g, c.b});
    }
  EXPECT_TRUE(plain.rgb == want) << "24-bit PNG output is lossless";
  p.PNGInterlaced = true;
  // The low byte is red, as the expected 255, 0, 0 below shows.
  p.PNGBackground = 0x0000FF;  // red
  Convert("n.png", 3, p, QStringLiteral("i.png"));
  const PngInfo i = InspectPng(P("i.png"));
  EXPECT_EQ(i.interlace, PNG_INTERLACE_ADAM7);
  EXPECT_FALSE(i.rgb.empty());
  // libpng undoes the interlacing, so the picture must equal the plain file's.
  EXPECT_TRUE(i.rgb == plain.rgb) << "the interlaced file shows the same picture";
  EXPECT_EQ(i.background, (Rgb{255, 0, 0}));
}

// --- JPEG 2000: the codestream's SIZ and COD segments ------------------------------------------

struct Jp2Info {
  int components = 0;
  // -1 when no COD segment is found.
  int transform = -1;  // 0 irreversible 9/7, 1 reversible 5/3
};

Jp2Info InspectJp2(const QByteArray& b) {
  Jp2Info info;
  // Finds the codestream start marker followed directly by SIZ, so the same search works for a
  // bare codestream or one inside a JP2 box file.
  const qsizetype soc = b.indexOf(QByteArray("\xFF\x4F\xFF\x51", 4));
  if (soc < 0) return info;
  const qsizetype siz = soc + 2;
  if (siz + 40 <= b.size())
    info.components = (std::uint8_t(b[siz + 38]) << 8) | std::uint8_t(b[siz + 39]);
  const qsizetype cod = b.indexOf(QByteArray("\xFF\x52", 2), siz);
  // The wavelet transform byte is the last of COD's fixed fields, 13 bytes after its marker.
  if (cod >= 0 && cod + 14 <= b.size()) info.transform = std::uint8_t(b[cod + 13]);
  return info;
}

TEST_F(OutputSettingsTest, Jpeg2000RateAndColourSpace) {
  const Image src = Noise(32, 32);
  Save(src, OutputFormat::PNG, QStringLiteral("n.png"));
  TIOParas p;
  // A rate of 1000 is expected to give the reversible transform and an exact round trip.
  p.JPEG2000Rate = 1000;
  const QByteArray lossless = Convert("n.png", 4, p, QStringLiteral("l.jp2"));
  EXPECT_EQ(InspectJp2(lossless).transform, 1);
  EXPECT_EQ(InspectJp2(lossless).components, 3);
  Image back;
  ASSERT_TRUE(LoadImage(P("l.jp2").toStdString(), back));
  ASSERT_EQ(back.width(), 32);
  bool exact = true;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) exact = exact && back.pixel(x, y) == src.pixel(x, y);
  EXPECT_TRUE(exact) << "rate 1000 is lossless";

  p.JPEG2000Rate = 800;
  const QByteArray r800 = Convert("n.png", 4, p, QStringLiteral("800.jp2"));
  p.JPEG2000Rate = 100;
  const QByteArray r100 = Convert("n.png", 4, p, QStringLiteral("100.jp2"));
  EXPECT_EQ(InspectJp2(r800).transform, 0);
  // Lower rates give smaller files: 100 below 800, and 800 below the lossless file.
  EXPECT_LT(r100.size(), r800.size());
  EXPECT_LT(r800.size(), lossless.size());

  p.JPEG2000Photometric = 1;
  // Photometric 1 writes a single component.
  EXPECT_EQ(InspectJp2(Convert("n.png", 4, p, QStringLiteral("g.jp2"))).components, 1);
}

// --- TIFF: libtiff's view of the directory -----------------------------------------------------

struct TiffInfo {
  int compression = -1, photometric = -1, bits = 0, samples = 0;
  // Stays 0 when the file has no Group 3 options tag.
  std::uint32_t group3 = 0;
};

TiffInfo InspectTiff(const QString& path) {
  TiffInfo info;
  // Turns off libtiff's messages for the whole process, so unsupported cases only show up as
  // missing fields.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
  if (!tif) return info;
  std::uint16_t v = 0;
  if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &v)) info.compression = v;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v)) info.photometric = v;
  // The defaulted getters return the TIFF default when a tag is absent, so a file without it still
  // reports its bits and samples.
  if (TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &v)) info.bits = v;
  if (TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &v)) info.samples = v;
  std::uint32_t g3 = 0;
  if (TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &g3)) info.group3 = g3;
  TIFFClose(tif);
  return info;
}

TEST_F(OutputSettingsTest, TiffCompression) {
  Save(test::MakeGradient(40, 20), OutputFormat::PNG, QStringLiteral("g.png"));
  struct Case {
    int value, compression, bits;
  } cases[] = {
      {0, COMPRESSION_NONE, 8},      {1, COMPRESSION_LZW, 8},       {2, COMPRESSION_JPEG, 8},
      {3, COMPRESSION_PACKBITS, 8},  {4, COMPRESSION_CCITTFAX3, 1}, {5, COMPRESSION_CCITTFAX3, 1},
      {6, COMPRESSION_CCITTFAX4, 1}, {7, COMPRESSION_NONE, 8},  // others: a PNG source has none
  };
  for (const Case& c : cases) {
    TIOParas p;
    p.TIFFCompression = c.value;
    Convert("g.png", 5, p, QStringLiteral("c.tif"));
    const TiffInfo i = InspectTiff(P("c.tif"));
    EXPECT_EQ(i.compression, c.compression) << c.value;
    EXPECT_EQ(i.bits, c.bits) << c.value;
    // Value 4 is one-dimensional Group 3, while value 5 sets the 2D encoding bit.
    if (c.value == 4) {
      EXPECT_EQ(i.group3 & GROUP3OPT_2DENCODING, 0u);
    }
    if (c.value == 5) {
      EXPECT_NE(i.group3 & GROUP3OPT_2DENCODING, 0u);
    }
    Image back;
    // Every compression must also load back at its width.
    EXPECT_TRUE(LoadImage(P("c.tif").toStdString(), back)) << c.value;
    EXPECT_EQ(back.width(), 40) << c.value;
  }

  // A value outside the list keeps the compression of a TIFF source; the next file starts from
  // the writer's defaults again.
  TIOParas lzw;
  lzw.TIFFCompression = 1;
  Convert("g.png", 5, lzw, QStringLiteral("lzw.tif"));
  TIOParas other;
  other.TIFFCompression = -1;
  // Converting the LZW TIFF with an unlisted value keeps LZW.
  Convert("lzw.tif", 5, other, QStringLiteral("kept.tif"));
  EXPECT_EQ(InspectTiff(P("kept.tif")).compression, COMPRESSION_LZW);
  // The same unlisted value on a PNG source gives no compression, so nothing carries over from the
  // previous file.
  Convert("g.png", 5, other, QStringLiteral("fresh.tif"));
  EXPECT_EQ(InspectTiff(P("fresh.tif")).compression, COMPRESSION_NONE);
}

TEST_F(OutputSettingsTest, TiffPhotometric) {
  Save(Noise(24, 16), OutputFormat::PNG, QStringLiteral("n.png"));
  struct Case {
    int value, photometric, bits, samples;
  } cases[] = {
      {1, PHOTOMETRIC_RGB, 8, 3},       {2, PHOTOMETRIC_PALETTE, 8, 1},
      {3, PHOTOMETRIC_SEPARATED, 8, 4}, {4, PHOTOMETRIC_YCBCR, 8, 3},
      {5, PHOTOMETRIC_CIELAB, 8, 3},    {0, PHOTOMETRIC_RGB, 8, 3},  // an RGB source stays RGB
  };
  for (const Case& c : cases) {
    TIOParas p;
    p.TIFFPhotometric = c.value;
    Convert("n.png", 5, p, QStringLiteral("p.tif"));
    const TiffInfo i = InspectTiff(P("p.tif"));
    EXPECT_EQ(i.photometric, c.photometric) << c.value;
    EXPECT_EQ(i.bits, c.bits) << c.value;
    EXPECT_EQ(i.samples, c.samples) << c.value;
  }

  // "(No Change)" keeps both the photometric interpretation and the depth of a grey TIFF.
  Image grey = Noise(24, 16);
  // Saved as one 8-bit grey sample per pixel, so "(No Change)" has a grey TIFF to keep.
  grey.params.samplesPerPixel = 1;
  grey.params.bitsPerSample = 8;
  grey.params.tiff.photometric = TiffPhotometric::MinIsBlack;
  Save(grey, OutputFormat::TIFF, QStringLiteral("grey.tif"));
  ASSERT_EQ(InspectTiff(P("grey.tif")).photometric, PHOTOMETRIC_MINISBLACK);
  TIOParas p;
  Convert("grey.tif", 5, p, QStringLiteral("grey2.tif"));
  const TiffInfo i = InspectTiff(P("grey2.tif"));
  EXPECT_EQ(i.photometric, PHOTOMETRIC_MINISBLACK);
  EXPECT_EQ(i.bits, 8);
  EXPECT_EQ(i.samples, 1);
}

}  // namespace

namespace {

// Whatever colour space a JPEG is written in, it reads back with the source's colours (the
// grey one with their luminance).
TEST_F(OutputSettingsTest, JpegColourSpacesKeepTheColours) {
  Image flat;
  // One flat colour, so block compression barely changes the middle pixel.
  flat.allocate(32, 32, false);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) flat.setPixel(x, y, Rgb{200, 80, 40});
  Save(flat, OutputFormat::PNG, QStringLiteral("flat.png"));
  // Rec. 601 luminance with rounding: (59800 + 46960 + 4560 + 500) / 1000 = 111.
  const int luma = (299 * 200 + 587 * 80 + 114 * 40 + 500) / 1000;
  for (int photometric = 1; photometric <= 5; ++photometric) {
    TIOParas p;
    p.JPEGPhotometric = photometric;
    // Quality 100 keeps the error within the 4 allowed per channel.
    p.JPEGQuality = 100;
    Convert("flat.png", 0, p, QStringLiteral("cs.jpg"));
    Image back;
    ASSERT_TRUE(LoadImage(P("cs.jpg").toStdString(), back)) << photometric;
    const Rgb c = back.pixel(16, 16);
    // Photometric 2 is the grey output, so all three channels should read back as the luminance.
    const Rgb want = photometric == 2
                         ? Rgb{std::uint8_t(luma), std::uint8_t(luma), std::uint8_t(luma)}
                         : Rgb{200, 80, 40};
    EXPECT_NEAR(c.r, want.r, 4) << photometric;
    EXPECT_NEAR(c.g, want.g, 4) << photometric;
    EXPECT_NEAR(c.b, want.b, 4) << photometric;
  }
}

}  // namespace

namespace {

// The quality estimated from a JPEG source replaces the record's; a PNG source has none to give.
TEST_F(OutputSettingsTest, JpegQualityFromTheSourceReachesTheTables) {
  Image img = Noise(32, 32);
  img.params.jpeg.quality = 40;
  // libjpeg scales quality 40 to 5000 / 40 = 125 %, giving a DC entry of (16 x 125 + 50) / 100 =
  // 20.
  Save(img, OutputFormat::JPEG, QStringLiteral("q40.jpg"));
  Save(img, OutputFormat::PNG, QStringLiteral("q.png"));
  ASSERT_EQ(InspectJpeg(ReadAll(P("q40.jpg"))).lumaDcQuant, 20);
  TIOParas p;
  p.JPEGQuality = 95;
  p.JPEGUseOriginalQuality = true;
  // The quality estimated from the source may be off by one step, hence the tolerance of 1.
  EXPECT_NEAR(InspectJpeg(Convert("q40.jpg", 0, p, QStringLiteral("a.jpg"))).lumaDcQuant, 20, 1);
  // A PNG source gives no estimate, so the record's 95 applies: (16 x 10 + 50) / 100 = 2.
  EXPECT_EQ(InspectJpeg(Convert("q.png", 0, p, QStringLiteral("b.jpg"))).lumaDcQuant, 2);
  p.JPEGUseOriginalQuality = false;
  // With the option off, the record's 95 applies even to the JPEG source.
  EXPECT_EQ(InspectJpeg(Convert("q40.jpg", 0, p, QStringLiteral("c.jpg"))).lumaDcQuant, 2);
}

}  // namespace

namespace {

// A JPEG converted to JPEG with no option step is encoded while it is decoded; the file is the
// one the whole picture gives, byte for byte, whatever the writer's settings, and sources the
// decoder cannot stream (grey, turned by their Exif) still convert the whole way.
TEST_F(OutputSettingsTest, JpegToJpegWithoutStepsMatchesTheWholePicture) {
  struct Source {
    const char* name;
    bool progressive, grey;
    int orientation;
  } sources[] = {{"base.jpg", false, false, 1},
                 {"prog.jpg", true, false, 1},
                 {"grey.jpg", false, true, 1},
                 {"turned.jpg", true, false, 6}};
  for (const Source& src : sources) {
    // 83 x 61 leaves partial blocks at the right and bottom edges.
    Image img = Noise(83, 61);  // sizes no multiple of a block
    img.params.jpeg.progressive = src.progressive;
    img.params.jpeg.quality = 72;
    if (src.grey) img.params.jpeg.colorSpace = JpegColorSpace::Gray;
    img.params.dpiX = img.params.dpiY = 150;
    Save(img, OutputFormat::JPEG, QString::fromUtf8(src.name));
    // Adds camera data after saving; orientation 6 on turned.jpg makes the loader turn it.
    AddCameraData(QString::fromUtf8(src.name), src.orientation, 83, 61);
  }
  struct Settings {
    bool keep, original, progressive;
    int photometric;
  } settings[] = {{true, false, false, 0}, {false, false, true, 0}, {true, true, false, 0},
                  {true, false, false, 2}, {false, true, true, 4}};
  for (const Source& src : sources) {
    const std::string path = P(QString::fromUtf8(src.name)).toStdString();
    for (const Settings& k : settings) {
      TIOParas p;
      p.JPEGKeepEXIF = k.keep;
      p.JPEGUseOriginalQuality = k.original;
      p.JPEGProgressive = k.progressive;
      p.JPEGPhotometric = k.photometric;
      p.JPEGQuality = 90;
      // Converted through ConvertFile, which may stream the decode straight into the encoder.
      const QByteArray got = Convert(QString::fromUtf8(src.name), 0, p, QStringLiteral("out.jpg"));

      // The whole picture, loaded and written the way the writer's settings say.
      Image whole;
      ASSERT_TRUE(LoadImage(path, whole));
      // The reference applies the same record to the writer parameters as the conversion does.
      ApplyIOParasToWriter(p, 0, whole.params);
      std::vector<std::uint8_t> source, want;
      ASSERT_TRUE(ReadFileBytes(path, source, nullptr));
      // With original quality on, the reference takes the quality estimated from the source bytes,
      // as the conversion does.
      if (k.original) whole.params.jpeg.quality = EstimateJpegQuality(source.data(), source.size());
      std::string err;
      // Keep Exif selects the writer that copies metadata from the source path; otherwise none is
      // written.
      ASSERT_TRUE(k.keep ? SaveJpegKeepingExif(whole, path, want, err)
                         : SaveJpegWithoutExif(whole, want, err))
          << err;
      // Byte-for-byte equality shows that the conversion and the whole-picture reference produce
      // the same file.
      EXPECT_EQ(got, QByteArray(reinterpret_cast<const char*>(want.data()), qsizetype(want.size())))
          << src.name << " keep " << k.keep << " original " << k.original << " photometric "
          << k.photometric;
    }
  }

  // A sequential file cut off halfway fails to load and writes nothing, as it did decoded
  // whole (a progressive one keeps the scans it has).
  for (const char* name : {"base.jpg"}) {
    const QByteArray whole = ReadAll(P(QString::fromUtf8(name)));
    QFile cut(P(QStringLiteral("cut.jpg")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Only the first half of the file is written, cutting through the scan data.
    cut.write(whole.left(whole.size() / 2));
    cut.close();
    ConvertSettings s;
    s.page.OutputFormat = 0;
    const ConvertResult r =
        ConvertFile(work, P(QStringLiteral("cut.jpg")), P(QStringLiteral("cut-out.jpg")), s);
    // A cut sequential file reports UnknownFormat, and no output file is created.
    EXPECT_EQ(r.status, ConvertStatus::UnknownFormat) << name;
    EXPECT_FALSE(QFile::exists(P(QStringLiteral("cut-out.jpg")))) << name;
  }
}

}  // namespace
