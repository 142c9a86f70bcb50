#include "engine/OptionSteps.h"

// The colour steps: adjustments, resolution and colour depth.

namespace bv {

const OptionStep kAdjustColorsStep{"color adjustments",
                                   [](const TOptionsInfo& o) { return o.UseEffects; }, nullptr};
const OptionStep kResolutionStep{
    "DPI", [](const TOptionsInfo& o) { return o.UseDPI && o.DPIX > 0 && o.DPIY > 0; }, nullptr};
const OptionStep kColorDepthStep{"color depth",
                                 [](const TOptionsInfo& o) { return o.UseColorDepth; }, nullptr};

}  // namespace bv
