#pragma once

#include <cstdint>

#include "imaging/Color.h"
#include "imaging/Image.h"

namespace bv {

// Where the image sits on a larger canvas along one axis: the added space before it (so the
// image is at the right or bottom), after it, or on both sides.
enum class CanvasAlign { SpaceBefore = 0, SpaceAfter = 1, Both = 2 };

struct CanvasParams {
  bool inPixels = true;
  // In pixels, or in thousandths of a percent of the image's size.
  int width = 0;
  int height = 0;
  // Off: the canvas becomes width x height (at least 3 x 3), the image centred on it. On: width
  // and height are the space to add, placed by the alignments.
  bool expand = false;
  CanvasAlign hAlign = CanvasAlign::Both;
  CanvasAlign vAlign = CanvasAlign::Both;
  // A portrait image takes the two values, and the two alignments, exchanged.
  bool switchForPortrait = false;
  Color background = clWhite;
};

// The new canvas size and where the image's top-left corner lands on it (negative when the
// canvas cuts the image).
struct CanvasLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t imageX = 0;
  std::int64_t imageY = 0;
};

CanvasLayout ComputeCanvasLayout(int imageWidth, int imageHeight, const CanvasParams& params);

// Changes the canvas size; new areas take the background colour (opaque when the image has an
// alpha plane). False, with the image unchanged, when the new size is invalid or memory runs out.
bool CanvasResize(Image& image, const CanvasParams& params);

// Puts the image on a width x height canvas of the background colour with its top-left corner
// at (imageX, imageY); what falls outside is cut off. Same failure rule as CanvasResize.
bool PlaceOnCanvas(Image& image, std::int64_t width, std::int64_t height, std::int64_t imageX,
                   std::int64_t imageY, Color background);

// The offset that centres a span of `inner` pixels on `outer` pixels (negative when it cuts).
inline std::int64_t CentredOffset(std::int64_t outer, std::int64_t inner) {
  return (outer - inner) / 2;
}

}  // namespace bv
