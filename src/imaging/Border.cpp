#include "imaging/Border.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/Overlay.h"

namespace bv {

namespace {

// A new newWidth x newHeight canvas in `out` with the image at (left, top) and the rest in
// `fill` at alpha `fillAlpha`; the alpha plane is made when the image has one or the new area is
// not opaque. False when the canvas cannot be allocated (`out` is then empty).
bool EnlargedCanvas(const Image& image, int left, int top, std::int64_t newWidth,
                    std::int64_t newHeight, Rgb fill, std::uint8_t fillAlpha, Image& out) {
  if (newWidth > ImageLimits::kMaxSide || newHeight > ImageLimits::kMaxSide) return false;
  const bool alpha = image.hasAlpha() || fillAlpha != 255;
  if (!out.allocate(int(newWidth), int(newHeight), alpha)) return false;
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = out.row(y);
    const bool pictureRow = y >= top && y < top + image.height();
    for (int x = 0; x < w; ++x) {
      if (pictureRow && x == left) {
        std::memcpy(p + std::size_t(x) * 3, image.row(y - top), image.rowBytes());
        x += image.width() - 1;
        continue;
      }
      std::uint8_t* q = p + std::size_t(x) * 3;
      q[0] = fill.r;
      q[1] = fill.g;
      q[2] = fill.b;
    }
    if (!alpha) continue;
    std::uint8_t* a = out.alphaRow(y);
    std::memset(a, fillAlpha, std::size_t(w));
    if (pictureRow) {
      if (image.hasAlpha())
        std::memcpy(a + left, image.alphaRow(y - top), std::size_t(image.width()));
      else
        std::memset(a + left, 255, std::size_t(image.width()));
    }
  }
  return true;
}

void DrawInnerFrame(Image& image, const BorderParams& p) {
  const int w = image.width(), h = image.height();
  const Rgb line = ColorToRgb(p.innerLineColor);
  const bool alpha = image.hasAlpha();
  // Outline rectangles f pixels inside every edge, one per pixel of line width, each only while
  // it fits inside the picture.
  for (std::int64_t n = std::max(0, -p.innerDistance); n < p.innerLineWidth; ++n) {
    const std::int64_t f = std::int64_t(p.innerDistance) + n;
    if (2 * f >= w || 2 * f >= h) break;
    const int lo = int(f), right = w - lo - 1, bottom = h - lo - 1;
    auto plot = [&](int x, int y) {
      image.setPixel(x, y, line);
      if (alpha) image.alphaRow(y)[x] = 255;
    };
    for (int x = lo; x <= right; ++x) {
      plot(x, lo);
      plot(x, bottom);
    }
    for (int y = lo; y <= bottom; ++y) {
      plot(lo, y);
      plot(right, y);
    }
  }
  // The band along the edges outside the line takes alpha a, then everything is merged onto the
  // fill colour.
  const int opacity = std::clamp(p.innerFillOpacity, 0, 100);
  const int d = std::clamp(p.innerDistance, 0, std::max(w, h));
  if (opacity > 0 && d > 0) {
    const int a = int(std::nearbyint((100 - opacity) / 100.0 * 255));
    const Rgb fill = ColorToRgb(p.innerFillColor);
    auto band = [&](int x0, int x1, int y) {
      std::uint8_t* px = image.row(y) + std::size_t(x0) * 3;
      if (alpha) {
        // Scaled rather than replaced, so that a pixel already transparent stays so instead of
        // showing whatever colour it stored.
        std::uint8_t* pa = image.alphaRow(y);
        for (int x = x0; x < x1; ++x) pa[x] = std::uint8_t(ScaleAlpha(pa[x], a));
        return;
      }
      for (int x = x0; x < x1; ++x, px += 3) {
        px[0] = BlendChannel(px[0], fill.r, a);
        px[1] = BlendChannel(px[1], fill.g, a);
        px[2] = BlendChannel(px[2], fill.b, a);
      }
    };
    for (int y = 0; y < h; ++y) {
      if (y < d || y >= h - d) {
        band(0, w, y);
      } else {
        band(0, std::min(d, w), y);
        band(std::max(w - d, std::min(d, w)), w, y);
      }
    }
  }
  image.blendAlphaOnto(p.innerFillColor);
}

// Paints the rectangle [x0, x1) x [y0, y1) of an image in one colour.
void FillRect(Image& image, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* q = image.row(y) + std::size_t(x0) * 3;
    for (int x = x0; x < x1; ++x, q += 3) {
      q[0] = c.r;
      q[1] = c.g;
      q[2] = c.b;
    }
  }
}

