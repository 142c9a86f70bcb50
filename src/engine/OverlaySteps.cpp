#include "engine/OptionSteps.h"

// The overlay steps: borders and watermark.

namespace bv {

const OptionStep kBorderStep{"border effects", [](const TOptionsInfo& o) { return o.UseBorder; },
                             nullptr};
const OptionStep kWatermarkStep{"watermark", [](const TOptionsInfo& o) { return o.UseWatermark; },
                                nullptr};

}  // namespace bv
