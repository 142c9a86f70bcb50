#include "cli/Commands.h"

namespace bv::cli {

int CmdConvert(const QStringList&) {
  return UsageError(QStringLiteral("'convert' is not available yet"));
}

}  // namespace bv::cli
