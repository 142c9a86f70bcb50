#pragma once

// The convert command's --settings, --options and --set: see app/PageSettingsArgs.h.
#include "app/PageSettingsArgs.h"

namespace bv::cli {
using bv::ApplyPageSettingsArgs;
}  // namespace bv::cli
