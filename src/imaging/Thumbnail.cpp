#include "imaging/Thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/ExifBlock.h"
#include "imaging/ImageIO.h"
#include "imaging/JpegSegments.h"

namespace bv {

namespace {

// Shrinks by averaging every source pixel that falls into each target pixel. Good enough for
// thumbnails until the shared resampler is in.
bool ShrinkByAveraging(Image& img, int width, int height) {
  Image out;
  if (!out.allocate(width, height)) return false;
  const int sw = img.width(), sh = img.height();
  std::vector<std::uint32_t> sums(std::size_t(width) * 3);
  for (int oy = 0; oy < height; ++oy) {
    const int y0 = int(std::int64_t(oy) * sh / height);
    const int y1 = std::max(y0 + 1, int(std::int64_t(oy + 1) * sh / height));
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* src = img.row(y);
      for (int ox = 0; ox < width; ++ox) {
        const int x0 = int(std::int64_t(ox) * sw / width);
        const int x1 = std::max(x0 + 1, int(std::int64_t(ox + 1) * sw / width));
        std::uint32_t r = 0, g = 0, b = 0;
        for (int x = x0; x < x1; ++x) {
          r += src[x * 3];
          g += src[x * 3 + 1];
          b += src[x * 3 + 2];
        }
        sums[std::size_t(ox) * 3] += r;
        sums[std::size_t(ox) * 3 + 1] += g;
        sums[std::size_t(ox) * 3 + 2] += b;
      }
    }
    std::uint8_t* dst = out.row(oy);
    for (int ox = 0; ox < width; ++ox) {
      const int x0 = int(std::int64_t(ox) * sw / width);
      const int x1 = std::max(x0 + 1, int(std::int64_t(ox + 1) * sw / width));
      const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0);
      for (int c = 0; c < 3; ++c) dst[ox * 3 + c] = std::uint8_t((sums[ox * 3 + c] + n / 2) / n);
    }
  }
  img.swapPixels(out);
  return true;
}

}  // namespace

void FitIntoBox(int width, int height, int boxWidth, int boxHeight, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  if (width <= boxWidth && height <= boxHeight) return;
  const std::int64_t w = width, h = height;
  if (w * boxHeight < h * boxWidth) {
    fitHeight = boxHeight;
    fitWidth = int((w * boxHeight * 2 + h) / (h * 2));
  } else {
    fitWidth = boxWidth;
    fitHeight = int((h * boxWidth * 2 + w) / (w * 2));
  }
  fitWidth = std::max(1, fitWidth);
  fitHeight = std::max(1, fitHeight);
}

bool LoadThumbnail(const std::string& path, int boxWidth, int boxHeight, Image& thumb,
                   ThumbnailInfo* info, std::string* error) {
  thumb.reset();
  if (info) *info = ThumbnailInfo{};
  // Recognise the content first, so that a large file of another kind is never read whole.
  const FileType detected = DetectFileFormat(path);
  if (detected == FileType::Unknown) {
    if (error) *error = "unrecognised image format";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;

  LoadOptions opt;
  int fullWidth = 0, fullHeight = 0;
  if (detected == FileType::JPEG &&
      JpegFrameSize(bytes.data(), bytes.size(), fullWidth, fullHeight)) {
    std::vector<std::uint8_t> exif, iptc;
    ExtractJpegMetadata(bytes.data(), bytes.size(), exif, iptc);
    const bool turned = ExifOrientationOf(exif) >= 5 && ExifOrientationOf(exif) <= 8;
    if (turned) std::swap(fullWidth, fullHeight);
    int fw = 0, fh = 0;
    FitIntoBox(fullWidth, fullHeight, boxWidth, boxHeight, fw, fh);
    if (turned) std::swap(fw, fh);
    opt.minWidth = fw;
    opt.minHeight = fh;
  }
  if (!LoadImageFromMemory(bytes.data(), bytes.size(), thumb, opt, error)) return false;
  bytes = {};
  if (fullWidth <= 0 || fullHeight <= 0) {
    fullWidth = thumb.width();
    fullHeight = thumb.height();
  }
  if (thumb.hasAlpha()) thumb.blendAlphaOnto(clWhite);

  int fw = 0, fh = 0;
  FitIntoBox(thumb.width(), thumb.height(), boxWidth, boxHeight, fw, fh);
  if ((fw != thumb.width() || fh != thumb.height()) && !ShrinkByAveraging(thumb, fw, fh)) {
    thumb.reset();
    if (error) *error = "out of memory";
    return false;
  }
  if (info) {
    info->fileType = thumb.params.fileType;
    info->fullWidth = fullWidth;
    info->fullHeight = fullHeight;
  }
  return true;
}

}  // namespace bv
