#pragma once

#include <QToolButton>
#include <functional>
#include <optional>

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

  // The chooser that clicks open: the colour picked with OK, or none. The colour dialog unless a
  // test puts its own in place (nullptr: the dialog again).
  using Chooser = std::function<std::optional<Color>(QWidget* parent, Color start)>;
  static void SetChooser(Chooser chooser);

 signals:
  // The colour changed, by the chooser or by setColor.
  void colorChanged(Color color);
  // The user picked a colour with the chooser (also when it is the colour shown already).
  void colorChosen(Color color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;

 private:
  void choose();

  Color color_ = clWhite;
};

}  // namespace bv
