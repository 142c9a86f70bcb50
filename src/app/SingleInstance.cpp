#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace bv {

namespace {

// The activation message; no data travels with it.
const QByteArray kActivate = QByteArrayLiteral("activate\n");

QString InstanceFolder(const QString& folder) {
  if (!folder.isEmpty()) return folder;
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  return runtime;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent),
      socketPath_(QDir(InstanceFolder(folder)).filePath(name)),
      lock_(QDir(InstanceFolder(folder)).filePath(name + QStringLiteral(".lock"))) {
  // A running instance holds its lock however long it runs; only a dead owner makes it stale.
  lock_.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
}

bool TSingleInstance::TryBecomePrimary() {
  if (!lock_.tryLock(0)) return false;
  // Holding the lock, any socket left at the path belongs to a crashed instance.
  QLocalServer::removeServer(socketPath_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
  // Without a socket this instance still runs; later starts then end without reaching it.
  server_->listen(socketPath_);
  return true;
}

bool TSingleInstance::SignalPrimary(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return sent;
}

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto read = [this, socket] {
      // Only the activation message is understood; anything else is dropped.
      if (!socket->canReadLine() && socket->bytesAvailable() < 64) return;
      if (socket->readLine(64) == kActivate) emit activationRequested();
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0) read();
  }
}

}  // namespace bv
