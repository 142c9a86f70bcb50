#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "imaging/Resample.h"
#include "imaging/ResampleRows.h"

using namespace bv;

namespace {

constexpr ResampleFilter kAllFilters[] = {
    ResampleFilter::None,     ResampleFilter::Bell,     ResampleFilter::Bicubic,
    ResampleFilter::Bilinear, ResampleFilter::BSpline,  ResampleFilter::FastLinear,
    ResampleFilter::Hermite,  ResampleFilter::Lanczos3, ResampleFilter::Linear,
    ResampleFilter::Mitchell, ResampleFilter::Nearest,  ResampleFilter::Triangle,
};

// Kernels whose value at the source pixel positions is exactly that pixel.
constexpr ResampleFilter kInterpolating[] = {
    ResampleFilter::None,    ResampleFilter::Bicubic,  ResampleFilter::Bilinear,
    ResampleFilter::Hermite, ResampleFilter::Lanczos3, ResampleFilter::Linear,
    ResampleFilter::Nearest, ResampleFilter::Triangle,
};

std::string Name(ResampleFilter f) {
  return "filter " + std::to_string(int(f));
}

Image Flat(int w, int h, Rgb c, int alpha = -1) {
  Image img;
  img.allocate(w, h, alpha >= 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      img.setPixel(x, y, c);
      if (alpha >= 0) img.alphaRow(y)[x] = std::uint8_t(alpha);
    }
  return img;
}

// Pseudo-random pixels (and alpha), the same on every run.
Image Noise(int w, int h, bool withAlpha) {
  Image img;
  img.allocate(w, h, withAlpha);
  std::uint32_t s = 12345;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return std::uint8_t(s >> 24);
  };
  for (int y = 0; y < h; ++y) {
    for (std::size_t i = 0; i < img.rowBytes(); ++i) img.row(y)[i] = next();
    if (withAlpha)
      for (int x = 0; x < w; ++x) img.alphaRow(y)[x] = next();
  }
  return img;
}

bool SamePixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.hasAlpha() != b.hasAlpha())
    return false;
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.row(y), b.row(y), a.rowBytes()) != 0) return false;
    if (a.hasAlpha() && std::memcmp(a.alphaRow(y), b.alphaRow(y), std::size_t(a.width())) != 0)
      return false;
  }
  return true;
}

}  // namespace

// Exact sizes for every kernel, from thin strips and single pixels to extreme ratios both ways.
TEST(Resample, GivesExactSizeForEveryKernel) {
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {
      {40, 30, 17, 11}, {40, 30, 97, 61}, {1, 1, 5, 3},    {5, 3, 1, 1},
      {1, 40, 7, 9},    {40, 1, 9, 7},    {3000, 2, 1, 1}, {2, 3000, 5, 1},
      {1, 1, 3000, 2},  {7, 5, 7, 5},     {64, 48, 1, 48}, {3, 2, 1500, 1},
  };
  for (ResampleFilter f : kAllFilters)
    for (bool alpha : {false, true})
      for (const Case& k : cases) {
        Image img = Noise(k.sw, k.sh, alpha);
        ASSERT_TRUE(Resample(img, k.dw, k.dh, f)) << Name(f);
        EXPECT_EQ(img.width(), k.dw) << Name(f);
        EXPECT_EQ(img.height(), k.dh) << Name(f);
        EXPECT_EQ(img.hasAlpha(), alpha);
      }
}

TEST(Resample, RejectsBadSizesAndLeavesImageAlone) {
  const Image original = Noise(20, 10, true);
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 5}, {5, -1}, {1 << 18, 1}, {100000, 100000}}) {
    Image img = original;
    EXPECT_FALSE(Resample(img, w, h, ResampleFilter::Lanczos3)) << w << "x" << h;
    EXPECT_TRUE(SamePixels(img, original));
  }
  Image empty;
  EXPECT_FALSE(Resample(empty, 10, 10, ResampleFilter::Lanczos3));
  EXPECT_TRUE(empty.isEmpty());
}

