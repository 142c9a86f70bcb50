/*
 * Checks the table of option steps: their names in run order, and that each step's isActive
 * follows its own Use... switch in TOptionsInfo.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/OptionSteps.h"

namespace bv {
namespace {

TEST(OptionSteps, RunInTheirFixedOrder) {
  std::vector<std::string> names;
  for (const OptionStep& step : OptionSteps()) names.emplace_back(step.name);
  const std::vector<std::string> expected = {
      "crop",          "color adjustments", "flip/rotate", "resize", "canvas size",
      "DPI",           "border effects",    "watermark",   "text",   "color depth"};
  EXPECT_EQ(names, expected);
}

TEST(OptionSteps, EachStepFollowsItsSwitch) {
  const TOptionsInfo off;
  for (const OptionStep& step : OptionSteps()) EXPECT_FALSE(step.isActive(off)) << step.name;

  TOptionsInfo on;
  on.UseCrop = on.UseEffects = on.UseRotate = on.UseResize = on.UseCanvasResize = true;
  on.UseDPI = on.UseBorder = on.UseWatermark = on.UseText = on.UseColorDepth = true;
  // Both resolution values are set above zero, so that the DPI step reports active together with
  // the others.
  on.DPIX = on.DPIY = 300;
  for (const OptionStep& step : OptionSteps()) EXPECT_TRUE(step.isActive(on)) << step.name;

  // Resolution needs both values above zero.
  on.DPIY = 0;
  EXPECT_FALSE(kResolutionStep.isActive(on));
}

}  // namespace
}  // namespace bv
