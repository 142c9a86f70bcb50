#include "cli/Commands.h"

namespace bv::cli {

int CmdSettings(const QStringList&) {
  return UsageError(QStringLiteral("'settings' is not available yet"));
}

}  // namespace bv::cli
