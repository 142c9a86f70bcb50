#pragma once

#include <QGuiApplication>

namespace bv::test {

// Text drawing needs a GUI application; tests that draw make one on the offscreen platform (once
// per process, on the main thread).
inline void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "brisvane-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace bv::test
