#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace bv {

// The name every instance claims; a second start finds it taken.
inline const QString kInstanceName = QStringLiteral("Quillfen_Resizer");

// One running program per user. The first instance holds a lock file (the existence test; a
// lock left by a crashed instance is taken over) and listens on a local socket of the same name
// for the activation message; a later start sends that message and ends.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // `folder` holds the lock and the socket; by default the per-user runtime folder.
  explicit TSingleInstance(const QString& name = kInstanceName, const QString& folder = {},
                           QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this process is the first instance; it then receives activation messages until
  // it is destroyed.
  bool TryBecomePrimary();
  // Sends the activation message to the first instance; false when it could not be reached.
  bool SignalPrimary(int timeoutMs = 2000);

  QString socketPath() const { return socketPath_; }

 signals:
  // A second start asked this instance to come to the front.
  void activationRequested();

 private:
  void OnNewConnection();

  QString socketPath_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace bv
