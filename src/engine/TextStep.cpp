#include "engine/OptionSteps.h"

// The text step: the stamp with file and Exif variables.

namespace bv {

const OptionStep kTextStep{"text", [](const TOptionsInfo& o) { return o.UseText; }, nullptr};

}  // namespace bv
