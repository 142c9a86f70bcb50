#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/OptionSteps.h"
#include "options/OptionsInfo.h"

namespace bv {

// True exactly when a run crops JPEG files without re-encoding them: JPEG output, advanced
// options on, crop and lossless crop on, not a pixel crop at an explicit corner, and no other
// image operation on (the resolution may be set).
bool IsLosslessCropCase(int outputFormat, bool useAdvancedOptions, const TOptionsInfo& options);

struct LosslessCropOutput {
  std::vector<std::uint8_t> jpeg;
  // A paper size set the resolution: the output takes the input's time plus 0.00003 day.
  bool paperSize = false;
  // Resolution patches that could not be made; the crop itself is done.
  std::vector<StepFailure> failures;
};

// The lossless path for one JPEG file held in memory, whose upright size is width x height and
// whose Exif orientation is `orientation`: the crop rectangle is found on the upright image as
// the crop step finds it, mapped to the stored pixel grid, its origin snapped to the block grid,
// and the blocks copied with every marker. Then a paper size's resolution and the DPI step's are
// written. False (with error) when the transform fails.
bool LosslessCropJpeg(const std::vector<std::uint8_t>& input, int width, int height,
                      int orientation, const TOptionsInfo& options, LosslessCropOutput& out,
                      std::string& error);

}  // namespace bv
