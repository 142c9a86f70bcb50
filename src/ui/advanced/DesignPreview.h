#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "imaging/Image.h"

namespace bv {

// A design preview of the text or the watermark: a neutral gradient area of at least the given
// size (it grows with the dialog) with one layer on it, placed by one of the seven positions and
// the X/Y offsets with the area's size as the image size. The user drags the layer with the
// mouse or nudges it with the arrow keys; the preview then reports the offsets that put it there.
class TLayerPreview : public QWidget {
  Q_OBJECT

 public:
  TLayerPreview(QSize minimum, QWidget* parent = nullptr);

  // A layer image; an empty one removes the layer.
  void setLayer(const Image& layer);
  bool hasLayer() const { return !layer_.isNull(); }
  void setPlacement(int position, int offsetX, int offsetY);
  // 0 (invisible) .. 255 (opaque); changes nothing but the layer's strength.
  void setOpacity(int opacity);

  // Where the layer's top-left corner is, in the area's pixels.
  QPoint layerPos() const { return pos_; }
  QSize layerSize() const { return layer_.size(); }
  // The offsets that put the layer's top-left corner at `pos` with the current position.
  QPoint offsetsFor(QPoint pos) const;

  // Asked before pointing at the preview takes the keyboard focus (not while the page's position
  // list is dropped down).
  std::function<bool()> mayTakeFocus;

 signals:
  // The layer was dropped after a drag; the offsets put it where it lies.
  void layerDragged(int offsetX, int offsetY);
  // An arrow key asks to move the layer by one pixel.
  void nudged(int dx, int dy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void place();

  QImage layer_;
  int position_ = 6;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int opacity_ = 255;
  QPoint pos_;
  bool dragging_ = false;
  QPoint grab_;  // where the mouse holds the layer, relative to its corner
  QImage background_;
};

// The border preview: the sample picture with the border effects, centred horizontally at the top
// of the area, shown at its own size or smaller when the area cannot hold it.
class TBorderPreview : public QWidget {
  Q_OBJECT

 public:
  explicit TBorderPreview(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QImage shown_;  // image_ fitted to the area, made again when the area's size changes
};

}  // namespace bv
