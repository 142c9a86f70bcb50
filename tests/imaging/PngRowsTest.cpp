#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "PngMemoryWriter.h"
#include "imaging/Image.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;

namespace {

// Pixels with structure and noise, so that every filter has work to do.
std::vector<std::uint8_t> Pixels(int w, int h, int channels) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * channels);
  std::uint32_t s = 7;
  for (std::size_t i = 0; i < px.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    const std::size_t x = (i / channels) % std::size_t(w), y = i / (std::size_t(w) * channels);
    px[i] = std::uint8_t((x * 3 + y * 5 + (i % channels) * 40) + (s >> 29));
  }
  return px;
}

// A file written by the library with the given row filters, its data in IDAT chunks of at most
// chunkBytes, and a comment after the image data when asked.
std::vector<std::uint8_t> Write(const std::vector<std::uint8_t>& px, int w, int h, int channels,
                                int filters, std::size_t chunkBytes, const char* lateComment) {
  test::PngMemoryWriter writer;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  writer.Attach(png);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_compression_buffer_size(png, chunkBytes);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(px.data() + std::size_t(y) * w * channels));
  if (lateComment != nullptr) {
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>(lateComment);
    png_set_text(png, info, &text, 1);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return writer.out;
}

TEST(PngRows, EveryFilterGivesThePixelsTheFileHolds) {
  struct Case {
    const char* name;
    int filters;
  } filters[] = {
      {"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
      {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS},
  };
  const int sizes[][2] = {{1, 1}, {2, 3}, {5, 4}, {97, 33}};
  for (int channels : {3, 4}) {
    for (const auto& size : sizes) {
      const int w = size[0], h = size[1];
      const auto px = Pixels(w, h, channels);
      for (const Case& f : filters) {
        SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(channels) + " channels, " +
                     std::to_string(w) + "x" + std::to_string(h));
        // Small chunks: rows straddle many IDAT chunks.
        const auto file = Write(px, w, h, channels, f.filters, 64, nullptr);
        ASSERT_FALSE(file.empty());
        Image img;
        std::string error;
        ASSERT_TRUE(codecs::ReadPng(file.data(), file.size(), img, error)) << error;
        ASSERT_EQ(img.width(), w);
        ASSERT_EQ(img.height(), h);
        ASSERT_EQ(img.hasAlpha(), channels == 4);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * channels;
            const std::uint8_t* q = img.row(y) + std::size_t(x) * 3;
            ASSERT_EQ(0, std::memcmp(p, q, 3)) << x << "," << y;
            if (channels == 4) {
              ASSERT_EQ(img.alphaRow(y)[x], p[3]) << x << "," << y;
            }
          }
      }
    }
  }
}

// A comment after the image data is read as one before it is; an IDAT chunk that fails its CRC,
// or image data that ends too soon, fails the file.
TEST(PngRows, LateCommentAndDamagedImageData) {
  const auto px = Pixels(40, 30, 3);
  const auto file = Write(px, 40, 30, 3, PNG_ALL_FILTERS, 256, "after the pixels");
  Image img;
  std::string error;
  ASSERT_TRUE(codecs::ReadPng(file.data(), file.size(), img, error)) << error;
  EXPECT_EQ(img.params.meta.comment, "after the pixels");

  // The data byte in the middle of the second IDAT chunk.
  std::size_t pos = 8, seen = 0, middle = 0, secondEnd = 0;
  while (pos + 8 <= file.size()) {
    const std::size_t n = png_get_uint_32(file.data() + pos);
    if (std::memcmp(file.data() + pos + 4, "IDAT", 4) == 0 && ++seen == 2) {
      middle = pos + 8 + n / 2;
      secondEnd = pos + 8 + n;
    }
    pos += n + 12;
  }
  ASSERT_GT(middle, 0u);
  auto damaged = file;
  damaged[middle] ^= 0x10;
  EXPECT_FALSE(codecs::ReadPng(damaged.data(), damaged.size(), img, error));
  EXPECT_EQ(error, "IDAT: CRC error");
  EXPECT_TRUE(img.isEmpty());

  // Cut after the second chunk, then an IEND: rows are missing.
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + long(secondEnd + 4));
  const std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  cut.insert(cut.end(), iend, iend + sizeof iend);
  EXPECT_FALSE(codecs::ReadPng(cut.data(), cut.size(), img, error));
  EXPECT_FALSE(error.empty());
  cut.resize(secondEnd + 4);
  EXPECT_FALSE(codecs::ReadPng(cut.data(), cut.size(), img, error));
}

}  // namespace