// Weights that add up to exactly one, and premultiplied alpha undone exactly: a flat image stays
// flat to the last bit, colour and alpha, shrunk or enlarged.
TEST(Resample, KeepsFlatImageFlat) {
  const Rgb colour{200, 17, 99};
  for (ResampleFilter f : kAllFilters)
    for (int alpha : {-1, 255, 90, 4})
      for (auto [w, h] : {std::pair{13, 7}, {111, 230}}) {
        Image img = Flat(57, 41, colour, alpha);
        ASSERT_TRUE(Resample(img, w, h, f));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(img.pixel(x, y), colour) << Name(f) << " alpha " << alpha << " at " << x
                                               << "," << y << " size " << w << "x" << h;
            if (alpha >= 0) {
              ASSERT_EQ(img.alphaAt(x, y), alpha) << Name(f);
            }
          }
      }
}

TEST(Resample, IdentitySizeKeepsPixelsOfInterpolatingKernels) {
  for (ResampleFilter f : kInterpolating)
    for (bool alpha : {false, true}) {
      const Image original = Noise(31, 17, alpha);
      Image img = original;
      ASSERT_TRUE(Resample(img, 31, 17, f));
      EXPECT_TRUE(SamePixels(img, original)) << Name(f) << " alpha " << alpha;
    }
}

// Enlarging three times with centred pixels puts every third output pixel exactly on a source
// pixel: an interpolating kernel reproduces it, so a one-pixel line keeps its full contrast.
TEST(Resample, InterpolatingKernelsHitSourcePixelsWhenEnlarging) {
  for (ResampleFilter f : kInterpolating)
    for (bool alpha : {false, true}) {
      if (f == ResampleFilter::None) continue;  // top-left aligned: checked below
      const Image original = Noise(12, 9, alpha);
      Image img = original;
      ASSERT_TRUE(Resample(img, 36, 27, f));
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
          ASSERT_EQ(img.alphaAt(3 * x + 1, 3 * y + 1), original.alphaAt(x, y)) << Name(f);
          if (original.alphaAt(x, y) > 0) {
            ASSERT_EQ(img.pixel(3 * x + 1, 3 * y + 1), original.pixel(x, y)) << Name(f);
          }
        }
    }
  // Replication copies each source pixel into a 3 x 3 block.
  const Image original = Noise(12, 9, true);
  Image img = original;
  ASSERT_TRUE(Resample(img, 36, 27, ResampleFilter::None));
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 36; ++x) {
      ASSERT_EQ(img.pixel(x, y), original.pixel(x / 3, y / 3));
      ASSERT_EQ(img.alphaAt(x, y), original.alphaAt(x / 3, y / 3));
    }
}

// FastLinear works on the corner-aligned grid: the corner pixels of the result are the corner
// pixels of the source, shrinking or enlarging.
TEST(Resample, FastLinearKeepsCornerPixels) {
  const Image original = Noise(40, 30, false);
  for (auto [w, h] : {std::pair{13, 7}, {97, 71}}) {
    Image img = original;
    ASSERT_TRUE(Resample(img, w, h, ResampleFilter::FastLinear));
    EXPECT_EQ(img.pixel(0, 0), original.pixel(0, 0));
    EXPECT_EQ(img.pixel(w - 1, 0), original.pixel(39, 0));
    EXPECT_EQ(img.pixel(0, h - 1), original.pixel(0, 29));
    EXPECT_EQ(img.pixel(w - 1, h - 1), original.pixel(39, 29));
  }
}

// A one-pixel checkerboard shrunk by a non-integer factor: a widened kernel averages it to mid
// grey; plain interpolation without widening aliases into coarse patterns.
TEST(Resample, ShrinkingFineCheckerboardGivesMidGrey) {
  Image board;
  board.allocate(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      board.setPixel(x, y, Rgb{v, v, v});
    }
  auto spread = [&](ResampleFilter f) {
    Image img = board;
    EXPECT_TRUE(Resample(img, 137, 101, f));
    int lo = 255, hi = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        lo = std::min<int>(lo, img.pixel(x, y).g);
        hi = std::max<int>(hi, img.pixel(x, y).g);
      }
    return std::pair{lo, hi};
  };
  for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Mitchell,
                           ResampleFilter::Bicubic, ResampleFilter::Triangle}) {
    const auto [lo, hi] = spread(f);
    EXPECT_GE(lo, 124) << Name(f);
    EXPECT_LE(hi, 131) << Name(f);
  }
  const auto [lo, hi] = spread(ResampleFilter::Bilinear);
  EXPECT_GT(hi - lo, 100);
}

