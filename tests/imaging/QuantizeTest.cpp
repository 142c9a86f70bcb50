/*
 * Checks the colour quantiser: exact palettes when an image has few enough colours, bounded colour
 * counts and error when it has more, the choice between plain and dithered mapping, the
 * black-and-white threshold, ties in the nearest-colour search, and photo error against fixed
 * bars. Expected numbers are fixed in each test, so a change to the quantiser's rounding or
 * tie-breaking shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "CodecTestHelpers.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/Quantize.h"

using namespace bv;

TEST(Quantize, FewColoursGiveExactPalette) {
  const Image img = test::MakePaletteImage(37, 11, 13);
  const Palette pal = BuildPalette(img, 16);
  // Thirteen distinct colours under a limit of sixteen need no merging, so each pixel must map
  // back to its own colour.
  EXPECT_EQ(pal.colors.size(), 13u);
  std::vector<std::uint8_t> idx;
  MapToPalette(img, pal, idx);
  ASSERT_EQ(idx.size(), std::size_t(37 * 11));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      ASSERT_EQ(pal.colors[idx[std::size_t(y * 37 + x)]], img.pixel(x, y));
}

TEST(Quantize, ExactlyMaxColoursStaysExact) {
  const Image img = test::MakePaletteImage(64, 64, 256);
  ASSERT_EQ(test::CountColors(img), 256u);
  Image q = img;
  QuantizeImage(q, 256);
  EXPECT_TRUE(test::SamePixels(img, q));
}

// A count of 1000 is above 256, so it also covers a limit larger than any palette the quantiser
// may build.
TEST(Quantize, MedianCutStaysCloseAndWithinCount) {
  const Image img = test::MakeGradient(300, 200);
  for (int n : {2, 16, 256, 1000}) {
    Image q = img;
    QuantizeImage(q, n);
    EXPECT_LE(test::CountColors(q), std::size_t(n)) << n;
    if (n >= 256) {
      long long err = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          const Rgb a = img.pixel(x, y), b = q.pixel(x, y);
          err += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
      // Mean absolute error per channel sample, over 300 x 200 x 3 samples, must stay below 4.5
      // levels.
      EXPECT_LT(double(err) / (300.0 * 200 * 3), 4.5) << n;
    }
  }
}

TEST(Quantize, DitherSpreadsErrorOnlyWhenAsked) {
  Image grey;
  grey.allocate(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) grey.setPixel(x, y, Rgb{128, 128, 128});
  const Palette pal = BlackWhitePalette();
  std::vector<std::uint8_t> plain, dithered;
  MapToPalette(grey, pal, plain);
  MapToPalette(grey, pal, dithered, true);
  int whitePlain = 0, whiteDither = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    whitePlain += plain[i];
    whiteDither += dithered[i];
  }
  // Without dithering, a flat grey maps every pixel to the same index, so the count of index 1 is
  // either none or all 4096.
  EXPECT_TRUE(whitePlain == 0 || whitePlain == 64 * 64);
  // With dithering, about half the pixels turn white: 2048, give or take 204.
  EXPECT_NEAR(whiteDither, 64 * 64 / 2, 64 * 64 / 20);
}

TEST(Quantize, BlackWhiteThresholdOnLuminance) {
  Image img;
  img.allocate(4, 1);
  img.setPixel(0, 0, Rgb{127, 127, 127});
  img.setPixel(1, 0, Rgb{128, 128, 128});
  img.setPixel(2, 0, Rgb{0, 255, 0});  // bright green
  img.setPixel(3, 0, Rgb{0, 0, 255});  // dark blue
  std::vector<std::uint8_t> idx;
  MapToBlackWhite(img, idx);
  // Grey 127 goes black and 128 goes white; full green goes white but full blue goes black, so the
  // channels are not weighted equally.
  EXPECT_EQ(idx, (std::vector<std::uint8_t>{0, 1, 1, 0}));
}

TEST(Quantize, NearestPaletteIndexPrefersFirstOfEquals) {
  const Palette pal{{Rgb{0, 0, 0}, Rgb{10, 0, 0}, Rgb{10, 0, 0}, Rgb{250, 250, 250}}};
  // Indices 1 and 2 are equally near, and the first one wins.
  EXPECT_EQ(NearestPaletteIndex(pal, Rgb{9, 1, 0}), 1);
  EXPECT_EQ(NearestPaletteIndex(pal, Rgb{200, 255, 255}), 3);
  // {4,0,0} is 4 from black and 6 from {10,0,0}, so black wins.
  EXPECT_EQ(NearestPaletteIndex(pal, Rgb{4, 0, 0}), 0);
}

// A large image goes through the lookup table path; results must match the direct search.
TEST(Quantize, LargeImageMappingMatchesDirectSearch) {
  const Image img = test::MakeGradient(1500, 1200);
  const Palette pal = BuildPalette(img, 64);
  std::vector<std::uint8_t> idx;
  MapToPalette(img, pal, idx);
  // A sparse grid of 97 rows by 89 columns keeps the direct search cheap over 1.8 million pixels.
  for (int y = 0; y < img.height(); y += 97)
    for (int x = 0; x < img.width(); x += 89)
      ASSERT_EQ(idx[std::size_t(y) * 1500 + std::size_t(x)],
                NearestPaletteIndex(pal, img.pixel(x, y)));
}

// On camera photographs the median cut must do no worse than a widely used quantiser without
// dithering; its errors on the same fixtures are the bar (see fixtures/photos/README.md).
TEST(Quantize, PhotosNoWorseThanReferenceQuantiser) {
  struct Row {
    const char* file;
    int colors;
    double rmse, mae;
  };
  const Row rows[] = {
      {"seeding-256.png", 16, 8.639, 6.346},
      {"seeding-256.png", 256, 2.948, 2.185},
      {"sunset-256.png", 16, 10.259, 7.496},
      {"sunset-256.png", 256, 2.941, 2.065},
  };
  for (const Row& row : rows) {
    Image photo;
    std::string err;
    ASSERT_TRUE(LoadImage(std::string(BRISVANE_FIXTURES) + "/photos/" + row.file, photo, {}, &err))
        << err;
    Image q = photo;
    QuantizeImage(q, row.colors);
    EXPECT_LE(test::CountColors(q), std::size_t(row.colors));
    double sq = 0, abs = 0;
    for (int y = 0; y < photo.height(); ++y)
      for (std::size_t i = 0; i < photo.rowBytes(); ++i) {
        const double d = double(photo.row(y)[i]) - q.row(y)[i];
        sq += d * d;
        abs += std::abs(d);
      }
    // Errors are taken per channel byte, so n is row bytes times height.
    const double n = double(photo.rowBytes()) * photo.height();
    EXPECT_LE(std::sqrt(sq / n), row.rmse) << row.file << " " << row.colors;
    EXPECT_LE(abs / n, row.mae) << row.file << " " << row.colors;
  }
}
