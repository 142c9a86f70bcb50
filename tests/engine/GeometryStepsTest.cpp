/*
 * Checks the size arithmetic of the resize, crop and canvas steps, and how the steps behave when
 * they run on an image. Small wrappers pass a TOptionsInfo through the matching ...ParamsFrom call
 * into each planning function and reduce the plan to a final width and height. A table of rows,
 * each holding a source size, an option setup and an expected size, can then be checked in one
 * loop. Further tests cover sizes past 32 bits, the resolution a paper crop sets, the mapping of
 * filter indexes, and ApplyAdvancedOptions, where a failing step leaves the image as it was and
 * the later steps still run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/GeometrySteps.h"
#include "engine/OptionSteps.h"

namespace bv {
namespace {

// The size an image of W x H ends at after one geometry step, from the step's own arithmetic.
struct Size {
  // 64-bit fields so that an expected size past the int range can be written and compared without
  // wrapping.
  std::int64_t w, h;
  // The defaulted equality lets EXPECT_EQ compare a computed Size with a row's expected one
  // directly.
  friend bool operator==(const Size&, const Size&) = default;
};

// A plan that does not resample keeps the source size. With smart cropping (cut) the final size is
// the cut size, not the scaled one, so the cut is checked first.
Size ResizedSize(int W, int H, const TOptionsInfo& o) {
  const ResizePlan p = PlanResize(W, H, ResizeParamsFrom(o));
  if (!p.resample) return {W, H};
  return p.cut ? Size{p.cutWidth, p.cutHeight} : Size{p.width, p.height};
}

// Only the rectangle's size is compared; its corner and the dpi it may carry are ignored here.
Size CropSize(int W, int H, const TOptionsInfo& o) {
  const CropRect r = ComputeCropRect(W, H, CropParamsFrom(o));
  return {r.width, r.height};
}

// The layout's offsets are ignored; only the new canvas size is returned.
Size CanvasSize(int W, int H, const TOptionsInfo& o) {
  const CanvasLayout l = ComputeCanvasLayout(W, H, CanvasParamsFrom(o));
  return {l.width, l.height};
}

// Only the pixel box is set. Every other option keeps the TOptionsInfo default, and the rows
// change from there.
TOptionsInfo Pixels(int w, int h) {
  TOptionsInfo o;
  o.resizeWidth = w;
  o.resizeHeight = h;
  return o;
}

// Every size rule of the geometry steps, one row each; the comment names the rule pinned.
TEST(GeometrySizes, EdgeCases) {
  // rule is printed when a row fails. size receives the source W x H and returns the size the step
  // under test ends at.
  struct Row {
    const char* rule;
    int W, H;
    std::function<Size(int, int)> size;
    Size expected;
  };
  const std::vector<Row> rows = {
      {"pixels: switch makes the box portrait for a portrait image",
       1200,
       1600,
       [](int W, int H) {
         // The 800 x 600 box becomes 600 x 800 for the 1200 x 1600 portrait, which has the same
         // 3:4 shape, so it fills the box exactly.
         TOptionsInfo o = Pixels(800, 600);
         o.SwitchWH = true;
         return ResizedSize(W, H, o);
       },
       {600, 800}},
      {"pixels: preserve fits the box",
       4000,
       3000,
       [](int W, int H) { return ResizedSize(W, H, Pixels(1000, 1000)); },
       {1000, 750}},
      {"pixels: without preserve the box is taken as it is",
       4000,
       3000,
       [](int W, int H) {
         // With preserve on, 4000 x 3000 in a 1000 x 1000 box scales by 0.25 to 1000 x 750. With
         // it off, the box is used as given.
         TOptionsInfo o = Pixels(1000, 1000);
         o.PreserveAspectRatio = false;
         return ResizedSize(W, H, o);
       },
       {1000, 1000}},
      {"pixels: only-shrink keeps an image smaller in both directions",
       640,
       480,
       [](int W, int H) {
         // 640 x 480 fits inside 1000 x 1000 in both directions, so no resample is planned and the
         // source size comes back.
         TOptionsInfo o = Pixels(1000, 1000);
         o.ResizeOnlyLargerThan = true;
         return ResizedSize(W, H, o);
       },
       {640, 480}},
      {"pixels: only-shrink resizes an image larger in one direction",
       640,
       1200,
       [](int W, int H) {
         // The height 1200 is over the box, so the image is scaled by 1000 / 1200: 640 x 0.8333 =
         // 533.3, which is kept as 533.
         TOptionsInfo o = Pixels(1000, 1000);
         o.ResizeOnlyLargerThan = true;
         return ResizedSize(W, H, o);
       },
       {533, 1000}},
      {"pixels: at least 5 x 5",
       400,
       300,
       [](int W, int H) { return ResizedSize(W, H, Pixels(2, 2)); },
       {5, 5}},
      {"smart cropping: exact size from a portrait",
       300,
       400,
       [](int W, int H) {
         // For a 300 x 400 source, smart cropping returns the cut size, which is exactly the
         // requested 100 x 100 box.
         TOptionsInfo o = Pixels(100, 100);
         o.SmartCropping = true;
         return ResizedSize(W, H, o);
       },
       {100, 100}},
      {"smart cropping: switch matches the long sides",
       300,
       400,
       [](int W, int H) {
         // With the switch, the 200 x 100 box turns to 100 x 200, so the box's long side lies
         // along the portrait's long side.
         TOptionsInfo o = Pixels(200, 100);
         o.SmartCropping = true;
         o.SwitchWH = true;
         return ResizedSize(W, H, o);
       },
       {100, 200}},
      {"percentage: halves to even (500.5 -> 500, 300.5 -> 300)",
       1001,
       601,
       [](int W, int H) {
         // A ResizePercentage of 50000 halves the size here: 1001 x 0.5 = 500.5 and 601 x 0.5 =
         // 300.5, and both round to the even neighbour.
         TOptionsInfo o;
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 50000;
         return ResizedSize(W, H, o);
       },
       {500, 300}},
      {"percentage: halves to even upwards (501.5 -> 502)",
       1003,
       1003,
       [](int W, int H) {
         // 1003 x 0.5 = 501.5, and rounding to even gives 502.
         TOptionsInfo o;
         o.InPixel = false;
         o.InPercentage = true;
         o.ResizePercentage = 50000;
         return ResizedSize(W, H, o);
       },
       {502, 502}},
      {"percentage: 0 gives the 5 x 5 minimum",
       1000,
       800,
       [](int W, int H) {
         // With no percentage set, the scaled size is zero and is raised to the 5 x 5 floor.
         TOptionsInfo o;
         o.InPixel = false;
         o.InPercentage = true;
         return ResizedSize(W, H, o);
       },
       {5, 5}},
      {"one side: a square by the long side follows the width rule",
       1000,
       1000,
       [](int W, int H) {
         // Scaling 1000 x 1000 so the chosen side is 800 gives 800 x 800.
         TOptionsInfo o;
         o.InPixel = false;
         o.BasedSideNo = 2;
         o.BasedSize = 800;
         return ResizedSize(W, H, o);
       },
       {800, 800}},
      {"one side: short side of a portrait is its width",
       1200,
       1600,
       [](int W, int H) {
         // The short side of 1200 x 1600 is the width. Scaling it to 300 multiplies by 0.25, so
         // the height becomes 400.
         TOptionsInfo o;
         o.InPixel = false;
         o.BasedSideNo = 3;
         o.BasedSize = 300;
         return ResizedSize(W, H, o);
       },
       {300, 400}},
      {"one side: long side of a portrait is its height, no minimum",
       1200,
       1600,
       [](int W, int H) {
         // 1600 to 4 is a factor of 1/400, and 1200 / 400 = 3. The result stays at 3 x 4 with no 5
         // x 5 floor on this path.
         TOptionsInfo o;
         o.InPixel = false;
         o.BasedSideNo = 2;
         o.BasedSize = 4;
         return ResizedSize(W, H, o);
       },
       {3, 4}},
      {"one side: an unknown side leaves the image alone",
       1200,
       1600,
       [](int W, int H) {
         // A side number outside the known ones plans no resample, so the source size is returned
         // unchanged.
         TOptionsInfo o;
         o.InPixel = false;
         o.BasedSideNo = 4;
         o.BasedSize = 300;
         return ResizedSize(W, H, o);
       },
       {1200, 1600}},
      {"crop ratio: 4:3 with switch on a portrait is the full image",
       3000,
       4000,
       [](int W, int H) {
         // With the default ratio and switch, a 3:4 portrait already has the requested shape, so
         // the whole image is kept.
         TOptionsInfo o;
         o.CropMethod = 2;
         return CropSize(W, H, o);
       },
       {3000, 4000}},
      {"crop ratio: halves to even (2.5 -> 2)",
       5,
       5,
       [](int W, int H) {
         // A 2:1 ratio on a 5 x 5 source keeps the width 5 and gives a height of 5 / 2 = 2.5,
         // rounded to the even 2.
         TOptionsInfo o;
         o.CropMethod = 2;
         o.CropRW = "2";
         o.CropRH = "1";
         return CropSize(W, H, o);
       },
       {5, 2}},
      {"crop ratio: a text that is no number counts as 1",
       300,
       300,
       [](int W, int H) {
         // The width text reads as 1, so the ratio is 1:3. On 300 x 300 that gives a width of 300
         // / 3 = 100 and the full height.
         TOptionsInfo o;
         o.CropMethod = 2;
         o.CropRW = "abc";
         o.CropRH = "3";
         return CropSize(W, H, o);
       },
       {100, 300}},
      {"crop paper: 6 x 4 inches on 3000 x 2000",
       3000,
       2000,
       [](int W, int H) {
         // With default paper settings, a 6 x 4 shape on a 3000 x 2000 source (also 3:2) keeps
         // everything.
         TOptionsInfo o;
         o.CropMethod = 1;
         return CropSize(W, H, o);
       },
       {3000, 2000}},
      {"crop pixels: switch on a landscape",
       1000,
       800,
       [](int W, int H) {
         // On a landscape source, the portrait request 480 x 640 is turned to 640 x 480.
         TOptionsInfo o;
         o.CropW = 480;
         o.CropH = 640;
         return CropSize(W, H, o);
       },
       {640, 480}},
      {"crop pixels: a square never switches",
       800,
       800,
       [](int W, int H) {
         // On a square source the request is used as given.
         TOptionsInfo o;
         o.CropW = 480;
         o.CropH = 640;
         return CropSize(W, H, o);
       },
       {480, 640}},
      {"canvas: expand 10 on both sides",
       100,
       50,
       [](int W, int H) {
         // With centred alignment, 10 pixels go on each side: 100 + 2 x 10 = 120 and 50 + 2 x 10 =
         // 70.
         TOptionsInfo o;
         o.canvasExpand = true;
         o.canvasW = o.canvasH = 10;
         return CanvasSize(W, H, o);
       },
       {120, 70}},
      {"canvas: expand 10 left and top",
       100,
       50,
       [](int W, int H) {
         // Alignment 0 adds the 10 pixels on one side only: 110 x 60.
         TOptionsInfo o;
         o.canvasExpand = true;
         o.canvasW = o.canvasH = 10;
         o.canvasWAlign = o.canvasHAlign = 0;
         return CanvasSize(W, H, o);
       },
       {110, 60}},
      {"canvas: not expanding, at least 3 x 3",
       100,
       100,
       [](int W, int H) { return CanvasSize(W, H, TOptionsInfo{}); },
       {3, 3}},
      {"canvas: percent halves to even (151.5 -> 152, 76.5 -> 76)",
       101,
       51,
       [](int W, int H) {
         // canvasW2 = 150000 is 150 % here: 101 x 1.5 = 151.5 gives 152 and 51 x 1.5 = 76.5 gives
         // 76, both rounded to even.
         TOptionsInfo o;
         o.canvasInPixel = false;
         o.canvasW2 = o.canvasH2 = 150000;
         return CanvasSize(W, H, o);
       },
       {152, 76}},
      {"canvas: pixel values switched for a portrait",
       50,
       80,
       [](int W, int H) {
         // For the 50 x 80 portrait, the 200 x 100 canvas is switched to 100 x 200.
         TOptionsInfo o;
         o.canvasW = 200;
         o.canvasH = 100;
         o.canvasBasePortrait = true;
         return CanvasSize(W, H, o);
       },
       {100, 200}},
      {"canvas: percent values switched for a portrait",
       50,
       80,
       [](int W, int H) {
         // After switching, the width takes 100 % of 50 = 50 and the height takes 200 % of 80 =
         // 160.
         TOptionsInfo o;
         o.canvasInPixel = false;
         o.canvasW2 = 200000;
         o.canvasH2 = 100000;
         o.canvasBasePortrait = true;
         return CanvasSize(W, H, o);
       },
       {50, 160}},
  };
  // Every row runs even after a failure, and the rule text names the failing row.
  for (const Row& row : rows) EXPECT_EQ(row.size(row.W, row.H), row.expected) << row.rule;
}

// The sizes are computed in 64 bits: a request whose products overflow 32 bits still gives the
// right plan, and one beyond the image limits fails instead of wrapping around.
TEST(GeometrySizes, LargeProductsDoNotWrap) {
  // 100000 x 30000 alone is 3 000 000 000, which is past the 32-bit range. The width already fills
  // the box, so the scale is 1 and the size stays as it is.
  TOptionsInfo o = Pixels(100000, 100000);
  EXPECT_EQ(ResizedSize(100000, 30000, o), (Size{100000, 30000}));
  Image img = test::MakeGradient(20, 10);
  // The plan for this box goes past the image limits, so apply returns false. The 20-pixel width
  // shows the image was not touched.
  TOptionsInfo huge = Pixels(2000000000, 2000000000);
  EXPECT_FALSE(kResizeStep.apply(img, huge, StepContext{}));
  EXPECT_EQ(img.width(), 20);
}

TEST(GeometrySizes, PaperCropSetsTheResolution) {
  // unit selects how the paper width text is read. Only the source width changes between rows; the
  // height is 2000 throughout.
  struct Row {
    int unit, W;
    const char* pw;
    int dpi;
  } rows[] = {
      {0, 3000, "6", 500},
      {1, 3000, "6", 1270},  // round(3000 / (6 / 2.54))
      {0, 40000, "6", 0},    // over 5000 dpi: left alone
  };
  // The first row gives 3000 pixels over 6 inches = 500 dpi. The second reads the 6 in the other
  // unit, as its comment shows.
  for (const Row& r : rows) {
    TOptionsInfo o;
    o.CropMethod = 1;
    o.CropUnit = r.unit;
    o.CropPW = r.pw;
    EXPECT_EQ(ComputeCropRect(r.W, 2000, CropParamsFrom(o)).dpi, r.dpi) << r.W << " " << r.unit;
  }
  // 300 pixels over the default 6-inch paper width gives 50 dpi, and this replaces the 72 set on
  // both axes.
  Image img = test::MakeGradient(300, 200);
  img.params.dpiX = img.params.dpiY = 72;
  TOptionsInfo o;
  o.CropMethod = 1;
  ASSERT_TRUE(kCropStep.apply(img, o, StepContext{}));
  EXPECT_EQ(img.params.dpiX, 50);
  EXPECT_EQ(img.params.dpiY, 50);
}

TEST(GeometrySteps, FilterIndexOutsideTheListIsFastLinear) {
  // 0 maps to no filter. 7 and 11 are entries of the list, while 12 and -1 are outside it and fall
  // back to FastLinear.
  EXPECT_EQ(ResampleFilterFrom(0), ResampleFilter::None);
  EXPECT_EQ(ResampleFilterFrom(7), ResampleFilter::Lanczos3);
  EXPECT_EQ(ResampleFilterFrom(11), ResampleFilter::Triangle);
  EXPECT_EQ(ResampleFilterFrom(12), ResampleFilter::FastLinear);
  EXPECT_EQ(ResampleFilterFrom(-1), ResampleFilter::FastLinear);
}

// A failing step leaves the image as the step before left it, and the steps after it still run.
TEST(GeometrySteps, FailedStepsLeaveTheImageAndTheRunGoesOn) {
  // Copied, so each pixel can be compared with the source after the run.
  const Image original = test::MakeGradient(40, 20);
  Image img = original;
  TOptionsInfo o;
  o.UseCrop = true;  // a corner outside the image: nothing to keep
  o.CropUseXY = true;
  o.CropX = 500;
  o.UseRotate = true;  // mirrors, then an angle that is no quarter turn: nothing happens at all
  o.FlipHorizontal = true;
  o.Rotate = true;
  o.RotateIndex = 45;
  o.UseCanvasResize = true;  // still runs
  o.canvasExpand = true;
  o.canvasW = 2;
  // Only the width grows, by 2, so the canvas is 42 x 20. The checks below show the source staying
  // at x 0–39 and white filling columns 40–41.
  o.canvasH = 0;
  o.canvasWAlign = 1;
  o.canvasHAlign = 1;
  // Failures come back in the order the steps ran, each named after its step. The canvas step does
  // not fail, so there are exactly two.
  const std::vector<StepFailure> failures = ApplyAdvancedOptions(img, o, StepContext{});
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].step, "crop");
  EXPECT_EQ(failures[1].step, "flip/rotate");
  ASSERT_EQ(img.width(), 42);
  ASSERT_EQ(img.height(), 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(img.pixel(x, y), original.pixel(x, y)) << x << "," << y;
  // The added column is white, not a copy of the image's edge.
  EXPECT_EQ(img.pixel(41, 0), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace bv
