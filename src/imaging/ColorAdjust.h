#pragma once

#include "imaging/Image.h"

namespace bv {

// The colour adjustments of a conversion and of the adjustments preview. Each works in place on
// the RGB pixels, leaves the alpha plane alone, does nothing when its values are neutral, and
// clamps values outside the ranges the options dialog offers (a hand-edited options file) to
// those ranges. None of them allocates per pixel; the tables are built once per call.

// Brightness −255..255 is added to R, G and B; contrast −100..100 scales each channel's distance
// to that channel's mean (taken after the brightness) by a 16.16 fixed-point factor; gamma
// 0.1..10 maps every channel through round(255 × (i / 255)^(1 / gamma)). The three compose into
// one table per channel, so the pixels are read twice at most (once more for the means).
void AdjustBrightnessContrastGamma(Image& img, int brightness, int contrast, double gamma);

// Saturation −100..100 moves each channel away from (or towards) the grey
// 0.3 R + 0.59 G + 0.11 B; −100 gives that grey. Hue −100..100 turns the HSL hue by hue / 360 of a
// turn (wrapping around), lightness −100..100 adds lightness / 100 to the HSL lightness (clamped
// to black and white). Saturation is applied before the hue and lightness shift.
void AdjustHueSaturationLightness(Image& img, int hue, int saturation, int lightness);

// Adds −255..255 to each of R, G and B, clamping to 0..255.
void AdjustRGB(Image& img, int red, int green, int blue);

// sharpen 1..20 sharpens by the four direct neighbours of each pixel (the 5-point Laplacian,
// strength sharpen / 20, edges replicated); −1..−20 blurs with a Gaussian of radius −sharpen
// (standard deviation radius / 2). Images smaller than 5 x 5 are left as they are. False, with the
// image unchanged, when the working memory cannot be had.
bool SharpenOrBlur(Image& img, int sharpen);

// Grey (21 R + 71 G + 8 B) div 100 in all three channels.
void ToGrayscale(Image& img);

// Each channel v becomes 255 − v.
void ToNegative(Image& img);

// A warm brown tone from the brightness (21 R + 71 G + 8 B) >> 8 as hue 40°, saturation 40 on a
// 0..99 scale, plus 8 on each channel; white becomes (255, 230, 160).
void ToSepia(Image& img);

// All colour adjustments of one conversion step, neutral by default.
struct ColorAdjustParams {
  int brightness = 0;
  int contrast = 0;
  double gamma = 1.0;
  int hue = 0;
  int saturation = 0;
  int lightness = 0;
  int red = 0;
  int green = 0;
  int blue = 0;
  int sharpen = 0;
  bool grayscale = false;
  bool negative = false;
  bool sepia = false;
};

// Runs the adjustments in their fixed order: brightness/contrast/gamma, hue/saturation/
// lightness, red/green/blue, sharpen or blur, grayscale, negative, sepia. False, with the image
// unchanged, when the working memory of the sharpen or blur cannot be had (it is taken before any
// pixel changes).
bool AdjustColors(Image& img, const ColorAdjustParams& params);

}  // namespace bv
