#pragma once

#include <QToolButton>

#include "imaging/Color.h"

namespace bv {

// A button showing a colour; clicking it opens the colour chooser at that colour, and the swatch
// takes the colour chosen with OK.
class TColorSwatch : public QToolButton {
  Q_OBJECT

 public:
  explicit TColorSwatch(QWidget* parent = nullptr);

  Color color() const { return color_; }
  void setColor(Color color);

 signals:
  void colorChanged(Color color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;

 private:
  void choose();

  Color color_ = clWhite;
};

}  // namespace bv
