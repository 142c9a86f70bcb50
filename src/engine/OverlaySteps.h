#pragma once

#include "imaging/Border.h"
#include "imaging/Watermark.h"
#include "options/OptionsInfo.h"

namespace bv {

// The border effects of the options.
BorderParams BorderParamsFrom(const TOptionsInfo& options);

// The watermark's placement and look; the opacity is round(WaterTrans x 255 / 100), halves to
// even.
WatermarkParams WatermarkParamsFrom(const TOptionsInfo& options);

}  // namespace bv
