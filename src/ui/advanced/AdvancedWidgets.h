#pragma once

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <QTabBar>

namespace bv {

// A real-number spin box that shows its value in the shortest form with "." as the separator
// ("6.5", "4", "33.333") rather than with a fixed number of decimals.
class TDecimalSpinBox : public QDoubleSpinBox {
  Q_OBJECT

 public:
  TDecimalSpinBox(double minimum, double maximum, int decimals, QWidget* parent = nullptr);

  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;
};

// An opacity slider (0..100) that takes the keyboard focus when the mouse points at it and moves
// by 10 per wheel notch: wheel down adds, wheel up subtracts.
class TOpacitySlider : public QSlider {
  Q_OBJECT

 public:
  explicit TOpacitySlider(QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int wheelRest_ = 0;
};

// The dialog's tab bar: captions are kept as given (some end in blanks), but the blanks at the end
// are neither drawn nor measured, so every tab has the same padding around its text. Ten tabs
// share the dialog's width: under a skin (an application style sheet) they keep a small padding
// whatever the skin gives tabs in general.
class TCaptionTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit TCaptionTabBar(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void initStyleOption(QStyleOptionTab* option, int index) const override;
  QSize tabSizeHint(int index) const override;

 private:
  void followSkin();
};

// A one-line label that ends its text with "..." when it is too narrow for it.
class TElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TElidedLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString full_;
};

}  // namespace bv
