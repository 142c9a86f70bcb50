#pragma once

#include <QString>
#include <memory>

namespace bv {

// Keeps the machine from going to sleep while it lives, through the desktop's sleep-inhibit
// service over D-Bus (the session's screen saver service, else the login manager); does nothing
// where neither is present.
class TSleepInhibitor {
 public:
  explicit TSleepInhibitor(const QString& reason);
  ~TSleepInhibitor();
  TSleepInhibitor(const TSleepInhibitor&) = delete;
  TSleepInhibitor& operator=(const TSleepInhibitor&) = delete;

  // True when a service took the request.
  bool active() const;

 private:
  struct Hold;
  std::unique_ptr<Hold> hold_;
};

}  // namespace bv
