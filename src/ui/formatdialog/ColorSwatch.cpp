/*
 * Shows a colour as a filled rectangle on a tool button face and lets a click pick a new one with
 * QColorDialog. setColor is the one path that stores a colour: it updates the upper-case hex
 * tooltip, repaints and emits colorChanged, and it does nothing when the colour is unchanged.
 */
#include "ui/formatdialog/ColorSwatch.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace bv {

TColorSwatch::TColorSwatch(QWidget* parent) : QToolButton(parent) {
  setCursor(Qt::PointingHandCursor);
  connect(this, &QToolButton::clicked, this, &TColorSwatch::choose);
}

void TColorSwatch::setColor(Color color) {
  if (color_ == color) return;
  color_ = color;
  const QColor c(ColorRed(color), ColorGreen(color), ColorBlue(color));
  setToolTip(c.name(QColor::HexRgb).toUpper());
  update();
  emit colorChanged(color);
}

QSize TColorSwatch::sizeHint() const {
  const int h = fontMetrics().height() + 8;
  return {h * 2, h};
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  // Text and icon are cleared so only the button bevel is drawn under the colour.
  opt.text.clear();
  opt.icon = QIcon();
  p.drawComplexControl(QStyle::CC_ToolButton, opt);
  // The right and bottom are inset one more than the left and top because a one-pixel drawRect
  // outline extends one pixel past the rectangle.
  const QRect r = rect().adjusted(4, 4, -5, -5);
  p.fillRect(r, QColor(ColorRed(color_), ColorGreen(color_), ColorBlue(color_)));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(r);
}

void TColorSwatch::choose() {
  const QColor start(ColorRed(color_), ColorGreen(color_), ColorBlue(color_));
  // The chooser returns an invalid colour on Cancel, and that keeps the current colour.
  const QColor chosen = QColorDialog::getColor(start, window(), QStringLiteral("Color"));
  if (chosen.isValid())
    setColor(RgbToColor(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()),
                        std::uint8_t(chosen.blue())));
}

}  // namespace bv
