/*
 * Holds pure functions for the main window's geometry. They decide where the window opens from the
 * stored settings and the current screens, move a grown window back onto the screen, and write the
 * window's geometry back into the settings at close. RestoreWindowBounds reads exactly the fields
 * that StoreWindowBounds writes.
 */
#include "ui/mainwindow/WindowBounds.h"

#include <algorithm>

#include "engine/RunStatistics.h"

namespace bv {

QSize DefaultWindowSize(const QSize& primaryScreen) {
  // The comparisons are strict: a 1920x1080 screen gives 1024x560, while a 1024x768 screen gives
  // 797x540.
  return {primaryScreen.width() > 1024 ? 1024 : 797, primaryScreen.height() > 768 ? 560 : 540};
}

OpeningBounds RestoreWindowBounds(const TProgramSettings& s, const QRect& desktop,
                                  const QRect& primaryScreen) {
  OpeningBounds b;
  if (desktop.width() == s.lastScreenWidth && desktop.height() == s.lastScreenHeight &&
      s.lastWidth > 100 && s.lastWidth <= desktop.width() && s.lastHeight > 100 &&
      s.lastHeight <= desktop.height()) {
    // Clamps the position so at least 100 pixels stay on the desktop: on a desktop 0..1920 wide, a
    // stored x of 1900 becomes 1820.
    const int left =
        std::min(std::max(desktop.left(), s.lastX), desktop.left() + desktop.width() - 100);
    const int top =
        std::min(std::max(desktop.top(), s.lastY), desktop.top() + desktop.height() - 100);
    b.rect = QRect(left, top, s.lastWidth, s.lastHeight);
  } else {
    const QSize size = DefaultWindowSize(primaryScreen.size());
    // Centres with half-even rounding: on a 1025-pixel-wide screen the window is 1024 wide, the
    // gap is 0.5, and it rounds to 0.
    const auto left = RoundHalfEven((primaryScreen.width() - size.width()) / 2.0);
    const auto top = RoundHalfEven((primaryScreen.height() - size.height()) / 2.0);
    b.rect = QRect(primaryScreen.left() + int(left), primaryScreen.top() + int(top), size.width(),
                   size.height());
    b.centred = true;
  }
  // Decided separately from the branch, so stored bounds and the centred default can both open
  // maximized.
  b.maximize = primaryScreen.width() < 1024 || s.WinMaximized;
  return b;
}

QRect KeepOnScreen(const QRect& frame, const QRect& available) {
  QRect r = frame;
  // Right and bottom are fixed first and left and top last, so a frame larger than the available
  // area ends with its top-left corner on the area's top-left.
  if (r.right() > available.right()) r.moveRight(available.right());
  if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
  if (r.left() < available.left()) r.moveLeft(available.left());
  if (r.top() < available.top()) r.moveTop(available.top());
  return r;
}

void StoreWindowBounds(TProgramSettings& s, const QRect& desktop, const QRect& normalBounds,
                       bool maximized) {
  s.lastScreenWidth = desktop.width();
  s.lastScreenHeight = desktop.height();
  // When maximized with empty normal bounds, the previously stored position and size are kept; the
  // desktop size and the maximized flag are written every time.
  if (!maximized || (normalBounds.width() >= 1 && normalBounds.height() >= 1)) {
    s.lastX = normalBounds.x();
    s.lastY = normalBounds.y();
    s.lastWidth = normalBounds.width();
    s.lastHeight = normalBounds.height();
  }
  s.WinMaximized = maximized;
}

}  // namespace bv
