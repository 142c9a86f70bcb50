#pragma once

#include <array>

namespace bv {

// The zoom steps, in percent, that the mouse wheel and the "+" and "-" keys move along in the
// image views of both previews.
inline constexpr std::array<double, 22> kZoomLadder = {2,   5,   10,   15,   20,   30,  40,  50,
                                                       60,  80,  100,  125,  150,  175, 200, 300,
                                                       500, 700, 1000, 2000, 3000, 5000};

// The zoom at which an image just fits a view's client area with 4 pixels to spare each way,
// never above 100 (a small image is not enlarged); 100 for an image without pixels.
double FitZoom(int imageWidth, int imageHeight, int clientWidth, int clientHeight);

// The same without the cap: above 100 for an image smaller than the view. The open-hand cursor
// shows when the zoom is more than 2 points above it (the image can be dragged).
double WholeImageZoom(int imageWidth, int imageHeight, int clientWidth, int clientHeight);

// The next step up (in) or down (out) from `zoom`. The ladder step nearest to the fit zoom `fit`
// is replaced by `fit` itself, so that stepping always passes through the exact fit. `zoom`
// comes back unchanged at either end of the ladder.
double NextZoomIn(double fit, double zoom);
double NextZoomOut(double fit, double zoom);

}  // namespace bv
