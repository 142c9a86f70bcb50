#pragma once

// The mapping functions of the geometry steps: the advanced options turned into the plain
// parameters of the imaging operations (crop, flip/rotate, resize, canvas).

#include "imaging/Canvas.h"
#include "imaging/Crop.h"
#include "imaging/Geometry.h"
#include "imaging/Resize.h"
#include "options/OptionsInfo.h"

namespace bv {

CropParams CropParamsFrom(const TOptionsInfo& options);
FlipRotateParams FlipRotateParamsFrom(const TOptionsInfo& options);
ResizeParams ResizeParamsFrom(const TOptionsInfo& options);
CanvasParams CanvasParamsFrom(const TOptionsInfo& options);

// The kernel of a ResizeFilter index; an index outside the list is fast linear.
ResampleFilter ResampleFilterFrom(int resizeFilter);

}  // namespace bv
