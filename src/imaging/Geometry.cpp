#include "imaging/Geometry.h"

#include <algorithm>
#include <cstring>

namespace bv {

namespace {

// Builds the image whose pixel (nx, ny) is the source pixel map(nx, ny); the result has
// swapped sides. Used by every turn that exchanges width and height. The new buffer is filled
// in square tiles so that the source's columns are read from cache, and only swapped in once
// complete.
template <typename Map>
bool Remap90(Image& img, Map map) {
  constexpr int kTile = 64;
  const int w = img.width(), h = img.height();
  Image out;
  if (!out.allocate(h, w, img.hasAlpha())) return false;
  const bool alpha = img.hasAlpha();
  for (int ty = 0; ty < w; ty += kTile) {
    const int tyEnd = std::min(w, ty + kTile);
    for (int tx = 0; tx < h; tx += kTile) {
      const int txEnd = std::min(h, tx + kTile);
      for (int ny = ty; ny < tyEnd; ++ny) {
        std::uint8_t* dst = out.row(ny);
        std::uint8_t* da = alpha ? out.alphaRow(ny) : nullptr;
        for (int nx = tx; nx < txEnd; ++nx) {
          const auto [sx, sy] = map(nx, ny, w, h);
          const std::uint8_t* s = img.row(sy) + std::size_t(sx) * 3;
          dst[nx * 3] = s[0];
          dst[nx * 3 + 1] = s[1];
          dst[nx * 3 + 2] = s[2];
          if (da) da[nx] = img.alphaRow(sy)[sx];
        }
      }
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

bool FlipRotate(Image& img, const FlipRotateParams& p) {
  if (p.rotateDegrees % 90 != 0) return false;
  const int turns = ((p.rotateDegrees / 90) % 4 + 4) % 4;  // clockwise quarter turns
  const bool fh = p.flipHorizontal, fv = p.flipVertical;
  if (turns % 2 == 0) {
    // No buffer is needed: mirror in place (a half turn is both mirrors).
    if (fh != (turns == 2)) FlipHorizontal(img);
    if (fv != (turns == 2)) FlipVertical(img);
    return true;
  }
  // A quarter turn of the mirrored image, in one pass into the new buffer: the mirrored image's
  // pixel (gx, gy) is the source's (fh ? w-1-gx : gx, fv ? h-1-gy : gy).
  if (turns == 1) {
    return Remap90(img, [fh, fv](int nx, int ny, int w, int h) {
      const int gx = ny, gy = h - 1 - nx;
      return Pt{fh ? w - 1 - gx : gx, fv ? h - 1 - gy : gy};
    });
  }
  return Remap90(img, [fh, fv](int nx, int ny, int w, int h) {
    const int gx = w - 1 - ny, gy = nx;
    return Pt{fh ? w - 1 - gx : gx, fv ? h - 1 - gy : gy};
  });
}

}  // namespace bv
