#include <QApplication>
#include <QLocale>

#include "app/ProcessLocale.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "imaging/AtomicWrite.h"
#include "imaging/MemoryTuning.h"
#include "ui/mainwindow/BatchConvert.h"

namespace {

// Errors that escape an event handler end that handler quietly; the program goes on.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      return false;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // "-Unstall" (exactly so, as the first argument) removes the per-user settings and ends.
  if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("-Unstall")) {
    QCoreApplication core(argc, argv);
    bv::RemoveUserSettings();
    return 0;
  }
  // Large pages and large blocks given back at once: faster, and memory flat over many files.
  bv::TuneMemoryForLargeImages(argv);
  // A write beyond a file-size limit then fails that one file instead of ending the program.
  bv::IgnoreFileSizeSignal();
  TApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brisvane"));
  QApplication::setOrganizationName(QStringLiteral("Quillfen"));
  QApplication::setApplicationVersion(QStringLiteral(BRISVANE_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("brisvane"));

  // One instance per user: a second start brings the first window forward and ends.
  bv::TSingleInstance instance;
  if (!instance.TryBecomePrimary()) {
    instance.SignalPrimary();
    return 0;
  }
  // Numbers use "." as decimal separator; sizes keep the user's digit grouping.
  QLocale::setDefault(bv::DecimalPointLocale());

  bv::TBatchConvert window(bv::ResolveSettingsFolder());
  QObject::connect(&instance, &bv::TSingleInstance::activationRequested, &window,
                   &bv::TBatchConvert::ActivationMessage);
  window.ShowRestored();
  return app.exec();
}
