#include "ui/common/ZoomLadder.h"

#include <algorithm>

namespace bv {

namespace {

constexpr int kMargin = 4;
constexpr int kNoStep = -1;

// The ladder step that stands for the fit zoom: of the first pair of neighbouring steps that
// encloses it, the nearer one (the upper one on a tie); none at or beyond the ladder's ends.
int MarkedStep(double fit) {
  if (!(fit > kZoomLadder.front() && fit < kZoomLadder.back())) return kNoStep;
  for (int i = 0; i + 1 < int(kZoomLadder.size()); ++i) {
    const double lo = kZoomLadder[i], hi = kZoomLadder[i + 1];
    if (lo <= fit && fit <= hi) return fit - lo < hi - fit ? i : i + 1;
  }
  return kNoStep;
}

}  // namespace

double WholeImageZoom(int imageWidth, int imageHeight, int clientWidth, int clientHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return 100;
  const double w = std::max(clientWidth - kMargin, 0);
  const double h = std::max(clientHeight - kMargin, 0);
  return 100 * std::min(h / imageHeight, w / imageWidth);
}

double FitZoom(int imageWidth, int imageHeight, int clientWidth, int clientHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return 100;
  if (clientWidth - kMargin >= imageWidth && clientHeight - kMargin >= imageHeight) return 100;
  return std::min(100.0, WholeImageZoom(imageWidth, imageHeight, clientWidth, clientHeight));
}

double NextZoomIn(double fit, double zoom) {
  const int marked = MarkedStep(fit);
  for (int i = 0; i < int(kZoomLadder.size()); ++i) {
    const double step = i == marked ? fit : kZoomLadder[i];
    if (zoom < step) return step;
  }
  return zoom;
}

double NextZoomOut(double fit, double zoom) {
  const int marked = MarkedStep(fit);
  for (int i = int(kZoomLadder.size()) - 1; i >= 0; --i) {
    const double step = i == marked ? fit : kZoomLadder[i];
    if (zoom > step) return step;
  }
  return zoom;
}

}  // namespace bv
