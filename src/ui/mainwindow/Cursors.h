#pragma once

#include <QCursor>

namespace bv {

// The program's own cursors, by the numbers the image views look them up under.
enum CursorNumber {
  crMyOpenHand = 1225,   // over an image larger than its view that can be dragged
  crMyManifier = 1226,   // magnifier
  crMyManifier2 = 1227,  // the same magnifier under a second number
  crMyZoom = 1228,       // zoom
  crMyCross = 1780,      // cross
  crMyCloseHand = 1782,  // dragging
};

// Fills the cursor table; drawn from our own pictures at the screen's scale.
void RegisterCursors();
// The registered cursor of a number (the arrow for an unknown number).
QCursor AppCursor(int number);

}  // namespace bv
