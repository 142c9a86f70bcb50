/*
 * Shows a picture in a scroll area at a zoom percent, drawing from halved copies of it.
 * ZoomPicture converts the image to a 32-bit format and halves it until a side would drop below
 * 64, and levelFor picks the smallest copy still at or above the painted scale. ZoomImageView
 * keeps zoom_ as a percent where 100 means one image pixel per device pixel. From it come the
 * shown logical size, the scroll ranges and the image origin, and paintEvent draws only the
 * exposed part. User zoom from keys and the wheel goes through applyUserZoom, which emits
 * userZoomed. setZoom keeps the image point at the view centre in place and, like picture changes
 * and scrolling, emits viewChanged.
 */
#include "ui/common/ZoomImageView.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/common/ZoomLadder.h"

namespace bv {

namespace {

// Copies are halved until a side would drop below this; the smallest zoom of the ladder shows a
// camera picture only a little larger than that.
constexpr int kSmallestLevelSide = 64;
// Qt reports one standard wheel notch as an angle delta of 120.
constexpr int kWheelStep = 120;  // one notch of a mouse wheel
constexpr int kArrowScroll = 100;

// The 2 x 2 mean of every channel of four 32-bit pixels, two channels per 16-bit lane.
inline std::uint32_t Mean4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // Masking puts two 8-bit channels in separate 16-bit lanes. Four values of at most 255 sum to at
  // most 1020, and adding 2 to round gives 1022, so no lane carries into the next. Example: 10,
  // 11, 11, 11 give (43 + 2) >> 2 = 11.
  constexpr std::uint32_t kLanes = 0x00FF00FF;
  const std::uint32_t rb =
      ((a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002) >> 2;
  const std::uint32_t ag = (((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) +
                            ((d >> 8) & kLanes) + 0x00020002) >>
                           2;
  // The shift by 2 moves the upper lane's lowest bits into the top of the lower lane, and masking
  // again drops them.
  return (rb & kLanes) | ((ag & kLanes) << 8);
}

// Half the size (rounded up), the last row and column of an odd side counted twice.
QImage Halve(const QImage& src) {
  const int w = src.width(), h = src.height();
  // Example: 5 x 3 gives 3 x 2; the third output column averages source columns 4 and 4, and the
  // second output row averages source rows 2 and 2.
  const int hw = (w + 1) / 2, hh = (h + 1) / 2;
  QImage dst(hw, hh, src.format());
  if (dst.isNull()) return dst;
  for (int y = 0; y < hh; ++y) {
    // Reading pixels as 32-bit words relies on the constructor's conversion to RGB32 or
    // premultiplied ARGB32.
    const auto* r0 = reinterpret_cast<const std::uint32_t*>(src.constScanLine(2 * y));
    const auto* r1 =
        reinterpret_cast<const std::uint32_t*>(src.constScanLine(std::min(2 * y + 1, h - 1)));
    auto* out = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
    for (int x = 0; x < hw; ++x) {
      const int x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1);
      out[x] = Mean4(r0[x0], r0[x1], r1[x0], r1[x1]);
    }
  }
  return dst;
}

// Falls back to the standard Qt cursor shape when the SVG resource gives no pixmap; the pixmap is
// rendered at the primary screen's device pixel ratio.
QCursor DrawnCursor(const char* name, int hotX, int hotY, Qt::CursorShape fallback) {
  const QIcon icon(QStringLiteral(":/cursors/%1.svg").arg(QLatin1String(name)));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap pixmap =
      icon.pixmap(QSize(32, 32), screen != nullptr ? screen->devicePixelRatio() : 1.0);
  if (pixmap.isNull()) return QCursor(fallback);
  return QCursor(pixmap, hotX, hotY);
}

// Zoom values come from division and ladder steps, so they are compared with a tolerance instead
// of ==.
bool SameZoom(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

}  // namespace

ZoomPicture::ZoomPicture(QImage image) {
  if (image.isNull()) return;
  // Premultiplied alpha lets Halve average colour and alpha channels independently without
  // darkening edges.
  const QImage::Format format =
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (image.format() != format) image.convertTo(format);
  // A failed conversion leaves the picture with no levels.
  if (image.isNull()) return;
  levels_.push_back(std::move(image));
  // Example: 4000 x 3000 halves to 2000 x 1500, 1000 x 750, 500 x 375, 250 x 188 and 125 x 94,
  // then stops because 125 / 2 = 62 < 64: six levels in all.
  while (levels_.back().width() / 2 >= kSmallestLevelSide &&
         levels_.back().height() / 2 >= kSmallestLevelSide) {
    QImage half = Halve(levels_.back());
    if (half.isNull()) break;
    levels_.push_back(std::move(half));
  }
}

const QImage& ZoomPicture::full() const {
  // A function-local static, so a null picture can still return a reference.
  static const QImage kNone;
  return isNull() ? kNone : levels_.front();
}

// Steps down while the next copy's scale is still at least the requested one. Example: with the
// levels above, a scale of 0.3 accepts 0.5 but stops at 0.25, returning 2000 x 1500 with 0.5 and
// 0.5. Separate x and y scales allow for odd sides rounded up.
const QImage& ZoomPicture::levelFor(double scale, double& levelScaleX, double& levelScaleY) const {
  std::size_t i = 0;
  const QSize fullSize = size();
  while (i + 1 < levels_.size()) {
    const QImage& next = levels_[i + 1];
    const double s = std::min(double(next.width()) / fullSize.width(),
                              double(next.height()) / fullSize.height());
    if (s < scale) break;
    ++i;
  }
  levelScaleX = double(levels_[i].width()) / fullSize.width();
  levelScaleY = double(levels_[i].height()) / fullSize.height();
  return levels_[i];
}

ZoomImageView::ZoomImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Opaque painting works because paintEvent fills the whole exposed rectangle with the background
  // first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  openHand_ = DrawnCursor("open-hand", 14, 14, Qt::OpenHandCursor);
  closedHand_ = DrawnCursor("close-hand", 15, 16, Qt::ClosedHandCursor);

