/*
 * Tests ApplyIOParasToWriter, which copies the user's saved options in TIOParas onto the writer's
 * IOParams for one output format index. The index order seen here is 0 JPEG, 1 BMP, 2 GIF, 3 PNG,
 * 4 JPEG 2000 and 5 TIFF; any other index acts as JPEG. Loaded() gives writer parameters with
 * unusual depth, colour space and TIFF settings. Any value that a choice or an out-of-range option
 * must not touch is therefore seen to survive the call.
 */
#include <gtest/gtest.h>

#include "engine/WriterParams.h"

using namespace bv;

namespace {

// The writer's parameters as a loader might leave them: deliberately unusual values, so that a
// value the mapping must not touch is seen to stay.
IOParams Loaded() {
  IOParams w;
  // Two bits and two samples match no depth that any option sets, so an unchanged depth is easy to
  // spot.
  w.bitsPerSample = 2;
  w.samplesPerPixel = 2;
  w.jpeg.colorSpace = JpegColorSpace::CMYK;
  w.tiff.compression = TiffCompression::CcittFax4;
  w.tiff.photometric = TiffPhotometric::MinIsBlack;
  return w;
}

}  // namespace

TEST(ApplyIOParasToWriter, Jpeg) {
  TIOParas p;
  p.JPEGQuality = 77;
  p.JPEGOptimalHuffman = true;
  p.JPEGProgressive = true;
  // The DCT choice maps 0, 1 and 2 in order. The test expects -1 to give Float, the same as 2.
  struct Case {
    int dct;
    JpegDct want;
  } dcts[] = {{0, JpegDct::ISlow}, {1, JpegDct::IFast}, {2, JpegDct::Float}, {-1, JpegDct::Float}};
  for (const auto& c : dcts) {
    p.JPEGDCT = c.dct;
    IOParams w = Loaded();
    ApplyIOParasToWriter(p, 0, w);
    EXPECT_EQ(w.jpeg.dct, c.want) << c.dct;
    EXPECT_EQ(w.jpeg.quality, 77);
    EXPECT_TRUE(w.jpeg.optimizeHuffman);
    EXPECT_TRUE(w.jpeg.progressive);
    // The loaded depth of 2 bits must survive, because JPEG output does not set bitsPerSample.
    EXPECT_EQ(w.bitsPerSample, 2);  // JPEG output leaves the depth alone
  }
  struct Smooth {
    int value, want;
  } smooth[] = {{0, 0}, {100, 100}, {150, 0}, {-1, 0}};
  // Smoothing within 0..100 passes through; 150 and -1 both become 0.
  for (const auto& c : smooth) {
    p.JPEGSmoothing = c.value;
    IOParams w = Loaded();
    ApplyIOParasToWriter(p, 0, w);
    EXPECT_EQ(w.jpeg.smoothing, c.want) << c.value;
  }
  struct Photo {
    int value;
    JpegColorSpace want;
  } photo[] = {{0, JpegColorSpace::CMYK},  // "(No Change)": the loaded colour space stays
               {1, JpegColorSpace::RGB},  {2, JpegColorSpace::Gray}, {3, JpegColorSpace::YCbCr},
               {4, JpegColorSpace::CMYK}, {5, JpegColorSpace::YCCK}, {6, JpegColorSpace::CMYK},
               {-1, JpegColorSpace::CMYK}};
  // Choices 1 to 5 pick a colour space. 0, 6 and -1 leave the loaded CMYK in place.
  for (const auto& c : photo) {
    p.JPEGPhotometric = c.value;
    IOParams w = Loaded();
    ApplyIOParasToWriter(p, 0, w);
    EXPECT_EQ(w.jpeg.colorSpace, c.want) << c.value;
  }
  // A fresh writer (a PNG source) with "(No Change)" writes YCbCr.
  IOParams fresh;
  p.JPEGPhotometric = 0;
  ApplyIOParasToWriter(p, 0, fresh);
  EXPECT_EQ(fresh.jpeg.colorSpace, JpegColorSpace::YCbCr);
}

