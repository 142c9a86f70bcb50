#include "imaging/Overlay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bv {

namespace {

// One box pass of radius b along a line, values outside the line counting as zero; the division
// by 2b + 1 is a fixed-point multiply, rounded.
void BoxPassLine(const std::uint8_t* src, std::uint8_t* dst, int count, int b) {
  const std::uint64_t n = std::uint64_t(2 * b + 1);
  const std::uint64_t mul = ((std::uint64_t(1) << 32) + n / 2) / n;
  std::uint64_t sum = 0;
  for (int i = 0; i <= b && i < count; ++i) sum += src[i];
  for (int x = 0; x < count; ++x) {
    dst[x] = std::uint8_t((sum * mul + (std::uint64_t(1) << 31)) >> 32);
    if (x + b + 1 < count) sum += src[x + b + 1];
    if (x - b >= 0) sum -= src[x - b];
  }
}

// The same pass down the columns of a width x height plane, a row at a time so that memory is
// read in order.
void BoxPassColumns(const std::uint8_t* src, std::uint8_t* dst, int width, int height, int b,
                    std::vector<std::uint32_t>& sums) {
  const std::uint64_t n = std::uint64_t(2 * b + 1);
  const std::uint64_t mul = ((std::uint64_t(1) << 32) + n / 2) / n;
  const std::size_t w = std::size_t(width);
  sums.assign(w, 0);
  for (int y = 0; y <= b && y < height; ++y) {
    const std::uint8_t* s = src + std::size_t(y) * w;
    for (std::size_t x = 0; x < w; ++x) sums[x] += s[x];
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* d = dst + std::size_t(y) * w;
    for (std::size_t x = 0; x < w; ++x)
      d[x] = std::uint8_t((sums[x] * mul + (std::uint64_t(1) << 31)) >> 32);
    if (y + b + 1 < height) {
      const std::uint8_t* s = src + std::size_t(y + b + 1) * w;
      for (std::size_t x = 0; x < w; ++x) sums[x] += s[x];
    }
    if (y - b >= 0) {
      const std::uint8_t* s = src + std::size_t(y - b) * w;
      for (std::size_t x = 0; x < w; ++x) sums[x] -= s[x];
    }
  }
}

// The three box radii whose succession approximates a Gaussian reaching floor(2.5 r) pixels out,
// the room the callers leave around a shadow of radius r.
void ShadowBoxes(int radius, int boxes[3]) {
  const int reach = radius > 0 ? (radius * 5) / 2 : 0;
  for (int i = 0; i < 3; ++i) boxes[i] = reach / 3 + (i < reach % 3 ? 1 : 0);
}

// Blurs a width x height plane in place with three box passes each way.
void BlurPlane(std::vector<std::uint8_t>& plane, int width, int height, int radius) {
  int boxes[3];
  ShadowBoxes(radius, boxes);
  if (boxes[0] == 0) return;
  std::vector<std::uint8_t> tmp(plane.size());
  for (int y = 0; y < height; ++y) {
    std::uint8_t* line = plane.data() + std::size_t(y) * std::size_t(width);
    std::uint8_t* t = tmp.data() + std::size_t(y) * std::size_t(width);
    for (int b : boxes) {
      if (b == 0) continue;
      BoxPassLine(line, t, width, b);
      std::memcpy(line, t, std::size_t(width));
    }
  }
  std::vector<std::uint32_t> sums;
  for (int b : boxes) {
    if (b == 0) continue;
    BoxPassColumns(plane.data(), tmp.data(), width, height, b, sums);
    plane.swap(tmp);
  }
}

// True, with the rectangle, when the layer's alpha is 255 inside one rectangle and 0 outside it:
// the silhouette of an opaque picture on a transparent canvas, whose blur is separable.
bool OpaqueRectangle(const Image& layer, int& x0, int& y0, int& x1, int& y1) {
  const int w = layer.width(), h = layer.height();
  enum { Before, Inside, After } state = Before;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* a = layer.alphaRow(y);
    int first = 0;
    while (first < w && a[first] == 0) ++first;
    if (first == w) {
      if (state == Inside) {
        state = After;
        y1 = y;
      }
      continue;
    }
    int end = first;
    while (end < w && a[end] == 255) ++end;
    for (int x = end; x < w; ++x)
      if (a[x] != 0) return false;
    if (state == Before) {
      state = Inside;
      y0 = y;
      x0 = first;
      x1 = end;
    } else if (state == After || first != x0 || end != x1) {
      return false;  // a second group of rows, or a row of another extent
    }
  }
  if (state == Before) return false;
  if (state == Inside) y1 = h;
  return true;
}

