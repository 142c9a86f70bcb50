/*
 * Shows a colour as a filled rectangle on a tool button and lets a click replace it. A click runs
 * the process-wide chooser, or the Qt colour dialog when none is set. A picked colour goes through
 * setColor(), which updates the tooltip, repaints and emits colorChanged only on a real change.
 * colorChosen is then emitted for every pick.
 */
#include "ui/common/ColorSwatch.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace bv {

namespace {

QColor ToQColor(Color c) {
  return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// One chooser is shared by every swatch; it stays empty until SetChooser() is called.
TColorSwatch::Chooser& CurrentChooser() {
  static TColorSwatch::Chooser chooser;
  return chooser;
}

std::optional<Color> ChooseWithDialog(QWidget* parent, Color start) {
  // Qt's colour dialog always shows its full form and takes any colour.
  const QColor chosen = QColorDialog::getColor(ToQColor(start), parent, QStringLiteral("Color"));
  // Cancelling the dialog gives an invalid colour, so nothing is chosen.
  if (!chosen.isValid()) return std::nullopt;
  return RgbToColor(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()),
                    std::uint8_t(chosen.blue()));
}

}  // namespace

TColorSwatch::TColorSwatch(QWidget* parent) : QToolButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setToolTip(ToQColor(color_).name(QColor::HexRgb).toUpper());
  connect(this, &QToolButton::clicked, this, &TColorSwatch::choose);
}

void TColorSwatch::SetChooser(Chooser chooser) {
  CurrentChooser() = std::move(chooser);
}

void TColorSwatch::setColor(Color color) {
  if (color_ == color) return;
  color_ = color;
  setToolTip(ToQColor(color).name(QColor::HexRgb).toUpper());
  update();
  emit colorChanged(color);
}

QSize TColorSwatch::sizeHint() const {
  // A 16-pixel font line gives a 48 x 24 swatch.
  const int h = fontMetrics().height() + 8;
  return {h * 2, h};
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  // The button frame is drawn without text or icon, and the colour is painted over it.
  opt.text.clear();
  opt.icon = QIcon();
  p.drawComplexControl(QStyle::CC_ToolButton, opt);
  // The 1-pixel outline of drawRect extends one pixel past the right and bottom edges, so those
  // edges are inset one pixel more.
  const QRect r = rect().adjusted(4, 4, -5, -5);
  p.fillRect(r, ToQColor(color_));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(r);
}

void TColorSwatch::choose() {
  const Chooser& chooser = CurrentChooser();
  const std::optional<Color> chosen =
      chooser ? chooser(window(), color_) : ChooseWithDialog(window(), color_);
  if (!chosen) return;
  setColor(*chosen);
  emit colorChosen(*chosen);
}

}  // namespace bv
