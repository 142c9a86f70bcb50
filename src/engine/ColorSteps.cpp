/*
 * Defines three option steps (colour adjustments, DPI and colour depth), each pairing a label, a
 * test of the options record that decides whether it applies, and an action on the image that
 * reports success. The `...ParamsFrom` helpers copy the record's fields into the parameter structs
 * that these actions take.
 */
#include "engine/ColorSteps.h"

#include "engine/OptionSteps.h"
#include "engine/OutputPaths.h"

// The colour steps: adjustments, resolution and colour depth.

namespace bv {

ColorAdjustParams ColorAdjustParamsFrom(const TOptionsInfo& o) {
  ColorAdjustParams p;
  p.brightness = o.brightness;
  p.contrast = o.contrast;
  p.gamma = o.gamma;
  p.hue = o.hue;
  p.saturation = o.saturation;
  p.lightness = o.lightness;
  p.red = o.red;
  p.green = o.green;
  p.blue = o.blue;
  p.sharpen = o.Sharpen;
  p.grayscale = o.grayScale;
  p.negative = o.Negative;
  p.sepia = o.Sepia;
  return p;
}

ResolutionParams ResolutionParamsFrom(const TOptionsInfo& o) {
  return {o.DPIX, o.DPIY};
}

// The run's output format index comes from the step's context, so the same options can give a
// different colour depth for each output format.
ColorDepthParams ColorDepthParamsFrom(const TOptionsInfo& o, int outputFormat) {
  return {o.colorDepthIndex, OutputFormatFromIndex(outputFormat)};
}

const OptionStep kAdjustColorsStep{"color adjustments",
                                   [](const TOptionsInfo& o) { return o.UseEffects; },
                                   [](Image& image, const TOptionsInfo& o, const StepContext&) {
                                     return AdjustColors(image, ColorAdjustParamsFrom(o));
                                   }};

// Both values must be positive: UseDPI with DPIX 300 and DPIY 0 skips the step. SetResolution's
// result is not used, so the step always reports success.
const OptionStep kResolutionStep{
    "DPI", [](const TOptionsInfo& o) { return o.UseDPI && o.DPIX > 0 && o.DPIY > 0; },
    [](Image& image, const TOptionsInfo& o, const StepContext&) {
      SetResolution(image, ResolutionParamsFrom(o));
      return true;
    }};

const OptionStep kColorDepthStep{
    "color depth", [](const TOptionsInfo& o) { return o.UseColorDepth; },
    [](Image& image, const TOptionsInfo& o, const StepContext& context) {
      return SetColorDepth(image, ColorDepthParamsFrom(o, context.outputFormat));
    }};

}  // namespace bv