// Puts the shadow (colour `color`, coverage `sa`) under one layer pixel.
inline void UnderPixel(std::uint8_t* p, std::uint8_t& a, Rgb color, int sa) {
  const int la = a;
  if (la == 255 || sa == 0) return;
  const int below = ScaleAlpha(sa, 255 - la);  // the part of the shadow that shows
  const int out = la + below;
  const int half = out / 2;
  p[0] = std::uint8_t((p[0] * la + color.r * below + half) / out);
  p[1] = std::uint8_t((p[1] * la + color.g * below + half) / out);
  p[2] = std::uint8_t((p[2] * la + color.b * below + half) / out);
  a = std::uint8_t(out);
}

}  // namespace

std::vector<std::uint8_t> ShadowProfile(int count, int from, int to, int radius) {
  count = std::max(count, 0);
  from = std::clamp(from, 0, count);
  to = std::clamp(to, from, count);
  std::vector<std::uint8_t> line(std::size_t(count), 0);
  std::vector<std::uint8_t> tmp(std::size_t(count), 0);
  std::fill(line.begin() + from, line.begin() + to, std::uint8_t(255));
  int boxes[3];
  ShadowBoxes(radius, boxes);
  for (int b : boxes) {
    if (b == 0) continue;
    BoxPassLine(line.data(), tmp.data(), count, b);
    line.swap(tmp);
  }
  return line;
}

BoxPosition PlaceBox(int position, int imageWidth, int imageHeight, int boxWidth, int boxHeight,
                     int offsetX, int offsetY) {
  // Positions outside 0..6 are placed as Top-Left.
  const int centreX = imageWidth / 2 - boxWidth / 2;
  BoxPosition p;
  switch (position) {
    case 1: p = {centreX, 0}; break;
    case 2: p = {imageWidth - boxWidth, 0}; break;
    case 3: p = {centreX, imageHeight / 2 - boxHeight / 2}; break;
    case 4: p = {0, imageHeight - boxHeight}; break;
    case 5: p = {centreX, imageHeight - boxHeight}; break;
    case 6: p = {imageWidth - boxWidth, imageHeight - boxHeight}; break;
    default: p = {0, 0}; break;
  }
  p.x += offsetX;
  p.y += offsetY;
  return p;
}

void KeyColorToTransparent(Image& layer, Rgb key) {
  if (layer.isEmpty() || !layer.addAlpha()) return;
  for (int y = 0; y < layer.height(); ++y) {
    const std::uint8_t* p = layer.row(y);
    std::uint8_t* a = layer.alphaRow(y);
    for (int x = 0; x < layer.width(); ++x, p += 3)
      if (p[0] == key.r && p[1] == key.g && p[2] == key.b) a[x] = 0;
  }
}

void ClipLayer(Image& layer, int width, int height, bool round) {
  if (layer.isEmpty() || !layer.addAlpha()) return;
  const int lw = layer.width(), lh = layer.height();
  width = std::clamp(width, 0, lw);
  height = std::clamp(height, 0, lh);
  for (int y = 0; y < lh; ++y) {
    std::uint8_t* a = layer.alphaRow(y);
    if (y >= height) {
      std::memset(a, 0, std::size_t(lw));
      continue;
    }
    std::memset(a + width, 0, std::size_t(lw - width));
  }
  if (!round || width == 0 || height == 0) return;
  // The 5 x 5 corner ellipse, on pixel centres: its radius is 2 pixels, shrunk for a box too
  // small to hold it. A pixel of a corner square lying outside the ellipse is cut.
  const int ew = std::min(5, width), eh = std::min(5, height);
  const double rx = (ew - 1) / 2.0, ry = (eh - 1) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  for (int j = 0; j < int(ry); ++j) {
    for (int i = 0; i < int(rx); ++i) {
      const double dx = (rx - i) / rx, dy = (ry - j) / ry;
      if (dx * dx + dy * dy <= 1.0 + 1e-9) continue;
      layer.alphaRow(j)[i] = 0;
      layer.alphaRow(j)[width - 1 - i] = 0;
      layer.alphaRow(height - 1 - j)[i] = 0;
      layer.alphaRow(height - 1 - j)[width - 1 - i] = 0;
    }
  }
}