// Each row gives the format index, the colour option and the expected bits and samples. BMP option
// 1 gives 5 bits in 3 samples; GIF option 3 gives 5 bits in 1 sample.
TEST(ApplyIOParasToWriter, DepthsOfBmpGifPng) {
  struct Case {
    int format;
    int value;
    int bits, samples;
  } cases[] = {
      {1, 0, 8, 3}, {1, 1, 5, 3},  {1, 2, 8, 1}, {1, 3, 4, 1}, {1, 4, 1, 1},
      {1, 5, 2, 2}, {1, -1, 2, 2},  // BMP: other values keep the depth
      {2, 0, 8, 1}, {2, 3, 5, 1},  {2, 7, 1, 1}, {2, 8, 2, 2}, {2, -1, 2, 2},  // GIF
      {3, 0, 8, 3}, {3, 1, 8, 1},  {3, 2, 1, 1}, {3, 3, 2, 2},                 // PNG
  };
  for (const auto& c : cases) {
    TIOParas p;
    // All three colour options get the same value, so only the chosen format's option can have
    // caused the result.
    p.BMPColor = p.GIFColor = p.PNGColor = c.value;
    IOParams w = Loaded();
    ApplyIOParasToWriter(p, c.format, w);
    EXPECT_EQ(w.bitsPerSample, c.bits) << "format " << c.format << " value " << c.value;
    EXPECT_EQ(w.samplesPerPixel, c.samples) << "format " << c.format << " value " << c.value;
  }
}

TEST(ApplyIOParasToWriter, BmpGifPngFlags) {
  TIOParas p;
  p.BMPCompression = 1;
  // A default-built writer starts with rle off, so true here can only come from BMPCompression =
  // 1.
  IOParams w;
  ApplyIOParasToWriter(p, 1, w);
  EXPECT_TRUE(w.bmp.rle);

  p.GIFTransparent = false;
  p.GIFTransColor = 0x332211;
  p.GIFInterlaced = true;
  w = IOParams{};
  // A marker colour is set beforehand to show whether the call overwrites it.
  w.gif.transparentColor = Rgb{1, 2, 3};
  ApplyIOParasToWriter(p, 2, w);
  EXPECT_FALSE(w.gif.transparent);
  EXPECT_EQ(w.gif.transparentColor, (Rgb{1, 2, 3}));  // the colour is set only when transparent
  EXPECT_TRUE(w.gif.interlaced);
  p.GIFTransparent = true;
  ApplyIOParasToWriter(p, 2, w);
  // 0x332211 arrives as red 0x11, green 0x22, blue 0x33: the low byte of the option is the red
  // part.
  EXPECT_EQ(w.gif.transparentColor, (Rgb{0x11, 0x22, 0x33}));

  p.PNGCompression = -1;  // passed on as it is
  p.PNGInterlaced = true;
  // By the same byte order, 0x0000FF is expected to come out as pure red.
  p.PNGBackground = 0x0000FF;
  struct Filter {
    int color, value;
    PngFilter want;
  } filters[] = {
      {0, 0, PngFilter::None},  {0, 1, PngFilter::Sub},  {0, 2, PngFilter::Paeth},
      {0, 7, PngFilter::Paeth}, {1, 2, PngFilter::None},  // palette: never filtered
      {2, 1, PngFilter::None},                            // black and white: never filtered
  };
  // With PNGColor 0, filter value 2 selects Paeth and 7 does too. The palette and black-and-white
  // choices force None whatever filter is asked for.
  for (const auto& f : filters) {
    p.PNGColor = f.color;
    p.PNGFilter = f.value;
    w = IOParams{};
    ApplyIOParasToWriter(p, 3, w);
    EXPECT_EQ(w.png.filter, f.want) << f.color << "/" << f.value;
    EXPECT_EQ(w.png.compression, -1);
    EXPECT_TRUE(w.png.interlaced);
    EXPECT_EQ(w.png.background, (Rgb{255, 0, 0}));
  }
}

