#include "engine/OptionSteps.h"

// The overlay steps: borders, watermark and text.

namespace bv {

const OptionStep kBorderStep{"border effects", [](const TOptionsInfo& o) { return o.UseBorder; },
                             nullptr};
const OptionStep kWatermarkStep{"watermark", [](const TOptionsInfo& o) { return o.UseWatermark; },
                                nullptr};
const OptionStep kTextStep{"text", [](const TOptionsInfo& o) { return o.UseText; }, nullptr};

}  // namespace bv
