/*
 * Keeps a guarded pointer to the main window and places dialogs relative to it. Because it is a
 * QPointer, MainWindowWidget returns null once the main window is destroyed.
 */
#include "ui/common/WindowServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "engine/RunStatistics.h"

namespace bv {

namespace {
QPointer<QWidget> g_mainWindow;
}

QWidget* MainWindowWidget() {
  return g_mainWindow.data();
}
void SetMainWindowWidget(QWidget* window) {
  g_mainWindow = window;
}

QPoint CentredTopLeft(const QRect& monitor, const QSize& form) {
  const auto left = RoundHalfEven((monitor.width() - form.width()) / 2.0);
  // Example: a monitor of 1920 x 1040 and a form of 800 x 600 give a left of 560 and a top of
  // (1040 - 600 - 25) / 2 = 207.5, which rounds to 208, 12 above the exact 220.
  const auto top = RoundHalfEven((monitor.height() - form.height() - 25) / 2.0);
  return {monitor.left() + int(left), monitor.top() + int(top)};
}

void CentreOnMainMonitor(QWidget* form) {
  if (form == nullptr) return;
  QScreen* screen = nullptr;
  // A dialog that is itself the main window skips it and goes to the primary screen.
  if (QWidget* main = MainWindowWidget(); main != nullptr && main != form) screen = main->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // A window's position is that of its frame.
  form->move(CentredTopLeft(screen->availableGeometry(), form->frameGeometry().size()));
}

void SetClientSize(QWidget* form, int width, int height) {
  if (form != nullptr) form->resize(width, height);
}

bool ForceForeground(QWidget* window) {
  if (window == nullptr) return false;
  // The call acts on the top-level window of any widget passed in.
  window = window->window();
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  return window->isActiveWindow();
}

}  // namespace bv
