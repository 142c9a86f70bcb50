/*
 * Turns the Exif payload of a newer container into a bare TIFF structure and stores it with an
 * image. ExifBlockFromPayload finds the TIFF header after an optional skip prefix and an
 * "Exif\0\0" header. KeepContainerExif fits the block to one segment, copies its resolution into
 * the DPI fields and moves it into params.meta.exif. OrientationOfRawFlip maps a raw reader's flip
 * code to an Exif orientation.
 */
#include "imaging/codecs/ContainerExif.h"

#include <algorithm>
#include <cstring>

#include "imaging/ExifBlock.h"
#include "imaging/Metadata.h"

namespace bv::codecs {

namespace {

bool IsTiffHeader(const std::uint8_t* d, std::size_t n) {
  return n >= 8 && ((std::memcmp(d, "II*\0", 4) == 0) || (std::memcmp(d, "MM\0*", 4) == 0));
}

}  // namespace

std::vector<std::uint8_t> ExifBlockFromPayload(const std::uint8_t* d, std::size_t n,
                                               bool offsetPrefix) {
  if (!d || n > kMaxContainerExif) return {};
  std::size_t at = 0;
  if (offsetPrefix) {
    if (n < 4) return {};
    const std::uint64_t skip =
        std::uint64_t(d[0]) << 24 | std::uint64_t(d[1]) << 16 | std::uint64_t(d[2]) << 8 | d[3];
    // The skip is clamped to n, so a huge count cannot overflow `at`; a skip past the end leaves
    // at >= n and falls through to the scan below.
    at = 4 + std::size_t(std::min<std::uint64_t>(skip, n));
  }
  if (at + 6 <= n && std::memcmp(d + at, "Exif\0\0", 6) == 0) at += 6;
  if (at < n && IsTiffHeader(d + at, n - at)) return {d + at, d + n};
  // Some writers count the offset differently; the TIFF header is then a few bytes away.
  const std::size_t from = offsetPrefix ? 4 : 0;
  // The scan tries at most 16 start positions, each needing 8 bytes for the header test.
  for (std::size_t i = from; i + 8 <= n && i < from + 16; ++i)
    if (IsTiffHeader(d + i, n - i)) return {d + i, d + n};
  return {};
}

void KeepContainerExif(std::vector<std::uint8_t> block, IOParams& params, bool pixelsUpright) {
  if (block.empty() || !FitExifBlock(block)) return;
  double dx = 0, dy = 0;
  if (ExifResolutionOf(block.data(), block.size(), dx, dy)) {
    params.dpiX = dx;
    params.dpiY = dy;
  }
  // The pixels are already turned, so the loader must not turn them again from the stored tag.
  if (pixelsUpright) SetExifOrientation(block, 1);
  params.meta.exif.swap(block);
}

int OrientationOfRawFlip(int flip) {
  // Bit 4 swaps the axes, bit 2 mirrors the rows, bit 1 the columns.
  static constexpr int kOrientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
  // Only the low three bits count; for example, flip 5 gives orientation 8 and flip 6 gives 6.
  return kOrientation[flip & 7];
}

}  // namespace bv::codecs
