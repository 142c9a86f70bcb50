#pragma once

#include "imaging/TextDraw.h"
#include "options/OptionsInfo.h"

namespace bv {

// The text stamp's drawing parameters from the advanced options: font, style and size, alignment,
// position and offsets, shadow, background, rounded corners, colours, and the opacity
// round(TextTrans x 255 / 100).
TextStampParams TextParamsFrom(const TOptionsInfo& options);

}  // namespace bv
