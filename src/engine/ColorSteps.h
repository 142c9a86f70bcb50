#pragma once

#include "imaging/ColorAdjust.h"
#include "imaging/ColorDepth.h"
#include "options/OptionsInfo.h"

namespace bv {

// The colour steps' parameters as the options set them; the adjustments preview maps its
// values through the same functions.
ColorAdjustParams ColorAdjustParamsFrom(const TOptionsInfo& options);
ResolutionParams ResolutionParamsFrom(const TOptionsInfo& options);
// `outputFormat` is the index of the page's format list (other values count as JPEG).
ColorDepthParams ColorDepthParamsFrom(const TOptionsInfo& options, int outputFormat);

}  // namespace bv
