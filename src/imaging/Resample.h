#pragma once

#include <cstdint>
#include <memory>

#include "imaging/Image.h"

namespace bv {

// The resampling kernels of the resize step, in the order of the options dialog's filter list.
enum class ResampleFilter {
  None = 0,  // plain pixel replication
  Bell,
  Bicubic,
  Bilinear,
  BSpline,
  FastLinear,
  Hermite,
  Lanczos3,
  Linear,
  Mitchell,
  Nearest,
  Triangle,
};

// Replaces the image by a resampled copy of exactly width x height pixels (alpha resampled
// premultiplied). False, with the image unchanged, when the size is invalid or memory runs out.
bool Resample(Image& image, int width, int height, ResampleFilter filter);

// Writes a resampled copy of `source` into `target` (its pixels and alpha; its parameters stay
// as they are), leaving the source alone: for previews that keep the original. False, with
// `target` unchanged, when the size is invalid or memory runs out.
bool ResampleTo(const Image& source, Image& target, int width, int height, ResampleFilter filter);

// Resamples a picture that arrives a few rows at a time, top to bottom, holding only the rows the
// vertical kernel spans instead of the whole picture: a decoder can hand its rows straight over
// and the full-size picture never exists. The result is exactly what Resample gives. Streamed are
// opaque colour pictures with the kernels that work on gamma-encoded values (Streams()).
class StreamResampler {
 public:
  static constexpr int kMaxBatch = 16;  // the most rows handed out at once

  StreamResampler();
  ~StreamResampler();
  StreamResampler(const StreamResampler&) = delete;
  StreamResampler& operator=(const StreamResampler&) = delete;

  static bool Streams(ResampleFilter filter);

  // Prepares to resample a sourceWidth x sourceHeight picture to width x height into `out`,
  // which it allocates (opaque). False when the sizes are invalid or memory runs out.
  bool Begin(int sourceWidth, int sourceHeight, int width, int height, ResampleFilter filter,
             Image& out);
  // Where the next `count` (at most kMaxBatch) source rows go, 3 bytes a pixel each.
  void NextRows(int count, std::uint8_t** rows);
  // The rows last handed out are filled: resamples every output row they complete.
  void RowsFilled(int count);
  // All source rows are in (or none more will come: the rest count as black): finishes `out`.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace bv
