#pragma once

#include <QSlider>
#include <QStringList>
#include <QWidget>

namespace bv {

// A horizontal slider that takes the keyboard focus when the mouse points at it and moves by
// exactly one step per wheel notch: wheel down adds, wheel up subtracts.
class TStepSlider : public QSlider {
  Q_OBJECT

 public:
  TStepSlider(int minimum, int maximum, int step, QWidget* parent = nullptr);

  // The x coordinate, in the slider's own pixels, of the handle's centre at this value.
  int positionOf(int value) const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int step_;
  int wheelRest_ = 0;
};

// The scale under a slider: one label per step, each centred under the handle position of its
// value ("0", "1", ... "10").
class TSliderScale : public QWidget {
  Q_OBJECT

 public:
  TSliderScale(TStepSlider* slider, const QStringList& labels, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TStepSlider* slider_;
  QStringList labels_;
};

}  // namespace bv
