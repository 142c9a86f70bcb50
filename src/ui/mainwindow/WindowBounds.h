#pragma once

#include <QRect>

#include "options/ProgramSettings.h"

namespace bv {

// Where the main window opens.
struct OpeningBounds {
  QRect rect;             // the window's position and size
  bool centred = false;   // the default size, centred on the primary screen
  bool maximize = false;  // opened maximized (un-maximizing gives `rect`)
};

// The main window's default size: 1024 x 560 on a screen wider than 1024 and taller than 768,
// narrower or lower screens get 797 and 540.
QSize DefaultWindowSize(const QSize& primaryScreen);

// The stored bounds are used when the desktop (all screens) still has the size they were saved
// with and they are larger than 100 pixels and no larger than the desktop; the window is then
// kept at least 100 pixels on the desktop. Otherwise the default size is centred on the primary
// screen. A primary screen narrower than 1024 pixels, or a window closed maximized, opens
// maximized.
OpeningBounds RestoreWindowBounds(const TProgramSettings& s, const QRect& desktop,
                                  const QRect& primaryScreen);

// Where a window that grew to fit its contents goes so that it stays on the screen's available
// area: moved left and up as far as needed, its top-left corner never off that area.
QRect KeepOnScreen(const QRect& frame, const QRect& available);

// What the close sequence stores: the desktop size, the normal bounds (the pre-maximize ones
// when maximized, unless they are empty) and whether the window was maximized.
void StoreWindowBounds(TProgramSettings& s, const QRect& desktop, const QRect& normalBounds,
                       bool maximized);

}  // namespace bv
