#pragma once

#include "imaging/Image.h"

namespace bv {

// One solid frame around the picture: on, width in pixels, colour.
struct FrameParams {
  bool on = false;
  int width = 0;
  Color color = clWhite;
};

// The border effects: an inner frame drawn inside the picture, up to three solid frames around
// it (frame 3 innermost, frame 1 outermost) and a soft drop shadow. Colours are 0x00BBGGRR.
struct BorderParams {
  bool innerFrame = false;
  int innerDistance = 20;  // outer edge of the line, pixels inside every edge
  int innerLineWidth = 1;  // line thickness in pixels
  Color innerLineColor = clWhite;
  Color innerFillColor = clBlack;  // tint of the margin band outside the line
  int innerFillOpacity = 30;       // percent of the tint over the band

  FrameParams frame1{true, 10, clWhite};
  FrameParams frame2{false, 1, clBlack};
  FrameParams frame3{false, 2, clWhite};

  bool shadow = true;
  int shadowRadius = 3;  // blur radius
  int shadowDepth = 3;   // horizontal offset; the vertical offset is its absolute value
  Color shadowBackground = clWhite;
  Color shadowColor = clBlack;
};

// Draws the inner frame (opaque lines, then the band tinted by the fill colour; in a picture with
// alpha the band's alpha is scaled, so what was transparent stays so), frames 3, 2 and 1 (each
// enlarging the canvas by twice its width, picture centred), the drop shadow (canvas enlarged by
// max(2|depth| + 5 radius, 1) each way, picture centred, shadow offset (depth, |depth|)), and
// flattens what is transparent onto the colour set last: the shadow background after a shadow,
// else the last frame's colour, else the fill colour when only the inner frame ran, else the
// image's own background colour. The image ends without an alpha plane when any of these ran and
// keeps its background colour. An empty or one-pixel image is left alone.
// Each of these sub-steps stands alone: one that fails (out of memory, a canvas beyond the size
// limits) leaves the image as it found it and the next one runs. Returns false when one failed.
bool ApplyBorderEffects(Image& image, const BorderParams& params);

}  // namespace bv
