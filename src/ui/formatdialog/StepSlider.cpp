/*
 * Provides a horizontal slider that steps once per wheel notch and takes focus when the mouse
 * enters it, plus a scale widget that paints text labels under the slider. The scale holds a
 * pointer to its slider and reads the slider's range and geometry at every paint. It asks
 * positionOf for the pixel centre of each labelled value, and positionOf uses the current style's
 * groove and handle rectangles, so each label lines up with where the handle really sits.
 */
#include "ui/formatdialog/StepSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>

namespace bv {

TStepSlider::TStepSlider(int minimum, int maximum, int step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), step_(step) {
  setRange(minimum, maximum);
  setSingleStep(step);
  setPageStep(step);
  // With a step of 1, ticks fall every tenth of the range, so 0..100 gives an interval of 10; any
  // larger step puts one tick at each step.
  setTickInterval(step == 1 ? (maximum - minimum) / 10 : step);
  setTickPosition(QSlider::TicksBelow);
  setFocusPolicy(Qt::StrongFocus);
}

int TStepSlider::positionOf(int value) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  // The handle's centre can only travel the groove width less one handle width. Clamping at zero
  // keeps a handle wider than its groove from giving a negative span.
  const int span = std::max(0, groove.width() - handle.width());
  // Adds half a handle to the groove's left edge, so with a groove at x 5 and a 10-pixel handle,
  // the minimum value maps to 10.
  return groove.x() + handle.width() / 2 +
         QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, opt.upsideDown);
}

void TStepSlider::enterEvent(QEnterEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QSlider::enterEvent(event);
}

void TStepSlider::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels send parts of a notch: a step is taken per whole notch.
  wheelRest_ += event->angleDelta().y();
  // Integer division keeps the sign. A delta of +130 gives one notch and a rest of 10, while -50
  // gives no notch and waits in the rest for more.
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  // A positive delta (wheel up) lowers the value by one step per notch.
  if (notches != 0) setValue(value() - notches * step_);
  event->accept();
}

TSliderScale::TSliderScale(TStepSlider* slider, const QStringList& labels, QWidget* parent)
    : QWidget(parent), slider_(slider), labels_(labels) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TSliderScale::sizeHint() const {
  int width = 0;
  // Leaves room for every label side by side with 4 pixels each, one text line high; the minimum
  // hint is the same, so labels are never squeezed.
  for (const QString& l : labels_) width += fontMetrics().horizontalAdvance(l) + 4;
  return {width, fontMetrics().height()};
}

QSize TSliderScale::minimumSizeHint() const {
  return sizeHint();
}

void TSliderScale::paintEvent(QPaintEvent*) {
  if (labels_.size() < 2) return;
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  const int range = slider_->maximum() - slider_->minimum();
  for (int i = 0; i < labels_.size(); ++i) {
    // Spreads the labels evenly over the range, so 11 labels over 0..100 put label i at 10*i. The
    // product is taken in 64 bits so a wide range times the index cannot overflow.
    const int value = slider_->minimum() + int(qint64(range) * i / (labels_.size() - 1));
    // The handle position is in slider coordinates; mapping both widgets to the window turns it
    // into this scale's own x.
    const int x = slider_->mapTo(window(), QPoint(slider_->positionOf(value), 0)).x() -
                  mapTo(window(), QPoint(0, 0)).x();
    const int w = fontMetrics().horizontalAdvance(labels_[i]);
    // The number is centred under its tick and a note in brackets follows it ("10(Lossless)");
    // the label is kept inside the scale at both ends.
    const int number = fontMetrics().horizontalAdvance(labels_[i].section(QLatin1Char('('), 0, 0));
    const int left = std::clamp(x - number / 2, 0, std::max(0, width() - w));
    p.drawText(QRect(left, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, labels_[i]);
  }
}

}  // namespace bv
