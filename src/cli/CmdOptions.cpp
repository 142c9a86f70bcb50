#include "cli/Commands.h"

namespace bv::cli {

int CmdOptions(const QStringList&) {
  return UsageError(QStringLiteral("'options' is not available yet"));
}

}  // namespace bv::cli