  notice_ = new QLabel(QStringLiteral("Processing ..."), viewport());
  notice_->setObjectName(QStringLiteral("ProcessingNotice"));
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setMargin(12);
  notice_->setAutoFillBackground(true);
  notice_->setFrameShape(QFrame::StyledPanel);
  notice_->hide();
  updateCursor();
}

ZoomImageView::~ZoomImageView() = default;

void ZoomImageView::setPicture(std::shared_ptr<const ZoomPicture> picture, bool keepView) {
  // The offset is read before updateScrollBars changes the ranges, which could clamp it.
  const QPoint offset = scrollOffset();
  picture_ = picture != nullptr && !picture->isNull() ? std::move(picture) : nullptr;
  updateScrollBars();
  // A new picture larger than the view shows its middle.
  setScrollOffset(
      keepView ? offset
               : QPoint(horizontalScrollBar()->maximum() / 2, verticalScrollBar()->maximum() / 2));
  viewport()->update();
  updateCursor();
  emit viewChanged();
}

void ZoomImageView::setImage(const QImage& image, bool keepView) {
  setPicture(std::make_shared<const ZoomPicture>(image), keepView);
}

void ZoomImageView::clear() {
  setPicture(nullptr);
}

QSize ZoomImageView::imageSize() const {
  return hasImage() ? picture_->size() : QSize();
}

double ZoomImageView::fitZoom() const {
  // Sizes are in device pixels because zoom relates image pixels to device pixels;
  // maximumViewportSize is the viewport size without scroll bars.
  const QSize client = maximumViewportSize() * devicePixelRatioF();
  const QSize image = imageSize();
  return FitZoom(image.width(), image.height(), client.width(), client.height());
}

double ZoomImageView::wholeImageZoom() const {
  const QSize client = maximumViewportSize() * devicePixelRatioF();
  const QSize image = imageSize();
  return WholeImageZoom(image.width(), image.height(), client.width(), client.height());
}

// Zoom is given in image pixels per screen pixel; layout works in the widget's logical pixels.
QSize ZoomImageView::shownSize() const {
  if (!hasImage()) return {};
  // Example: zoom 50 at dpr 2 on 4000 x 3000 gives a scale of 0.25 and a logical 1000 x 750, which
  // is 2000 x 1500 device pixels.
  const double scale = zoom_ / 100.0 / devicePixelRatioF();
  const QSize image = picture_->size();
  return {std::max(1, int(std::lround(image.width() * scale))),
          std::max(1, int(std::lround(image.height() * scale)))};
}

// Where the image's top-left corner is in the viewport: centred while it is smaller than the
// view, else placed by the scroll bars.
QPoint ZoomImageView::imageOrigin() const {
  const QSize shown = shownSize();
  const QSize vp = viewport()->size();
  const int x = shown.width() < vp.width() ? (vp.width() - shown.width()) / 2
                                           : -horizontalScrollBar()->value();
  const int y = shown.height() < vp.height() ? (vp.height() - shown.height()) / 2
                                             : -verticalScrollBar()->value();
  return {x, y};
}

void ZoomImageView::updateScrollBars() {
  const QSize shown = shownSize();
  const QSize vp = viewport()->size();
  // Example: a shown width of 1000 in a view 800 wide scrolls over 0 to 200; a smaller picture
  // gets 0 to 0.
  horizontalScrollBar()->setRange(0, std::max(0, shown.width() - vp.width()));
  horizontalScrollBar()->setPageStep(vp.width());
  verticalScrollBar()->setRange(0, std::max(0, shown.height() - vp.height()));
  verticalScrollBar()->setPageStep(vp.height());
}

void ZoomImageView::setZoom(double percent) {
  // Zoom is clamped to the first and last ladder entries, so any caller's value stays in the
  // ladder's span.
  percent = std::clamp(percent, kZoomLadder.front(), kZoomLadder.back());
  // The image point at the centre of the view stays there.
  QPointF centre(0.5, 0.5);
  if (hasImage()) {
    const QSize shown = shownSize();
    // The view centre as a fraction of the old shown size, measured before zoom_ changes.
    const QPointF mid = QPointF(viewport()->width(), viewport()->height()) / 2.0 - imageOrigin();
    centre = {mid.x() / shown.width(), mid.y() / shown.height()};
  }
  zoom_ = percent;
  updateScrollBars();
  if (hasImage()) {
    const QSize shown = shownSize();
    const QSize vp = viewport()->size();
    // That fraction times the new shown size, less half the view, is the new offset; the scroll
    // bars clamp it to their ranges.
    setScrollOffset(QPoint(int(std::lround(centre.x() * shown.width() - vp.width() / 2.0)),
                           int(std::lround(centre.y() * shown.height() - vp.height() / 2.0))));
  }
  viewport()->update();
  updateCursor();
  emit viewChanged();
}

QPoint ZoomImageView::scrollOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ZoomImageView::setScrollOffset(const QPoint& offset) {
  horizontalScrollBar()->setValue(offset.x());
  verticalScrollBar()->setValue(offset.y());
}

void ZoomImageView::scrollBy(int dx, int dy) {
  setScrollOffset(scrollOffset() + QPoint(dx, dy));
}

void ZoomImageView::applyUserZoom(double percent, bool fit) {
  // userZoomed is emitted even when the zoom is unchanged, so listeners still learn whether the
  // user chose fit or a fixed zoom.
  if (!SameZoom(percent, zoom_)) setZoom(percent);
  emit userZoomed(fit);
}

void ZoomImageView::zoomTo100() {
  applyUserZoom(100, false);
}
void ZoomImageView::zoomToPercent(double percent) {
  applyUserZoom(percent, false);
}
void ZoomImageView::zoomToFit() {
  // Fit never enlarges past 100 %.
  applyUserZoom(std::min(fitZoom(), 100.0), true);
}
void ZoomImageView::zoomIn() {
  applyUserZoom(NextZoomIn(fitZoom(), zoom_), false);
}
void ZoomImageView::zoomOut() {
  applyUserZoom(NextZoomOut(fitZoom(), zoom_), false);
}

void ZoomImageView::setBackground(const QColor& color) {
  background_ = color;
  viewport()->update();
}

void ZoomImageView::setProcessing(bool on) {
  processing_ = on;
  // The notice is placed and raised only when turned on, so it sits centred above the painted
  // image.
  notice_->setVisible(on);
  if (on) {
    notice_->adjustSize();
    placeNotice();
    notice_->raise();
  }
  updateCursor();
}

QCursor ZoomImageView::restingCursor() const {
  // The open hand shows only when the zoom exceeds the whole-image zoom by more than 2 percentage
  // points; otherwise the arrow shows.
  if (hasImage() && zoom_ > wholeImageZoom() + 2) return openHand_;
  return QCursor(Qt::ArrowCursor);
}

void ZoomImageView::updateCursor() {
  // Busy outranks dragging, and dragging outranks the resting cursor.
  if (processing_) {
    viewport()->setCursor(Qt::BusyCursor);
  } else if (dragging_) {
    viewport()->setCursor(closedHand_);
  } else {
    viewport()->setCursor(restingCursor());
  }
}

void ZoomImageView::placeNotice() {
  const QSize size = notice_->sizeHint();
  notice_->setGeometry(QRect(
      QPoint((viewport()->width() - size.width()) / 2, (viewport()->height() - size.height()) / 2),
      size));
}

void ZoomImageView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), background_);
  if (!hasImage()) return;
  const QSize shown = shownSize();
  const QPoint origin = imageOrigin();
  // Only the part of the image inside the exposed rectangle is drawn; with none, the background
  // fill is all.
  const QRect target = QRect(origin, shown) & event->rect();
  if (target.isEmpty()) return;
  // Only the visible part is drawn, from the copy nearest above the shown size.
  const QSize full = picture_->size();
  const double kx = double(shown.width()) / full.width();
  const double ky = double(shown.height()) / full.height();
  double lx = 1, ly = 1;
  // The level is chosen at the device scale. Example: a shown scale of 0.25 at dpr 2 asks for 0.5
  // and gets the half-size copy.
  const QImage& level = picture_->levelFor(std::min(kx, ky) * devicePixelRatioF(), lx, ly);
  // Viewport offsets divided by kx become full-image pixels, then times lx become level pixels.
  const QRectF source((target.x() - origin.x()) / kx * lx, (target.y() - origin.y()) / ky * ly,
                      target.width() / kx * lx, target.height() / ky * ly);
  // At 100 % each image pixel is one screen pixel: copied as it is, also where the logical
  // origin falls between screen pixels (fractional scaling).
  p.setRenderHint(QPainter::SmoothPixmapTransform, !SameZoom(zoom_, 100));
  p.drawImage(QRectF(target), level, source);
}

void ZoomImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new viewport size changes both the scroll ranges and the notice's centred position.
  updateScrollBars();
  placeNotice();
  updateCursor();
}

// The deltas are unused: paintEvent reads the scroll bar values through imageOrigin.
void ZoomImageView::scrollContentsBy(int, int) {
  viewport()->update();
  emit viewChanged();
}

void ZoomImageView::mousePressEvent(QMouseEvent* event) {
  // Any mouse button starts a drag.
  dragging_ = true;
  dragFrom_ = event->position().toPoint();
  updateCursor();
  event->accept();
}

void ZoomImageView::mouseMoveEvent(QMouseEvent* event) {
  // The wheel acts on what is under the mouse.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (!dragging_) return;
  const QPoint at = event->position().toPoint();
  // Dragging right lowers the offset, so the picture follows the mouse.
  scrollBy(dragFrom_.x() - at.x(), dragFrom_.y() - at.y());
  dragFrom_ = at;
}

void ZoomImageView::mouseReleaseEvent(QMouseEvent* event) {
  // buttons() lists the buttons still held after this release, so the drag ends only when all are
  // up.
  if (event->buttons() == Qt::NoButton) {
    dragging_ = false;
    updateCursor();
  }
}

void ZoomImageView::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels and touch pads add up to one notch per ladder step.
  wheelRest_ += event->angleDelta().y();
  while (wheelRest_ >= kWheelStep) {
    wheelRest_ -= kWheelStep;
    zoomIn();
  }
  while (wheelRest_ <= -kWheelStep) {
    wheelRest_ += kWheelStep;
    zoomOut();
  }
  event->accept();
}