TEST(ApplyIOParasToWriter, Jpeg2000) {
  TIOParas p;
  IOParams w;
  ApplyIOParasToWriter(p, 4, w);
  // With default options the rate is expected to be 0.8 and the colour space RGB.
  EXPECT_DOUBLE_EQ(w.jp2.rate, 0.8);
  EXPECT_EQ(w.jp2.colorSpace, Jp2ColorSpace::RGB);
  p.JPEG2000Rate = 1000;
  p.JPEG2000Photometric = 1;
  ApplyIOParasToWriter(p, 4, w);
  // A rate option of 1000 is expected to reach the writer as 1.0.
  EXPECT_DOUBLE_EQ(w.jp2.rate, 1.0);
  EXPECT_EQ(w.jp2.colorSpace, Jp2ColorSpace::Gray);
}

TEST(ApplyIOParasToWriter, Tiff) {
  struct Comp {
    int value;
    TiffCompression want;
  } comps[] = {
      {0, TiffCompression::None},      {1, TiffCompression::LZW},
      {2, TiffCompression::JPEG},      {3, TiffCompression::PackBits},
      // The three fax choices reach the writer as their fax codings.
      {4, TiffCompression::CcittFax3OneD}, {5, TiffCompression::CcittFax3},
      {6, TiffCompression::CcittFax4},
      {7, TiffCompression::CcittFax4}, {-1, TiffCompression::CcittFax4}};  // others: loaded stays
  // TIFF compression options 0 to 6 each pick a coding. 7 and -1 leave the loaded CcittFax4 in
  // place.
  for (const auto& c : comps) {
    TIOParas p;
    p.TIFFCompression = c.value;
    IOParams w = Loaded();
    ApplyIOParasToWriter(p, 5, w);
    EXPECT_EQ(w.tiff.compression, c.want) << c.value;
  }
  struct Photo {
    int value;
    TiffPhotometric want;
    int bits, samples;
  } photos[] = {
      {0, TiffPhotometric::MinIsBlack, 2, 2},  // "(No Change)": photometric and depth stay
      {-1, TiffPhotometric::MinIsBlack, 2, 2}, {1, TiffPhotometric::RGB, 8, 3},
      {2, TiffPhotometric::Palette, 8, 1},     {3, TiffPhotometric::Separated, 8, 4},
      {4, TiffPhotometric::YCbCr, 8, 3},       {5, TiffPhotometric::CIELab, 8, 3},
      {6, TiffPhotometric::MinIsBlack, 2, 2}};
  // Photometric options 1 to 5 also set the depth, for instance Separated gives 8 bits in 4
  // samples. 0, 6 and -1 keep both the loaded photometric and the loaded depth.
  for (const auto& c : photos) {
    TIOParas p;
    p.TIFFPhotometric = c.value;
    IOParams w = Loaded();
    ApplyIOParasToWriter(p, 5, w);
    EXPECT_EQ(w.tiff.photometric, c.want) << c.value;
    EXPECT_EQ(w.bitsPerSample, c.bits) << c.value;
    EXPECT_EQ(w.samplesPerPixel, c.samples) << c.value;
  }
}

TEST(ApplyIOParasToWriter, OnlyTheChosenFormatIsTouched) {
  TIOParas p;
  p.PNGCompression = 9;
  p.BMPCompression = 1;
  IOParams w = Loaded();
  ApplyIOParasToWriter(p, 0, w);  // JPEG output
  // PNG compression stays at 6, the value a default-built IOParams starts with, even though the
  // option asks for 9.
  EXPECT_EQ(w.png.compression, 6);
  EXPECT_FALSE(w.bmp.rle);
  EXPECT_EQ(w.samplesPerPixel, 2);
  IOParams v = Loaded();
  p.JPEGQuality = 12;
  // Index 17 is outside the list, so the JPEG quality option is applied.
  ApplyIOParasToWriter(p, 17, v);  // outside the list: JPEG
  EXPECT_EQ(v.jpeg.quality, 12);
}
