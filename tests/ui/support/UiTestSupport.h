#pragma once

// Helpers shared by the widget tests (header only: every .cpp under tests/ui is a program).

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/common/MessageBoxes.h"

namespace bv::test {

// Puts itself in place of the message boxes: records every box and answers confirmations from a
// script (Cancel, else the last button, when the script has run out).
class ScriptedBoxes : public IMessageBoxes {
 public:
  struct Shown {
    QString kind;  // "information", "error" or "confirm"
    QString text;
    QList<BoxButton> buttons;
  };

  ScriptedBoxes() { SetMessageBoxes(this); }
  ~ScriptedBoxes() override { SetMessageBoxes(nullptr); }

  void Information(QWidget*, const QString& text) override {
    shown.append({QStringLiteral("information"), text, {BoxButton::Ok}});
  }
  void Error(QWidget*, const QString& text) override {
    shown.append({QStringLiteral("error"), text, {BoxButton::Ok}});
  }
  BoxButton Confirm(QWidget*, const QString& text, const QList<BoxButton>& buttons) override {
    shown.append({QStringLiteral("confirm"), text, buttons});
    if (!answers.isEmpty()) return answers.takeFirst();
    return buttons.contains(BoxButton::Cancel) ? BoxButton::Cancel : buttons.last();
  }

  QStringList texts() const {
    QStringList t;
    for (const Shown& s : shown) t << s.text;
    return t;
  }

  QList<Shown> shown;
  QList<BoxButton> answers;
};

// Waits until `done` holds, letting events run; false after `ms`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Calls `f` with the modal dialog of type T as soon as one is open (from inside its event loop).
template <class T>
void WhenModalOpens(std::function<void(T*)> f) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      f(d);
    }
  });
  timer->start(10);
}

// A small picture file.
inline void WritePicture(const QString& path, int w = 24, int h = 16) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(200, 80, 40));
  QVERIFY(img.save(path));
}

// A file of `size` bytes.
inline void WriteBytes(const QString& path, qint64 size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(int(size), 'x'));
}

}  // namespace bv::test
