#pragma once

#include <memory>

#include "options/OptionsInfo.h"

namespace bv {

// Read-only resources made once per run (or per preview) from the options and shared by every
// file and worker of it, so that nothing the steps need is read again for each file.
struct RunResources {};

// Makes the resources a run with these options needs.
std::shared_ptr<const RunResources> PrepareRunResources(const TOptionsInfo& options);

}  // namespace bv
