#include <QApplication>
#include <QLocale>

#include "imaging/AtomicWrite.h"
#include "ui/mainwindow/MainWindow.h"

int main(int argc, char** argv) {
  // Numbers are written and read with "." as decimal separator everywhere.
  QLocale::setDefault(QLocale::c());
  // A write beyond a file-size limit then fails that one file instead of ending the program.
  bv::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brisvane"));
  QApplication::setOrganizationName(QStringLiteral("Quillfen"));
  QApplication::setApplicationVersion(QStringLiteral(BRISVANE_VERSION));
  bv::TMainForm window;
  window.show();
  return app.exec();
}