void AddLayerShadow(Image& layer, Rgb color, int offsetX, int offsetY, int radius) {
  if (layer.isEmpty() || !layer.addAlpha()) return;
  const int w = layer.width(), h = layer.height();
  int rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
  if (OpaqueRectangle(layer, rx0, ry0, rx1, ry1)) {
    // A rectangle's blur is the product of two blurred runs: two lines instead of a plane.
    const std::vector<std::uint8_t> cols = ShadowProfile(w, rx0, rx1, radius);
    const std::vector<std::uint8_t> rows = ShadowProfile(h, ry0, ry1, radius);
    for (int y = 0; y < h; ++y) {
      const int sy = y - offsetY;
      if (sy < 0 || sy >= h || rows[std::size_t(sy)] == 0) continue;
      const int rowCover = rows[std::size_t(sy)];
      std::uint8_t* p = layer.row(y);
      std::uint8_t* a = layer.alphaRow(y);
      // Inside the rectangle the picture is opaque: only the pixels beside it can change.
      const bool inside = y >= ry0 && y < ry1;
      for (int x = 0; x < w; ++x) {
        if (inside && x == rx0) x = rx1;
        if (x >= w) break;
        const int sx = x - offsetX;
        if (sx < 0 || sx >= w) continue;
        UnderPixel(p + std::size_t(x) * 3, a[x], color,
                   ScaleAlpha(cols[std::size_t(sx)], rowCover));
      }
    }
    return;
  }
  std::vector<std::uint8_t> shadow(layer.alphaData(), layer.alphaData() + std::size_t(w) * h);
  BlurPlane(shadow, w, h, radius);
  for (int y = 0; y < h; ++y) {
    const int sy = y - offsetY;
    if (sy < 0 || sy >= h) continue;
    const std::uint8_t* s = shadow.data() + std::size_t(sy) * std::size_t(w);
    std::uint8_t* p = layer.row(y);
    std::uint8_t* a = layer.alphaRow(y);
    const int xStart = std::max(0, offsetX), xEnd = std::min(w, w + offsetX);
    for (int x = xStart; x < xEnd; ++x)
      UnderPixel(p + std::size_t(x) * 3, a[x], color, s[x - offsetX]);
  }
}

void BlendLayer(Image& image, const Image& layer, int x, int y, int opacity) {
  if (image.isEmpty() || layer.isEmpty()) return;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  // The part of the layer over the image, in image coordinates; 64-bit so that far offsets
  // cannot overflow.
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  const std::int64_t right = std::min<std::int64_t>(image.width(), std::int64_t(x) + layer.width());
  const std::int64_t bottom =
      std::min<std::int64_t>(image.height(), std::int64_t(y) + layer.height());
  if (left >= right || top >= bottom) return;
  const bool imageAlpha = image.hasAlpha();
  for (std::int64_t iy = top; iy < bottom; ++iy) {
    const int ly = int(iy - y);
    const std::uint8_t* lp = layer.row(ly) + std::size_t(left - x) * 3;
    const std::uint8_t* la = layer.hasAlpha() ? layer.alphaRow(ly) + (left - x) : nullptr;
    std::uint8_t* p = image.row(int(iy)) + std::size_t(left) * 3;
    std::uint8_t* ia = imageAlpha ? image.alphaRow(int(iy)) + left : nullptr;
    for (std::int64_t ix = left; ix < right; ++ix, lp += 3, p += 3) {
      const int a = la ? ScaleAlpha(*la++, opacity) : opacity;
      if (!imageAlpha) {
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((lp[c] * a + p[c] * (255 - a) + 127) / 255);
        continue;
      }
      // Merged into an image with its own alpha: the layer goes over it.
      const int ba = *ia;
      const int below = ScaleAlpha(ba, 255 - a);
      const int out = a + below;
      if (out > 0 && a > 0) {
        const int half = out / 2;
        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((lp[c] * a + p[c] * below + half) / out);
      }
      *ia++ = std::uint8_t(out);
    }
  }
}

}  // namespace bv