void ZoomImageView::keyPressEvent(QKeyEvent* event) {
  // Keys with Control, Alt or Meta go to the base class untouched.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    // Digit keys 1 to 9 zoom to 100 % to 900 %.
    zoomToPercent(100.0 * (key - Qt::Key_0));
    return;
  }
  switch (key) {
    case Qt::Key_A: zoomTo100(); return;
    case Qt::Key_B:
    case Qt::Key_Space:
    case Qt::Key_0: zoomToFit(); return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); return;
    case Qt::Key_Minus: zoomOut(); return;
    case Qt::Key_Left: scrollBy(-kArrowScroll, 0); return;
    case Qt::Key_Right: scrollBy(kArrowScroll, 0); return;
    case Qt::Key_Up: scrollBy(0, -kArrowScroll); return;
    case Qt::Key_Down: scrollBy(0, kArrowScroll); return;
    case Qt::Key_Home: setScrollOffset({0, 0}); return;
    case Qt::Key_End:
      setScrollOffset({horizontalScrollBar()->maximum(), verticalScrollBar()->maximum()});
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // A pageScroll_ of 0 or less leaves PageUp and PageDown unhandled.
      if (pageScroll_ > 0) {
        scrollBy(0, key == Qt::Key_PageUp ? -pageScroll_ : pageScroll_);
        return;
      }
      break;
    default: break;
  }
  // Ignored keys propagate to the parent widget.
  event->ignore();
}

}  // namespace bv
