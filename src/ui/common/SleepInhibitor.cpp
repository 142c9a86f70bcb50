/*
 * Holds a sleep and idle inhibition for the object's lifetime over D-Bus. The constructor first
 * asks the session's screen saver service for a cookie, else the login manager for a lock
 * descriptor, and stores whichever succeeds in hold_. The destructor releases the cookie with
 * UnInhibit, while the descriptor lock ends when hold_ is destroyed. With neither service hold_
 * stays null and active() is false.
 */
#include "ui/common/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>

namespace bv {

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");

// Without a session bus address the bus library would try to start a bus of its own.
bool SessionBusKnown() {
  // Either an explicit address or a bus socket under the user's runtime directory counts as a
  // reachable session bus.
  return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") ||
         (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") &&
          QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")));
}

bool SystemBusKnown() {
  return qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS") ||
         QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket"));
}

// False when the bus is not connected or has no bus interface, before any registration query is
// made.
bool HasService(const QDBusConnection& bus, const QString& service) {
  return bus.isConnected() && bus.interface() != nullptr &&
         bus.interface()->isServiceRegistered(service).value();
}

}  // namespace

struct TSleepInhibitor::Hold {
  uint cookie = 0;  // the screen saver service's
  bool screenSaver = false;
  QDBusUnixFileDescriptor lock;  // the login manager's: released when closed
};

TSleepInhibitor::TSleepInhibitor(const QString& reason) {
  auto hold = std::make_unique<Hold>();
  if (SessionBusKnown() && HasService(QDBusConnection::sessionBus(), kScreenSaverService)) {
    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"), kScreenSaverService,
        QStringLiteral("Inhibit"));
    call << QStringLiteral("Brisvane") << reason;
    // The 2000 ms timeout bounds how long construction can block on a slow or hung service.
    const QDBusReply<uint> reply = session.call(call, QDBus::Block, 2000);
    if (reply.isValid()) {
      hold->cookie = reply.value();
      hold->screenSaver = true;
      hold_ = std::move(hold);
      // The screen saver hold is enough, and returning here keeps the login manager from being
      // asked as well.
      return;
    }
  }
  if (SystemBusKnown() && HasService(QDBusConnection::systemBus(), kLoginService)) {
    QDBusConnection system = QDBusConnection::systemBus();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLoginService, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // The login manager's Inhibit takes what to inhibit, who asks, why, and the mode; "block"
    // holds the request until the descriptor closes.
    call << QStringLiteral("sleep:idle") << QStringLiteral("Brisvane") << reason
         << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = system.call(call, QDBus::Block, 2000);
    // A valid reply can still carry an invalid descriptor, and that case leaves the hold unset.
    if (reply.isValid() && reply.value().isValid()) {
      hold->lock = reply.value();
      hold_ = std::move(hold);
    }
  }
}

TSleepInhibitor::~TSleepInhibitor() {
  if (hold_ && hold_->screenSaver) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"), kScreenSaverService,
        QStringLiteral("UnInhibit"));
    call << hold_->cookie;
    // NoBlock: destruction does not wait on the bus, and the reply is ignored.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
  }
  // The login manager's lock ends when its descriptor closes, with hold_.
}

bool TSleepInhibitor::active() const {
  return hold_ != nullptr;
}

}  // namespace bv
