#include "imaging/Geometry.h"

#include <algorithm>
#include <cstring>

namespace bv {

namespace {

// Builds the image whose pixel (nx, ny) is the source pixel map(nx, ny); the result has
// swapped sides. Used by every turn that exchanges width and height.
template <typename Map>
bool Remap90(Image& img, Map map) {
  const int w = img.width(), h = img.height();
  Image out;
  if (!out.allocate(h, w, img.hasAlpha())) return false;
  for (int ny = 0; ny < w; ++ny) {
    std::uint8_t* dst = out.row(ny);
    std::uint8_t* da = img.hasAlpha() ? out.alphaRow(ny) : nullptr;
    for (int nx = 0; nx < h; ++nx) {
      const auto [sx, sy] = map(nx, ny, w, h);
      const std::uint8_t* s = img.row(sy) + std::size_t(sx) * 3;
      dst[nx * 3] = s[0];
      dst[nx * 3 + 1] = s[1];
      dst[nx * 3 + 2] = s[2];
      if (da) da[nx] = img.alphaRow(sy)[sx];
    }
  }
  img.swapPixels(out);
  std::swap(img.params.dpiX, img.params.dpiY);
  return true;
}

struct Pt {
  int x, y;
};

}  // namespace

void FlipHorizontal(Image& img) {
  const int w = img.width();
  for (int y = 0; y < img.height(); ++y) {
    std::uint8_t* r = img.row(y);
    for (int a = 0, b = w - 1; a < b; ++a, --b) {
      std::swap(r[a * 3], r[b * 3]);
      std::swap(r[a * 3 + 1], r[b * 3 + 1]);
      std::swap(r[a * 3 + 2], r[b * 3 + 2]);
    }
    if (img.hasAlpha()) std::reverse(img.alphaRow(y), img.alphaRow(y) + w);
  }
}

void FlipVertical(Image& img) {
  const int h = img.height();
  for (int a = 0, b = h - 1; a < b; ++a, --b) {
    std::swap_ranges(img.row(a), img.row(a) + img.rowBytes(), img.row(b));
    if (img.hasAlpha()) std::swap_ranges(img.alphaRow(a), img.alphaRow(a) + img.width(), img.alphaRow(b));
  }
}

void Rotate180(Image& img) {
  FlipVertical(img);
  FlipHorizontal(img);
}

bool Rotate90Clockwise(Image& img) {
  // New (nx, ny) shows the source (ny, h - 1 - nx).
  return Remap90(img, [](int nx, int ny, int, int h) { return Pt{ny, h - 1 - nx}; });
}

bool Rotate90CounterClockwise(Image& img) {
  return Remap90(img, [](int nx, int ny, int w, int) { return Pt{w - 1 - ny, nx}; });
}

bool Transpose(Image& img) {
  return Remap90(img, [](int nx, int ny, int, int) { return Pt{ny, nx}; });
}

bool Transverse(Image& img) {
  return Remap90(img, [](int nx, int ny, int w, int h) { return Pt{w - 1 - ny, h - 1 - nx}; });
}

}  // namespace bv
