#pragma once

#include <QString>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "options/OptionsInfo.h"

namespace bv {

struct RunResources;

// What a step needs besides the image and the options: the file being converted and the run.
struct StepContext {
  QString inputPath;     // the source file (text variables, 35 mm lookup)
  QString outputPath;    // the destination file (text variables); empty in previews
  int outputFormat = 0;  // index of the page's format list (the colour-depth step reads it)
  // Run-wide read-only resources shared by every file and worker (the decoded watermark); null
  // when the caller made none, in which case a step loads what it needs itself.
  const RunResources* resources = nullptr;
  // When the file was decoded reduced in size (PlanDecodeSize), the size the image would have at
  // full resolution when the resize step starts; the resize computes its sizes from it. Zero
  // when the image is at full resolution.
  int resizeBaseWidth = 0;
  int resizeBaseHeight = 0;
  // The load resized the picture already, as its rows came from the decoder: the resize step
  // has nothing left to do.
  bool resized = false;
};

// One option step: its name for messages, whether the options switch it on, and the operation.
// `apply` returns false when the operation failed; it then leaves the image as it was. A step
// whose operation is not built yet has no `apply`.
struct OptionStep {
  const char* name;
  bool (*isActive)(const TOptionsInfo& options);
  bool (*apply)(Image& image, const TOptionsInfo& options, const StepContext& context);
};

// The rows, each defined beside its operations' mapping functions (GeometrySteps.cpp,
// ColorSteps.cpp, OverlaySteps.cpp, TextStep.cpp).
extern const OptionStep kCropStep;
extern const OptionStep kAdjustColorsStep;
extern const OptionStep kFlipRotateStep;
extern const OptionStep kResizeStep;
extern const OptionStep kCanvasStep;
extern const OptionStep kResolutionStep;
extern const OptionStep kBorderStep;
extern const OptionStep kWatermarkStep;
extern const OptionStep kTextStep;
extern const OptionStep kColorDepthStep;

// The ten steps in their fixed order: crop, adjustments, flip/rotate, resize, canvas, resolution,
// borders, watermark, text, colour depth.
std::span<const OptionStep> OptionSteps();
// True when the options switch on at least one step.
bool AnyStepActive(const TOptionsInfo& options);

struct StepFailure {
  std::string step;     // the row's name
  std::string message;  // what went wrong, when known
};

// What a row says about steps that failed on a file that was written without them:
// "not applied: watermark (cannot read the file), text".
QString StepFailureText(const std::vector<StepFailure>& failures);

// Runs every active step in order. Each is isolated: a step that fails or throws leaves the image
// as the previous step left it, and the next step runs. Returns the failed steps.
std::vector<StepFailure> ApplyAdvancedOptions(Image& image, const TOptionsInfo& options,
                                              const StepContext& context);

// The names of the steps the options switch on whose operations are not built yet; the command
// line warns about each once per run instead of ignoring them silently.
std::vector<std::string> UnbuiltActiveSteps(const TOptionsInfo& options);

}  // namespace bv
