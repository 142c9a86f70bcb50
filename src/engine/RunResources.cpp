#include "engine/RunResources.h"

namespace bv {

std::shared_ptr<const RunResources> PrepareRunResources(const TOptionsInfo& options) {
  return std::make_shared<const RunResources>();
}

}  // namespace bv
