/*
 * Finds a crop rectangle and cuts the image to it. ComputeCropRect sends the Pixels method to
 * PixelRect and the other two methods to ProportionalRect. Crop then clips that rectangle to the
 * image through CropToRect and applies a paper-size resolution only after the cut succeeds. Sums
 * and differences of sizes are done in 64 bits and narrowed back with ClampToInt, so large or
 * negative inputs cannot overflow int.
 */
#include "imaging/Crop.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "imaging/Rounding.h"

namespace bv {

namespace {

// The range is symmetric, so INT_MIN itself never comes out.
int ClampToInt(std::int64_t v) {
  return int(std::clamp<std::int64_t>(v, -0x7FFFFFFF, 0x7FFFFFFF));
}

CropRect PixelRect(int W, int H, const CropParams& p) {
  CropRect r;
  int cw = p.width, ch = p.height;
  // A square image never switches.
  if (p.switchWH && ((W > H && p.height >= p.width) || (W < H && p.width >= p.height)))
    std::swap(cw, ch);
  r.width = std::min(W, cw);
  r.height = std::min(H, ch);
  if (p.useXY) {
    r.x = p.x;
    r.y = p.y;
  } else {
    // This centres the crop; for example W = 800 and width 640 give x = 80. Corners given by useXY
    // are kept as they are, even when negative.
    r.x = ClampToInt((std::int64_t(W) - r.width) / 2);
    r.y = ClampToInt((std::int64_t(H) - r.height) / 2);
  }
  return r;
}

CropRect ProportionalRect(int W, int H, const CropParams& p) {
  CropRect r;
  double a = p.sideA, b = p.sideB;
  if (p.switchWH && ((W > H && a <= b) || (W < H && a >= b))) std::swap(a, b);
  if (a == 0) a = 1;
  if (b == 0) b = 1;
  // This tests H / W > b / a without dividing. For W = 1000, H = 600 and 4 : 3, 2400 is not above
  // 3000, so the else branch keeps height 600 and takes width 800 at x = 100.
  if (double(H) * a > double(W) * b) {  // relatively taller than a : b
    r.width = W;
    r.height = ClampToInt(std::min<std::int64_t>(H, RoundToEven(double(W) * b / a)));
  } else {
    r.height = H;
    r.width = ClampToInt(std::min<std::int64_t>(W, RoundToEven(double(H) * a / b)));
  }
  r.x = ClampToInt((std::int64_t(W) - r.width) / 2);
  r.y = ClampToInt((std::int64_t(H) - r.height) / 2);
  // Side a, after any swap, is the paper width. For 10 cm (3.937 in) and width 800, the resolution
  // comes to 203 dpi.
  if (p.method == CropMethod::PaperSize) {
    const double inches = p.centimetres ? a / 2.54 : a;
    // A paper far too small for the image (over 5000 dpi) leaves the resolution alone.
    if (inches > 0 && double(W) / inches < 5000)
      r.dpi = ClampToInt(RoundToEven(double(r.width) / inches));
  }
  return r;
}

}  // namespace

CropRect ComputeCropRect(int imageWidth, int imageHeight, const CropParams& params) {
  switch (params.method) {
    case CropMethod::Pixels: return PixelRect(imageWidth, imageHeight, params);
    case CropMethod::PaperSize:
    case CropMethod::AspectRatio: return ProportionalRect(imageWidth, imageHeight, params);
  }
  return {};
}

// The rectangle is intersected with the image in 64 bits, so x + w cannot overflow. For x = −10
// and w = 100 on a 50-wide image, the crop keeps 0..50.
bool CropToRect(Image& image, int x, int y, int w, int h) {
  const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + w, image.width());
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + h, image.height());
  if (right <= left || bottom <= top) return false;
  return image.cropInPlace(int(left), int(top), int(right - left), int(bottom - top));
}

bool Crop(Image& image, const CropParams& params) {
  const CropRect r = ComputeCropRect(image.width(), image.height(), params);
  // An unknown method yields the empty CropRect and so also ends here.
  if (r.width <= 0 || r.height <= 0) return true;  // nothing to crop: skipped
  if (!CropToRect(image, r.x, r.y, r.width, r.height)) return false;
  if (r.dpi > 0) image.params.dpiX = image.params.dpiY = r.dpi;
  return true;
}

}  // namespace bv
