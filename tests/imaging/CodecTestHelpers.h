#pragma once

// Small helpers shared by the palette codec tests.

#include <cstdint>
#include <set>
#include <vector>

#include "imaging/Image.h"

namespace bv::test {

inline std::size_t CountColors(const Image& img) {
  std::set<std::uint32_t> seen;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) seen.insert(RgbToColor(img.pixel(x, y)));
  return seen.size();
}

// An image made of n distinct colours laid out in short runs and single pixels, so that both
// run and literal paths of an encoder are exercised.
inline Image MakePaletteImage(int width, int height, int n) {
  Image img;
  img.allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int k = ((x / ((y % 4) + 1)) + y * 7) % n;
      img.setPixel(x, y, Rgb{std::uint8_t(k * 37 % 256), std::uint8_t(k * 91 % 256),
                             std::uint8_t(255 - k * 13 % 256)});
    }
  return img;
}

inline bool SamePixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
  return true;
}

// Feeds every prefix (by a stride) and some single-bit flips of a valid file to a reader; the
// reader must either fail with an empty image and a message, or succeed; a prefix that lacks
// more than tolerableTail bytes must fail.
template <typename Reader>
void ExpectRobust(const std::vector<std::uint8_t>& file, Reader read, std::size_t tolerableTail) {
  const std::size_t step = std::max<std::size_t>(1, file.size() / 200);
  for (std::size_t n = 0; n < file.size(); n += step) {
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
    Image img;
    std::string err;
    const bool ok = read(cut.data(), cut.size(), img, err);
    if (!ok) {
      EXPECT_TRUE(img.isEmpty()) << "prefix " << n;
      EXPECT_FALSE(err.empty()) << "prefix " << n;
    } else if (file.size() - n > tolerableTail) {
      ADD_FAILURE() << "truncated to " << n << " of " << file.size() << " bytes was accepted";
    }
  }
  for (std::size_t i = 0; i < file.size(); i += std::max<std::size_t>(1, file.size() / 300)) {
    std::vector<std::uint8_t> bad = file;
    bad[i] ^= std::uint8_t(1u << (i % 8));
    Image img;
    std::string err;
    if (!read(bad.data(), bad.size(), img, err)) {
      EXPECT_TRUE(img.isEmpty());
    }
  }
}

}  // namespace bv::test
