/*
 * Crops JPEGs losslessly through TurboJPEG's transform. MapRectToStoredOrientation and
 * SnapToCropGrid turn an upright rectangle into a stored one whose origin sits on the grid from
 * ReadJpegCropFacts. LosslessJpegCrop checks it against the same facts, transforms and verifies
 * the output's size. TurboJPEG handles and buffers sit in unique_ptrs, so every return frees them.
 */
#include "imaging/LosslessJpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <new>

#include "imaging/JpegSegments.h"
#include "imaging/Rounding.h"

namespace bv {

namespace {

struct TjHandleDeleter {
  void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjHandleDeleter>;

struct TjBufferDeleter {
  void operator()(unsigned char* p) const { tjFree(p); }
};

// One axis of SnapToCropGrid: the new [first, last] for an origin `from` of a span `length`.
void SnapAxis(int from, int length, int limit, int grid, int& first, int& last) {
  std::int64_t start = DivRoundToEven(from, grid) * grid;
  // From 44 on grid 16 the nearest start is 48; with length 80 and limit 120, 48 + 79 = 127 passes
  // 119, so the span falls back to 32..111 with its length kept.
  if (start + length - 1 <= limit - 1) {
    first = int(start);
    last = int(start + length - 1);
    return;
  }
  start = (from / grid) * grid;
  first = int(start);
  // The rounded-down start never exceeds from, so a rectangle that fitted still fits; the min cuts
  // only one already too long.
  last = int(std::min<std::int64_t>(start + length - 1, limit - 1));
}

bool IsProgressive(const std::uint8_t* data, std::size_t size) {
  std::vector<JpegSegment> segments;
  // A header that cannot be listed counts as not progressive.
  if (!ListJpegSegments(data, size, segments)) return false;
  for (const JpegSegment& s : segments) {
    if (s.marker == 0xC2 || s.marker == 0xC6 || s.marker == 0xCA || s.marker == 0xCE) return true;
  }
  return false;
}

}  // namespace

// Example: upright 4 x 6 with o = 6, the box 0,0..1,2 maps to 0,2..2,3 on the 6 x 4 stored grid.
PixelBox MapRectToStoredOrientation(const PixelBox& u, int W, int H, int o) {
  const int L = u.left, T = u.top, R = u.right, B = u.bottom;
  switch (o) {
    case 2: return {W - 1 - R, T, W - 1 - L, B};
    case 3: return {W - 1 - R, H - 1 - B, W - 1 - L, H - 1 - T};
    case 4: return {L, H - 1 - B, R, H - 1 - T};
    case 5: return {T, L, B, R};  // the loader transposes
    case 6: return {T, W - 1 - R, B, W - 1 - L};
    case 7: return {H - 1 - B, W - 1 - R, H - 1 - T, W - 1 - L};  // the loader transverses
    case 8: return {H - 1 - B, L, H - 1 - T, R};
    default: return u;
  }
}

PixelBox SnapToCropGrid(const PixelBox& r, int storedWidth, int storedHeight, int gridWidth,
                        int gridHeight) {
  PixelBox s;
  // A grid below 1 becomes 1, keeping SnapAxis's division defined.
  SnapAxis(r.left, r.width(), storedWidth, std::max(gridWidth, 1), s.left, s.right);
  SnapAxis(r.top, r.height(), storedHeight, std::max(gridHeight, 1), s.top, s.bottom);
  return s;
}

bool ReadJpegCropFacts(const std::uint8_t* data, std::size_t size, JpegCropFacts& facts,
                       std::string& error) {
  TjHandle handle(tjInitDecompress());
  if (!handle) {
    error = "cannot start the JPEG transform";
    return false;
  }
  int w = 0, h = 0, subsamp = -1, colorspace = 0;
  // subsamp indexes tjMCUWidth and tjMCUHeight below, so a value outside 0..TJ_NUMSAMP-1 is
  // refused.
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &w, &h, &subsamp,
                          &colorspace) != 0 ||
      subsamp < 0 || subsamp >= TJ_NUMSAMP) {
    error = tjGetErrorStr2(handle.get());
    return false;
  }
  facts.width = w;
  facts.height = h;
  // The crop origin rule works on a 16-pixel grid; samplings with larger blocks need theirs.
  facts.gridWidth = std::max(16, tjMCUWidth[subsamp]);
  facts.gridHeight = std::max(16, tjMCUHeight[subsamp]);
  facts.progressive = IsProgressive(data, size);
  return true;
}

bool LosslessJpegCrop(const std::uint8_t* data, std::size_t size, const PixelBox& r,
                      std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  JpegCropFacts facts;
  if (!ReadJpegCropFacts(data, size, facts, error)) return false;
  // Only the origin must be on the grid; the far edges need only lie inside the stored image.
  if (r.left < 0 || r.top < 0 || r.width() <= 0 || r.height() <= 0 || r.right >= facts.width ||
      r.bottom >= facts.height || r.left % facts.gridWidth != 0 || r.top % facts.gridHeight != 0) {
    error = "the crop rectangle does not fit the JPEG's block grid";
    return false;
  }
  TjHandle handle(tjInitTransform());
  if (!handle) {
    error = "cannot start the JPEG transform";
    return false;
  }
  tjtransform t{};
  t.r.x = r.left;
  t.r.y = r.top;
  t.r.w = r.width();
  t.r.h = r.height();
  t.op = TJXOP_NONE;
  // Progressive output is asked for only when the source was progressive, so the coding is kept.
  t.options = TJXOPT_CROP | (facts.progressive ? TJXOPT_PROGRESSIVE : 0);
  unsigned char* buffer = nullptr;
  unsigned long bufferSize = 0;
  const int status = tjTransform(handle.get(), data, static_cast<unsigned long>(size), 1, &buffer,
                                 &bufferSize, &t, 0);
  // The library allocates the output; owning it here frees it on every return below.
  std::unique_ptr<unsigned char, TjBufferDeleter> owned(buffer);
  // A warning (extraneous bytes between markers and the like) still gives a complete output.
  if ((status != 0 && tjGetErrorCode(handle.get()) != TJERR_WARNING) || !buffer ||
      bufferSize == 0) {
    error = std::string("lossless crop failed: ") + tjGetErrorStr2(handle.get());
    return false;
  }
  int w = 0, h = 0;
  // Reads the output's own frame header, so a region the transform changed is refused.
  if (!JpegFrameSize(buffer, bufferSize, w, h) || w != r.width() || h != r.height()) {
    error = "lossless crop produced an image of the wrong size";
    return false;
  }
  // Copying the whole output allocates its full size once; running out is reported instead of
  // thrown.
  try {
    out.assign(buffer, buffer + bufferSize);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  return true;
}

}  // namespace bv
