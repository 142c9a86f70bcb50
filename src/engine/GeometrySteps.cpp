/*
 * Turns the advanced options into the plain parameters of the crop, flip/rotate, resize and canvas
 * operations, and defines the four OptionStep values that pair each step's name with its on/off
 * test and its apply function. Each Apply function reads its parameters fresh from the options on
 * every call. The resize step also reads the StepContext: it does nothing when the picture was
 * already resized as it was decoded, and after a reduced decode it plans from the full-resolution
 * size.
 */
#include "engine/GeometrySteps.h"

#include "engine/OptionSteps.h"
#include "engine/PlanDecodeSize.h"

// The geometry steps: crop, flip/rotate, resize and canvas.

namespace bv {

namespace {

// 0 puts the added space before the picture, 1 after it, and any other value, negative ones
// included, splits it on both sides.
CanvasAlign AlignFrom(int value) {
  switch (value) {
    case 0: return CanvasAlign::SpaceBefore;
    case 1: return CanvasAlign::SpaceAfter;
    default: return CanvasAlign::Both;
  }
}

bool ApplyCrop(Image& image, const TOptionsInfo& options, const StepContext&) {
  return Crop(image, CropParamsFrom(options));
}

bool ApplyFlipRotate(Image& image, const TOptionsInfo& options, const StepContext&) {
  return FlipRotate(image, FlipRotateParamsFrom(options));
}

bool ApplyResize(Image& image, const TOptionsInfo& options, const StepContext& context) {
  // A picture resized while it was decoded would otherwise be resized a second time.
  if (context.resized) return true;
  const ResizeParams params = ResizeParamsFrom(options);
  // After a reduced decode the sizes come from the size the image would have at full
  // resolution, so that they are exactly those of a full decode. (Should a step before have
  // failed and left the image at another size, its own size is used.)
  const bool reduced = context.resizeBaseWidth > 0 && context.resizeBaseHeight > 0 &&
                       IsReducedDecodeOf(image.width(), image.height(), context.resizeBaseWidth,
                                         context.resizeBaseHeight);
  // For example, a 4000x3000 file decoded at 1000x750 is planned from 4000x3000, but only when
  // IsReducedDecodeOf accepts the current size as a reduction of that base.
  const ResizePlan plan = PlanResize(reduced ? context.resizeBaseWidth : image.width(),
                                     reduced ? context.resizeBaseHeight : image.height(), params);
  return ApplyResizePlan(image, plan, params.filter);
}

bool ApplyCanvas(Image& image, const TOptionsInfo& options, const StepContext&) {
  return CanvasResize(image, CanvasParamsFrom(options));
}

}  // namespace

CropParams CropParamsFrom(const TOptionsInfo& o) {
  CropParams p;
  // 0 is pixels and 1 is paper size; any other value, out-of-range ones included, is aspect ratio.
  p.method = o.CropMethod == 0   ? CropMethod::Pixels
             : o.CropMethod == 1 ? CropMethod::PaperSize
                                 : CropMethod::AspectRatio;
  p.width = o.CropW;
  p.height = o.CropH;
  p.useXY = o.CropUseXY;
  p.x = o.CropX;
  p.y = o.CropY;
  const bool paper = p.method == CropMethod::PaperSize;
  // The two sides come from the paper fields for a paper-size crop and from the ratio fields
  // otherwise, so a pixel crop also reads the ratio fields.
  p.sideA = DecimalTextValue(paper ? o.CropPW : o.CropRW);
  p.sideB = DecimalTextValue(paper ? o.CropPH : o.CropRH);
  // Only unit 1 means centimetres; every other value leaves the sides as they are.
  p.centimetres = o.CropUnit == 1;
  p.switchWH = o.CropSwitchWH;
  return p;
}

FlipRotateParams FlipRotateParamsFrom(const TOptionsInfo& o) {
  FlipRotateParams p;
  p.flipHorizontal = o.FlipHorizontal;
  p.flipVertical = o.FlipVertical;
  // RotateIndex is passed through as stored, and only when Rotate is set; otherwise there is no
  // turn.
  p.rotateDegrees = o.Rotate ? o.RotateIndex : 0;
  return p;
}

ResizeParams ResizeParamsFrom(const TOptionsInfo& o) {
  ResizeParams p;
  // The modes are exclusive: pixels when InPixel is set, else percentage, else one side.
  if (o.InPixel)
    p.mode = o.SmartCropping ? ResizeMode::SmartCrop : ResizeMode::Pixels;
  else
    p.mode = o.InPercentage ? ResizeMode::Percentage : ResizeMode::OneSide;
  p.width = o.resizeWidth;
  p.height = o.resizeHeight;
  p.preserveAspect = o.PreserveAspectRatio;
  p.onlyShrink = o.ResizeOnlyLargerThan;
  p.switchWH = o.SwitchWH;
  p.percentage = o.ResizePercentage;
  p.side = o.BasedSideNo;
  p.sideLength = o.BasedSize;
  p.filter = ResampleFilterFrom(o.ResizeFilter);
  return p;
}

CanvasParams CanvasParamsFrom(const TOptionsInfo& o) {
  CanvasParams p;
  p.inPixels = o.canvasInPixel;
  // The pixel fields are used in pixel mode and the second pair otherwise; the other pair is
  // ignored.
  p.width = o.canvasInPixel ? o.canvasW : o.canvasW2;
  p.height = o.canvasInPixel ? o.canvasH : o.canvasH2;
  p.expand = o.canvasExpand;
  p.hAlign = AlignFrom(o.canvasWAlign);
  p.vAlign = AlignFrom(o.canvasHAlign);
  p.switchForPortrait = o.canvasBasePortrait;
  p.background = o.canvasBackgroundColor;
  return p;
}

ResampleFilter ResampleFilterFrom(int index) {
  // This relies on the enum values running without gaps from None to Triangle; for example -1 maps
  // to FastLinear.
  if (index < int(ResampleFilter::None) || index > int(ResampleFilter::Triangle))
    return ResampleFilter::FastLinear;
  return ResampleFilter(index);
}

const OptionStep kCropStep{"crop", [](const TOptionsInfo& o) { return o.UseCrop; }, ApplyCrop};
const OptionStep kFlipRotateStep{"flip/rotate", [](const TOptionsInfo& o) { return o.UseRotate; },
                                 ApplyFlipRotate};
const OptionStep kResizeStep{"resize", [](const TOptionsInfo& o) { return o.UseResize; },
                             ApplyResize};
const OptionStep kCanvasStep{"canvas size", [](const TOptionsInfo& o) { return o.UseCanvasResize; },
                             ApplyCanvas};

}  // namespace bv
