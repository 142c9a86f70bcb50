#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <memory>
#include <vector>

class QLabel;

namespace bv {

// A picture ready to be shown at any zoom: the full-size image and copies halved again and again
// (2 x 2 pixel means), so that drawing at a small zoom samples at most twice the pixels it shows
// and never scales the whole image. Made once per image, on a worker thread when it is large.
class ZoomPicture {
 public:
  ZoomPicture() = default;
  // Takes an RGB32, ARGB32 or ARGB32_Premultiplied image; other formats are converted.
  explicit ZoomPicture(QImage image);

  bool isNull() const { return levels_.empty(); }
  QSize size() const { return isNull() ? QSize() : levels_.front().size(); }
  const QImage& full() const;
  // The copy to draw from at `scale` (shown pixels per image pixel): the smallest one that still
  // has at least `scale` of the full size's pixels, and the scale of that copy per axis.
  const QImage& levelFor(double scale, double& levelScaleX, double& levelScaleY) const;

 private:
  std::vector<QImage> levels_;
};

// The image view of both previews: zoom in percent about the view's centre, fit, scroll bars,
// drag to pan with any mouse button, the mouse wheel and the keys along the zoom ladder, and a
// "Processing ..." notice over the view while its owner works on the next image.
//
// Keys: "A" 100 %; "1" .. "9" 100 % .. 900 %; "B", Space, "0" fit (never above 100 %); "+", "="
// and "-" the next step in or out; arrows scroll 100 pixels; Home and End go to the top-left and
// the bottom-right corner; Page Up and Page Down scroll vertically by pageScroll() pixels, or are
// left to the window when that is 0.
class ZoomImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ZoomImageView(QWidget* parent = nullptr);
  ~ZoomImageView() override;

  // Shows a picture at the current zoom. `keepView` keeps the scroll offsets (a picture of the
  // same size replacing another, as the adjusted image replaces the original); otherwise the
  // view shows the picture's middle.
  void setPicture(std::shared_ptr<const ZoomPicture> picture, bool keepView = false);
  void setImage(const QImage& image, bool keepView = false);
  void clear();
  bool hasImage() const { return picture_ != nullptr && !picture_->isNull(); }
  QSize imageSize() const;
  const std::shared_ptr<const ZoomPicture>& picture() const { return picture_; }

  double zoom() const { return zoom_; }
  // Sets the zoom (percent, clamped to the ladder's ends) keeping the point at the view's centre.
  void setZoom(double percent);
  // FitZoom of the image in the view's client area (without scroll bars), at most 100.
  double fitZoom() const;
  // The zoom at which the whole image just fits, above 100 for a small image.
  double wholeImageZoom() const;

  QPoint scrollOffset() const;
  void setScrollOffset(const QPoint& offset);
  void scrollBy(int dx, int dy);

  // What the user's zoom commands do, also used by the windows' buttons. Each reports
  // userZoomed() after the change.
  void zoomTo100();
  void zoomToPercent(double percent);
  void zoomToFit();
  void zoomIn();
  void zoomOut();

  void setBackground(const QColor& color);
  // Pixels that Page Up and Page Down scroll vertically; 0 leaves the keys to the window.
  void setPageScroll(int pixels) { pageScroll_ = pixels; }
  int pageScroll() const { return pageScroll_; }

  // Shows or hides "Processing ..." centred on the view, with the busy cursor.
  void setProcessing(bool on);
  bool isProcessing() const { return processing_; }
  bool isDragging() const { return dragging_; }
  // The cursor the view shows while no button is held: the open hand when the image is larger
  // than the view, the arrow otherwise.
  QCursor restingCursor() const;

 signals:
  // The zoom or the scroll position changed.
  void viewChanged();
  // The user chose a zoom: `fit` for the fit command, otherwise the zoom is a chosen percentage.
  void userZoomed(bool fit);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QSize shownSize() const;
  QPoint imageOrigin() const;
  void updateScrollBars();
  void updateCursor();
  void placeNotice();
  void applyUserZoom(double percent, bool fit);

  std::shared_ptr<const ZoomPicture> picture_;
  double zoom_ = 100;
  QColor background_{0xC8, 0xC8, 0xC8};
  int pageScroll_ = 0;
  bool processing_ = false;
  bool dragging_ = false;
  QPoint dragFrom_;
  int wheelRest_ = 0;
  QLabel* notice_ = nullptr;
  QCursor openHand_;
  QCursor closedHand_;
};

}  // namespace bv
