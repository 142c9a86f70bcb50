// Prints the structural similarity of two pictures of the same size: the mean over the three
// colour channels of the SSIM map with an 11-tap Gaussian window (sigma 1.5) and the usual
// constants (K1 0.01, K2 0.03, range 255), as image-quality tools compute it; with --luma, the
// SSIM of the luma (BT.601) alone, which leaves out the colour detail that JPEG's chroma
// subsampling drops. Used by bench/compare.sh; never part of the test run.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/ImageIO.h"

namespace {

// Separable Gaussian blur of a plane, with edges clamped.
std::vector<double> Blur(const std::vector<double>& in, int w, int h) {
  double k[11];
  double sum = 0;
  for (int i = 0; i < 11; ++i) sum += k[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
  for (double& v : k) v /= sum;
  std::vector<double> tmp(in.size()), out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = 0; i < 11; ++i) {
        const int xx = std::min(w - 1, std::max(0, x + i - 5));
        s += k[i] * in[std::size_t(y) * w + xx];
      }
      tmp[std::size_t(y) * w + x] = s;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = 0; i < 11; ++i) {
        const int yy = std::min(h - 1, std::max(0, y + i - 5));
        s += k[i] * tmp[std::size_t(yy) * w + x];
      }
      out[std::size_t(y) * w + x] = s;
    }
  return out;
}

// Channel c of a pixel row, or its luma when c is 3.
double Sample(const std::uint8_t* p, int c) {
  return c < 3 ? p[c] : 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

double ChannelSsim(const bv::Image& a, const bv::Image& b, int c) {
  const int w = a.width(), h = a.height();
  const std::size_t n = std::size_t(w) * h;
  std::vector<double> x(n), y(n), xx(n), yy(n), xy(n);
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) {
      const std::size_t j = std::size_t(r) * w + i;
      x[j] = Sample(a.row(r) + i * 3, c);
      y[j] = Sample(b.row(r) + i * 3, c);
      xx[j] = x[j] * x[j];
      yy[j] = y[j] * y[j];
      xy[j] = x[j] * y[j];
    }
  const auto mx = Blur(x, w, h), my = Blur(y, w, h);
  const auto sxx = Blur(xx, w, h), syy = Blur(yy, w, h), sxy = Blur(xy, w, h);
  const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double vx = sxx[j] - mx[j] * mx[j], vy = syy[j] - my[j] * my[j];
    const double cov = sxy[j] - mx[j] * my[j];
    total += ((2 * mx[j] * my[j] + c1) * (2 * cov + c2)) /
             ((mx[j] * mx[j] + my[j] * my[j] + c1) * (vx + vy + c2));
  }
  return total / double(n);
}

}  // namespace

int main(int argc, char** argv) {
  const bool luma = argc == 4 && std::string(argv[1]) == "--luma";
  if (luma) ++argv, --argc;
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench-ssim [--luma] A B\n");
    return 2;
  }
  bv::Image a, b;
  std::string err;
  if (!bv::LoadImage(argv[1], a, {}, &err) || !bv::LoadImage(argv[2], b, {}, &err)) {
    std::fprintf(stderr, "ssim: %s\n", err.c_str());
    return 1;
  }
  if (a.width() != b.width() || a.height() != b.height()) {
    std::fprintf(stderr, "ssim: sizes differ: %dx%d and %dx%d\n", a.width(), a.height(),
                 b.width(), b.height());
    return 1;
  }
  double s = 0;
  if (luma) {
    s = ChannelSsim(a, b, 3);
  } else {
    for (int c = 0; c < 3; ++c) s += ChannelSsim(a, b, c) / 3;
  }
  std::printf("%.4f\n", s);
  return 0;
}
