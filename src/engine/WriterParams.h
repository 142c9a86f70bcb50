#pragma once

#include "imaging/Image.h"
#include "options/IOParas.h"

namespace bv {

// Hands the output format parameters of the chosen output format to the writer's parameters.
// Only the values of that format are touched; a value outside its range leaves the writer's
// value as the loader set it. Runs once per file, after loading and before any option step.
void ApplyIOParasToWriter(const TIOParas& paras, int outputFormat, IOParams& writer);

}  // namespace bv
