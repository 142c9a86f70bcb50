/*
 * Two preview widgets for the design pages. TLayerPreview paints a cached gradient and one layer
 * at a point that PlaceBox computes from the position code, the offsets and the widget's size;
 * setLayer, setPlacement and resizes recompute that point. A left-button drag moves the layer
 * freely, and on release the point is turned back into offsets with offsetsFor and reported by
 * layerDragged, while arrow keys only emit nudged and leave the stored offsets alone.
 * TBorderPreview shows one image at the top centre, scaled down to fit and to the device pixel
 * ratio, and keeps the scaled copy until the needed pixel size changes.
 */
#include "ui/advanced/DesignPreview.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "imaging/Overlay.h"
#include "ui/advanced/PreviewLayers.h"

namespace bv {

namespace {

// The neutral area is a soft diagonal gradient around RGB(185, 185, 255).
QImage NeutralBackground(QSize size) {
  // expandedTo makes the image at least 1x1, so it is not null while the widget has zero size.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter p(&image);
  // The gradient runs from the top-left to the bottom-right corner of the area.
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0.0, QColor(212, 212, 255));
  g.setColorAt(0.5, QColor(185, 185, 255));
  g.setColorAt(1.0, QColor(158, 158, 236));
  p.fillRect(image.rect(), g);
  return image;
}

}  // namespace

TLayerPreview::TLayerPreview(QSize minimum, QWidget* parent) : QWidget(parent) {
  setMinimumSize(minimum);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFocusPolicy(Qt::StrongFocus);
  // With tracking off, move events arrive only while a button is held, which is all the drag
  // needs.
  setMouseTracking(false);
}

void TLayerPreview::setLayer(const Image& layer) {
  layer_ = ToQImage(layer);
  place();
}

void TLayerPreview::setPlacement(int position, int offsetX, int offsetY) {
  position_ = position;
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  place();
}

void TLayerPreview::setOpacity(int opacity) {
  // Out-of-range values are clamped: 300 becomes 255, which paintEvent turns into full opacity.
  opacity_ = std::clamp(opacity, 0, 255);
  update();
}

QPoint TLayerPreview::offsetsFor(QPoint pos) const {
  // With zero offsets PlaceBox gives where the position alone puts the layer; the difference to
  // pos is then the offsets, so an anchor of (100, 40) and pos (110, 35) give (10, -5).
  const BoxPosition anchor =
      PlaceBox(position_, width(), height(), layer_.width(), layer_.height(), 0, 0);
  return {pos.x() - anchor.x, pos.y() - anchor.y};
}

// Recomputes pos_ from the stored position and offsets; every change of layer, placement or size
// goes through here.
void TLayerPreview::place() {
  const BoxPosition at =
      PlaceBox(position_, width(), height(), layer_.width(), layer_.height(), offsetX_, offsetY_);
  pos_ = QPoint(at.x, at.y);
  update();
}

void TLayerPreview::resizeEvent(QResizeEvent*) {
  // Dropping the background makes paintEvent build it again at the new size.
  background_ = QImage();
  // During a drag pos_ follows the mouse; recomputing it from the stored offsets would move the
  // layer away from the cursor.
  if (!dragging_) place();
}

void TLayerPreview::paintEvent(QPaintEvent*) {
  if (background_.size() != size()) background_ = NeutralBackground(size());
  QPainter p(this);
  p.drawImage(0, 0, background_);
  if (!layer_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The opacity applies to the layer only and is reset before the focus frame is drawn.
    p.setOpacity(opacity_ / 255.0);
    p.drawImage(pos_, layer_);
    p.setOpacity(1.0);
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    // Shrinking by one pixel keeps the 1-pixel pen inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TLayerPreview::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Only a left press inside the layer's rectangle starts a drag; any other press goes to QWidget.
  if (event->button() != Qt::LeftButton || layer_.isNull() ||
      !QRect(pos_, layer_.size()).contains(at)) {
    QWidget::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  // grab_ keeps where the layer was taken, so it does not jump its corner to the cursor.
  grab_ = at - pos_;
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void TLayerPreview::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // No clamping: the layer can be dragged partly or wholly out of the area.
  pos_ = event->position().toPoint() - grab_;
  update();
}

void TLayerPreview::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  unsetCursor();
  // The drop point comes from the release position; offsetX_ and offsetY_ stay unchanged here, so
  // a later setPlacement or resize places the layer from the stored ones.
  pos_ = event->position().toPoint() - grab_;
  const QPoint offsets = offsetsFor(pos_);
  emit layerDragged(offsets.x(), offsets.y());
}

void TLayerPreview::keyPressEvent(QKeyEvent* event) {
  // Without a layer every key goes to QWidget, arrows included.
  if (layer_.isNull()) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up: emit nudged(0, -1); break;
    case Qt::Key_Down: emit nudged(0, 1); break;
    case Qt::Key_Left: emit nudged(-1, 0); break;
    case Qt::Key_Right: emit nudged(1, 0); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void TLayerPreview::enterEvent(QEnterEvent* event) {
  // An empty mayTakeFocus means pointing always takes the focus.
  if (!mayTakeFocus || mayTakeFocus()) setFocus(Qt::MouseFocusReason);
  QWidget::enterEvent(event);
}

void TLayerPreview::wheelEvent(QWheelEvent* event) {
  event->accept();  // the wheel does nothing over a preview
}

TBorderPreview::TBorderPreview(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TBorderPreview::setImage(const QImage& image) {
  image_ = image;
  shown_ = QImage();
  // updateGeometry is needed because sizeHint follows the image's size.
  updateGeometry();
  update();
}

QSize TBorderPreview::sizeHint() const {
  // 200x150 is the hint while there is no image.
  return image_.isNull() ? QSize(200, 150) : image_.size();
}

void TBorderPreview::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  // Wide frames make pictures of thousands of pixels: they are scaled down once per size, not
  // on every repaint.
  QSize fitted = image_.size();
  if (fitted.width() > width() || fitted.height() > height())
    fitted.scale(size(), Qt::KeepAspectRatio);
  const qreal ratio = devicePixelRatioF();
  // The target is the fitted size times the device ratio, bounded by the image so it is never
  // scaled up: a 2000x1000 image in an 800x600 area at ratio 1.5 fits to 800x400 and needs
  // 1200x600 pixels.
  const QSize pixels = (QSizeF(fitted) * ratio).toSize().boundedTo(image_.size());
  // The scaled copy is made only when the needed pixel size changes; at the image's own size the
  // image itself is used.
  if (shown_.size() != pixels)
    shown_ = pixels == image_.size()
                 ? image_
                 : image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Drawn into the logical fitted rectangle at the top, centred horizontally; the painter maps the
  // extra pixels on high-density screens.
  p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, 0), fitted), shown_);
}

}  // namespace bv