// Frames, innermost first: the canvas grows by twice each width, picture centred, each frame a
// ring in its colour. All are made in one canvas.
bool AddFrames(Image& image, const std::vector<const FrameParams*>& frames) {
  std::int64_t grow = 0;
  for (const FrameParams* f : frames) grow += f->width;
  Image canvas;
  if (!EnlargedCanvas(image, int(std::min<std::int64_t>(grow, ImageLimits::kMaxSide)),
                      int(std::min<std::int64_t>(grow, ImageLimits::kMaxSide)),
                      image.width() + 2 * grow, image.height() + 2 * grow,
                      ColorToRgb(frames.back()->color), 255, canvas))
    return false;
  // The outermost frame's colour filled the whole margin; the inner rings are painted over it.
  const int W = canvas.width(), H = canvas.height();
  int k = frames.back()->width;
  for (auto it = frames.rbegin() + 1; it != frames.rend(); ++it) {
    const int w = (*it)->width;
    const Rgb c = ColorToRgb((*it)->color);
    FillRect(canvas, k, k, W - k, k + w, c);
    FillRect(canvas, k, H - k - w, W - k, H - k, c);
    FillRect(canvas, k, k + w, k + w, H - k - w, c);
    FillRect(canvas, W - k - w, k + w, W - k, H - k - w, c);
    k += w;
  }
  image.swapPixels(canvas);
  return true;
}

bool AddDropShadow(Image& image, const BorderParams& p) {
  const int r = std::clamp(p.shadowRadius, 0, 1000);
  const int d = std::clamp(p.shadowDepth, -100000, 100000);
  const std::int64_t s = std::max<std::int64_t>(2 * std::int64_t(std::abs(d)) + 5 * r, 1);
  const int m = int(s / 2);
  const Rgb background = ColorToRgb(p.shadowBackground), color = ColorToRgb(p.shadowColor);
  Image canvas;
  if (image.hasAlpha()) {
    // The silhouette follows the picture's alpha; the merge at the end flattens it.
    if (!EnlargedCanvas(image, m, m, image.width() + s, image.height() + s, background, 0, canvas))
      return false;
    AddLayerShadow(canvas, color, d, std::abs(d), r);
    image.swapPixels(canvas);
    return true;
  }
  // An opaque picture casts a rectangle's shadow, drawn straight onto the shadow background as
  // the merge would leave it, with no alpha plane.
  if (!EnlargedCanvas(image, m, m, image.width() + s, image.height() + s, background, 255, canvas))
    return false;
  const int w = canvas.width(), h = canvas.height();
  const std::vector<std::uint8_t> cols = ShadowProfile(w, m, m + image.width(), r);
  const std::vector<std::uint8_t> rows = ShadowProfile(h, m, m + image.height(), r);
  for (int y = 0; y < h; ++y) {
    const int sy = y - std::abs(d);
    if (sy < 0 || rows[std::size_t(sy)] == 0) continue;
    const bool pictureRow = y >= m && y < m + image.height();
    std::uint8_t* px = canvas.row(y);
    for (int x = std::max(0, d); x < std::min(w, w + d); ++x) {
      if (pictureRow && x == m) x = m + image.width();
      if (x >= std::min(w, w + d)) break;
      const int a = ScaleAlpha(cols[std::size_t(x - d)], rows[std::size_t(sy)]);
      if (a == 0) continue;
      std::uint8_t* q = px + std::size_t(x) * 3;
      if (a == 255) {
        q[0] = color.r;
        q[1] = color.g;
        q[2] = color.b;
      } else {
        q[0] = BlendChannel(color.r, background.r, a);
        q[1] = BlendChannel(color.g, background.g, a);
        q[2] = BlendChannel(color.b, background.b, a);
      }
    }
  }
  image.swapPixels(canvas);
  return true;
}

// Runs one sub-step, catching what it throws; false when it failed.
template <typename F>
bool Isolated(F&& step) {
  try {
    return step();
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ApplyBorderEffects(Image& image, const BorderParams& p) {
  if (image.width() < 2 && image.height() < 2) return true;
  const Color remembered = image.background;
  bool ok = true;
  if (p.innerFrame) {
    image.background = p.innerFillColor;
    ok &= Isolated([&] {
      DrawInnerFrame(image, p);
      return true;
    });
  }
  std::vector<const FrameParams*> frames;
  for (const FrameParams* f : {&p.frame3, &p.frame2, &p.frame1})
    if (f->on && f->width > 0) frames.push_back(f);
  if (!frames.empty()) {
    image.background = frames.back()->color;
    // One canvas for all frames; when it cannot be made, each frame alone, so that those that
    // fit are still added.
    if (frames.size() == 1 || !Isolated([&] { return AddFrames(image, frames); })) {
      for (const FrameParams* f : frames) ok &= Isolated([&] { return AddFrames(image, {f}); });
    }
  }
  if (p.shadow) {
    image.background = p.shadowBackground;
    ok &= Isolated([&] { return AddDropShadow(image, p); });
  }
  ok &= Isolated([&] {
    image.blendAlphaOnto(image.background);
    return true;
  });
  image.background = remembered;
  return ok;
}

}  // namespace bv
