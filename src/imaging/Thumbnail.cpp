/*
 * Produces a small upright picture of an image file fitted into a box. LoadThumbnail checks the
 * content type, reads the file into memory, and for JPEG computes the fitted size of the upright
 * frame so the decode can be reduced early. For HEIF, AVIF and raw files it tries the stored
 * preview, sized by the probed extent; otherwise it decodes the whole file. It then flattens alpha
 * onto white and resamples to FitIntoBox's result, the same function whose output earlier steps
 * pass as the minimum decode size.
 */
#include "imaging/Thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/ExifBlock.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"
#include "imaging/JpegSegments.h"
#include "imaging/Resample.h"
#include "imaging/codecs/Codecs.h"

namespace bv {

void FitIntoBox(int width, int height, int boxWidth, int boxHeight, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  // A picture that already fits, or any non-positive size, is returned unchanged, so thumbnails
  // are never enlarged.
  if (width <= boxWidth && height <= boxHeight) return;
  const std::int64_t w = width, h = height;
  // Cross-multiplying in 64 bits compares the aspect ratios without division or overflow; a
  // relatively taller picture is limited by the box height. For 3000 x 4000 into 160 x 160, 480000
  // < 640000, so height is 160 and width is (3000·160·2 + 4000) / 8000 = 120.
  if (w * boxHeight < h * boxWidth) {
    fitHeight = boxHeight;
    // Adding h before dividing by 2h rounds to the nearest integer instead of truncating.
    fitWidth = int((w * boxHeight * 2 + h) / (h * 2));
  } else {
    fitWidth = boxWidth;
    fitHeight = int((h * boxWidth * 2 + w) / (w * 2));
  }
  // A very thin picture could round a side down to 0; it is held at 1.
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
    // The reduced decode needs the fitted size of the upright picture.
    std::vector<std::uint8_t> exif, iptc;
    ExtractJpegMetadata(bytes.data(), bytes.size(), exif, iptc);
    const int orientation = ExifOrientationOf(exif);
    // Orientations 5 to 8 swap the axes, so the box is fitted to the turned size.
    if (orientation >= 5 && orientation <= 8) std::swap(fullWidth, fullHeight);
    FitIntoBox(fullWidth, fullHeight, boxWidth, boxHeight, opt.minWidth, opt.minHeight);
  }
  bool loaded = false;
  if (detected == FileType::HEIF || detected == FileType::AVIF || detected == FileType::RAW) {
    // The preview the camera or phone stored, when it is large enough for the box; else the
    // picture itself (a camera raw file at half size when that covers the box).
    const auto extent = ProbeImage(MemorySource(bytes.data(), bytes.size()), detected);
    // With no usable extent the minimum sizes stay 0 and no preview is tried.
    if (extent && extent->width <= ImageLimits::kMaxSide && extent->height <= ImageLimits::kMaxSide)
      FitIntoBox(int(extent->width), int(extent->height), boxWidth, boxHeight, opt.minWidth,
                 opt.minHeight);
    // A preview failure is not reported; the full decode below is the fallback and sets the error.
    std::string unused;
    if (opt.minWidth > 0 && opt.minHeight > 0) {
      loaded = detected == FileType::RAW
                   ? codecs::ReadRawPreview(bytes.data(), bytes.size(), opt.minWidth, opt.minHeight,
                                            thumb, unused)
                   : codecs::ReadHeifPreview(bytes.data(), bytes.size(), opt.minWidth,
                                             opt.minHeight, thumb, unused);
    }
    if (!loaded) thumb.reset();
  }
  if (!loaded && !LoadImageFromMemory(bytes.data(), bytes.size(), thumb, opt, error)) return false;
  // The file bytes are released before resampling, lowering peak memory.
  bytes = {};
  if (thumb.hasAlpha()) thumb.blendAlphaOnto(clWhite);

  int fw = 0, fh = 0;
  FitIntoBox(thumb.width(), thumb.height(), boxWidth, boxHeight, fw, fh);
  // Resample runs only when the size changes; its failure is reported as lack of memory.
  if ((fw != thumb.width() || fh != thumb.height()) &&
      !Resample(thumb, fw, fh, ResampleFilter::Lanczos3)) {
    thumb.reset();
    if (error) *error = "out of memory";
    return false;
  }
  if (info) {
    info->fileType = thumb.params.fileType;
    info->fullWidth = thumb.params.fileWidth;
    info->fullHeight = thumb.params.fileHeight;
  }
  return true;
}

}  // namespace bv
