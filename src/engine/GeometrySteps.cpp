#include "engine/OptionSteps.h"

// The geometry steps: crop, flip/rotate, resize and canvas.

namespace bv {

const OptionStep kCropStep{"crop", [](const TOptionsInfo& o) { return o.UseCrop; }, nullptr};
const OptionStep kFlipRotateStep{"flip/rotate", [](const TOptionsInfo& o) { return o.UseRotate; },
                                 nullptr};
const OptionStep kResizeStep{"resize", [](const TOptionsInfo& o) { return o.UseResize; }, nullptr};
const OptionStep kCanvasStep{"canvas size", [](const TOptionsInfo& o) { return o.UseCanvasResize; },
                             nullptr};

}  // namespace bv