// Linear filters in linear light: black and white average to the sRGB value of half the light
// (188), where the same tent on gamma-encoded values gives 128.
TEST(Resample, LinearAveragesLightNotCodes) {
  Image stripes;
  stripes.allocate(64, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t v = x % 2 ? 255 : 0;
      stripes.setPixel(x, y, Rgb{v, v, v});
    }
  Image linear = stripes, triangle = stripes;
  ASSERT_TRUE(Resample(linear, 16, 8, ResampleFilter::Linear));
  ASSERT_TRUE(Resample(triangle, 16, 8, ResampleFilter::Triangle));
  for (int x = 1; x < 15; ++x) {
    EXPECT_NEAR(linear.pixel(x, 4).r, 188, 1) << x;
    EXPECT_NEAR(triangle.pixel(x, 4).r, 128, 1) << x;
  }
}

// Colour under alpha 0 must not leak: a transparent red half next to an opaque blue one gives
// pure blue wherever anything is visible, for every kernel.
TEST(Resample, TransparentColourDoesNotBleed) {
  Image img;
  img.allocate(16, 12, true);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool red = x < 8;
      img.setPixel(x, y, red ? Rgb{255, 0, 0} : Rgb{0, 0, 255});
      img.alphaRow(y)[x] = red ? 0 : 255;
    }
  for (ResampleFilter f : kAllFilters)
    for (auto [w, h] : {std::pair{7, 5}, {37, 29}}) {
      Image out = img;
      ASSERT_TRUE(Resample(out, w, h, f));
      int visible = 0, clear = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (out.alphaAt(x, y) == 0) {
            ++clear;
            continue;
          }
          ++visible;
          ASSERT_EQ(out.pixel(x, y), (Rgb{0, 0, 255})) << Name(f) << " at " << x << "," << y;
        }
      EXPECT_GT(visible, 0);
      EXPECT_GT(clear, 0);
    }
}

// Negative lobes overshoot at a hard edge; the result is clamped, never wrapped around.
TEST(Resample, OvershootIsClampedNotWrapped) {
  Image step;
  step.allocate(20, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      const std::uint8_t v = x < 10 ? 0 : 255;
      step.setPixel(x, y, Rgb{v, v, v});
    }
  for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Bicubic}) {
    Image img = step;
    ASSERT_TRUE(Resample(img, 67, 4, f));
    for (int x = 0; x < 67; ++x) {
      const int v = img.pixel(x, 2).r;
      if (x < 27) {
        EXPECT_LE(v, 40) << Name(f) << " at " << x;
      } else if (x > 39) {
        EXPECT_GE(v, 215) << Name(f) << " at " << x;
      }
    }
    EXPECT_EQ(img.pixel(66, 2).r, 255);
  }
}

// Twelve list entries, twelve different results when shrinking; when enlarging, Bilinear and
// Triangle are the same tent (they differ only in widening when shrinking).
TEST(Resample, EveryFilterIsADistinctKernel) {
  const Image source = Noise(48, 40, false);
  for (auto [w, h] : {std::pair{17, 15}, {101, 83}}) {
    std::vector<Image> results;
    for (ResampleFilter f : kAllFilters) {
      Image img = source;
      ASSERT_TRUE(Resample(img, w, h, f));
      for (std::size_t i = 0; i < results.size(); ++i) {
        if (w > source.width() && f == ResampleFilter::Triangle &&
            kAllFilters[i] == ResampleFilter::Bilinear) {
          EXPECT_TRUE(SamePixels(img, results[i]));
          continue;
        }
        EXPECT_FALSE(SamePixels(img, results[i]))
            << Name(f) << " equals " << Name(kAllFilters[i]) << " at " << w << "x" << h;
      }
      results.push_back(img);
    }
  }
}

