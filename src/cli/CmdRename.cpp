#include "cli/Commands.h"

namespace bv::cli {

int CmdRename(const QStringList&) {
  return UsageError(QStringLiteral("'rename' is not available yet"));
}

}  // namespace bv::cli
