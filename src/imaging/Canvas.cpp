/*
 * Works out where an image lands on a new canvas and builds that canvas. ComputeCanvasLayout turns
 * CanvasParams into a size and an offset: either an absolute size, at least 3 x 3, with the image
 * centred, or the image's size plus space placed by each axis's alignment. PlaceOnCanvas fills a
 * new image with the background, copies the part of the picture that overlaps it (alpha included)
 * and swaps the pixels in; CanvasResize chains the two.
 */
#include "imaging/Canvas.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "imaging/Rounding.h"

namespace bv {

namespace {

// Offset of the image and the canvas length along one axis when expanding by `space`.
std::pair<std::int64_t, std::int64_t> Expand(std::int64_t length, std::int64_t space,
                                             CanvasAlign align) {
  switch (align) {
    // All space lies before the image, so its offset equals the space.
    case CanvasAlign::SpaceBefore: return {space, length + space};
    case CanvasAlign::SpaceAfter: return {0, length + space};
    case CanvasAlign::Both: break;
  }
  // Both puts the full space on each side: length 100, space 10 gives offset 10 and length 120.
  return {space, length + 2 * space};
}

}  // namespace

CanvasLayout ComputeCanvasLayout(int W, int H, const CanvasParams& p) {
  // A square image is never treated as portrait.
  const bool portrait = p.switchForPortrait && W < H;
  std::int64_t cw = p.width, ch = p.height;
  if (p.inPixels) {
    if (portrait) std::swap(cw, ch);
  } else {
    // Thousandths of a percent: round(W * (cw / 1000) / 100).
    const std::int64_t pw = portrait ? ch : cw, ph = portrait ? cw : ch;
    // Example: W 800 at 50000 (50 percent) gives 800 × 50000 / 100000 = 400; exact halves round to
    // even.
    cw = DivRoundToEven(std::int64_t(W) * pw, 100000);
    ch = DivRoundToEven(std::int64_t(H) * ph, 100000);
  }
  CanvasLayout l;
  if (!p.expand) {
    l.width = std::max<std::int64_t>(cw, 3);
    l.height = std::max<std::int64_t>(ch, 3);
    // Canvas 400 wide, image 800 gives offset −200, so the canvas cuts 200 pixels off each side.
    l.imageX = CentredOffset(l.width, W);
    l.imageY = CentredOffset(l.height, H);
    return l;
  }
  // A portrait image also exchanges the alignments, not only the two values.
  const CanvasAlign h = portrait ? p.vAlign : p.hAlign;
  const CanvasAlign v = portrait ? p.hAlign : p.vAlign;
  std::tie(l.imageX, l.width) = Expand(W, cw, h);
  std::tie(l.imageY, l.height) = Expand(H, ch, v);
  return l;
}

bool PlaceOnCanvas(Image& image, std::int64_t width, std::int64_t height, std::int64_t imageX,
                   std::int64_t imageY, Color background) {
  if (image.isEmpty() || width <= 0 || height <= 0 || width > ImageLimits::kMaxSide ||
      height > ImageLimits::kMaxSide)
    return false;
  Image out;
  if (!out.allocate(int(width), int(height), image.hasAlpha())) return false;
  const Rgb bg = ColorToRgb(background);
  // Fill the first row, then copy it down.
  std::uint8_t* first = out.row(0);
  for (std::int64_t x = 0; x < width; ++x) {
    first[x * 3] = bg.r;
    first[x * 3 + 1] = bg.g;
    first[x * 3 + 2] = bg.b;
  }
  for (int y = 1; y < out.height(); ++y) std::memcpy(out.row(y), first, out.rowBytes());

  // The visible intersection: with imageX −200, image width 800 and canvas 400, x0 = 0, x1 = 400,
  // and copying starts at source column 200.
  const std::int64_t x0 = std::max<std::int64_t>(imageX, 0);
  const std::int64_t x1 = std::min<std::int64_t>(imageX + image.width(), width);
  const std::int64_t y0 = std::max<std::int64_t>(imageY, 0);
  const std::int64_t y1 = std::min<std::int64_t>(imageY + image.height(), height);
  // An image wholly outside the canvas copies nothing and leaves only background.
  if (x1 > x0) {
    const std::size_t n = std::size_t(x1 - x0);
    for (std::int64_t y = y0; y < y1; ++y) {
      const int sy = int(y - imageY), sx = int(x0 - imageX);
      std::memcpy(out.row(int(y)) + x0 * 3, image.row(sy) + std::size_t(sx) * 3, n * 3);
      if (image.hasAlpha()) std::memcpy(out.alphaRow(int(y)) + x0, image.alphaRow(sy) + sx, n);
    }
  }
  image.swapPixels(out);
  return true;
}

bool CanvasResize(Image& image, const CanvasParams& params) {
  const CanvasLayout l = ComputeCanvasLayout(image.width(), image.height(), params);
  return PlaceOnCanvas(image, l.width, l.height, l.imageX, l.imageY, params.background);
}

}  // namespace bv