// The vectorised row loops must give the same bytes as the plain ones, at window edges, odd tap
// counts and row ends included.
TEST(Resample, EveryInstructionSetGivesTheSameBytes) {
  using resample::RowCode;
  const Image source = Noise(203, 77, false);
  struct Case {
    int w, h;
    ResampleFilter f;
  } cases[] = {
      {61, 23, ResampleFilter::Lanczos3},  {517, 190, ResampleFilter::Lanczos3},
      {100, 40, ResampleFilter::Bicubic},  {7, 3, ResampleFilter::Mitchell},
      {203, 77, ResampleFilter::BSpline},  {1, 1, ResampleFilter::Triangle},
      {405, 153, ResampleFilter::Hermite}, {33, 200, ResampleFilter::Bilinear},
  };
  const RowCode best = resample::BestRowCode();
  for (const Case& k : cases) {
    ASSERT_TRUE(resample::UseRowCode(RowCode::Plain));
    Image reference;
    ASSERT_TRUE(ResampleTo(source, reference, k.w, k.h, k.f));
    for (RowCode code : {RowCode::Sse2, RowCode::Avx2}) {
      if (!resample::UseRowCode(code)) continue;
      Image img;
      ASSERT_TRUE(ResampleTo(source, img, k.w, k.h, k.f));
      EXPECT_TRUE(SamePixels(img, reference))
          << "code " << int(code) << " " << Name(k.f) << " " << k.w << "x" << k.h;
    }
  }
  resample::UseRowCode(best);
}

// Rows handed over a batch at a time, as a decoder hands them, give exactly the picture that
// resampling the whole picture gives; the kernels that need every pixel at once do not stream.
TEST(StreamResampler, GivesExactlyWhatResamplingTheWholePictureGives) {
  struct Case {
    int w, h, dw, dh;
    ResampleFilter filter;
    int batch;
  } cases[] = {
      {1001, 757, 173, 101, ResampleFilter::Lanczos3, 16},  // a photo fitted into a box
      {640, 480, 640, 240, ResampleFilter::Mitchell, 5},    // one axis left alone
      {50, 40, 131, 97, ResampleFilter::Bicubic, 16},       // enlarged
      {300, 1, 100, 1, ResampleFilter::Triangle, 1},        // a single row
      {7, 500, 3, 64, ResampleFilter::Bell, 3},             // tall and thin
      {33, 9, 20, 30, ResampleFilter::Lanczos3, 16},        // fewer rows than the kernel spans
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " to " +
                 std::to_string(k.dw) + "x" + std::to_string(k.dh) + ", " + Name(k.filter));
    const Image source = Noise(k.w, k.h, false);
    Image whole = source;
    ASSERT_TRUE(Resample(whole, k.dw, k.dh, k.filter));

    StreamResampler stream;
    Image streamed;
    ASSERT_TRUE(stream.Begin(k.w, k.h, k.dw, k.dh, k.filter, streamed));
    std::uint8_t* rows[StreamResampler::kMaxBatch];
    for (int y = 0; y < k.h; y += k.batch) {
      const int n = std::min(k.batch, k.h - y);
      stream.NextRows(n, rows);
      for (int i = 0; i < n; ++i) std::memcpy(rows[i], source.row(y + i), source.rowBytes());
      stream.RowsFilled(n);
    }
    stream.Finish();
    EXPECT_TRUE(SamePixels(streamed, whole));
  }
  EXPECT_FALSE(StreamResampler::Streams(ResampleFilter::None));
  EXPECT_FALSE(StreamResampler::Streams(ResampleFilter::Nearest));
  EXPECT_FALSE(StreamResampler::Streams(ResampleFilter::Linear));  // works in linear light
  EXPECT_TRUE(StreamResampler::Streams(ResampleFilter::Lanczos3));
}
