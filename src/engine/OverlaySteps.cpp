/*
 * Connects the border and watermark steps to the option table. Each row's predicate reads one
 * switch of the options, and its operation copies the option fields into the imaging parameter
 * structs before calling the drawing routine. The watermark picture comes from the run's shared
 * resources when there are any; otherwise it is loaded from its file on each call.
 */
#include "engine/OverlaySteps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/OptionSteps.h"
#include "engine/RunResources.h"
#include "imaging/NativePath.h"

// The overlay steps: borders and watermark.

namespace bv {

BorderParams BorderParamsFrom(const TOptionsInfo& o) {
  BorderParams p;
  p.innerFrame = o.InFrame;
  p.innerDistance = o.InFD;
  p.innerLineWidth = o.InFW;
  p.innerLineColor = o.InFC;
  p.innerFillColor = o.InFFC;
  p.innerFillOpacity = o.InFO;
  p.frame1 = {o.Frame1, o.F1W, o.F1C};
  p.frame2 = {o.Frame2, o.F2W, o.F2C};
  p.frame3 = {o.Frame3, o.F3W, o.F3C};
  p.shadow = o.BorderShadow;
  p.shadowRadius = o.RadiusEdit;
  p.shadowDepth = o.DepthEdit;
  p.shadowBackground = o.ShadowBK;
  p.shadowColor = o.ShadowColor;
  return p;
}

WatermarkParams WatermarkParamsFrom(const TOptionsInfo& o) {
  WatermarkParams p;
  p.position = o.WaterPosition;
  p.offsetX = o.WaterX;
  p.offsetY = o.WaterY;
  p.shadow = o.WaterShadow;
  p.background = o.WaterBackground;
  p.round = o.WaterRound;
  // WaterTrans is clamped to 0..100 first, so 150 counts as 100 and gives 255, while 50 gives
  // 127.5, which rounds to the even 128.
  p.opacity = int(std::nearbyint(std::clamp(o.WaterTrans, 0, 100) * 255 / 100.0));
  return p;
}

namespace {

bool ApplyBorder(Image& image, const TOptionsInfo& options, const StepContext&) {
  return ApplyBorderEffects(image, BorderParamsFrom(options));
}

// The run's decoded watermark when there is one, else the file read now (the previews).
std::shared_ptr<const Image> WatermarkFor(const TOptionsInfo& options, const StepContext& context,
                                          QString& error) {
  // The error string is handed to Current, so when it returns null the throw below carries
  // whatever reason it wrote there.
  if (context.resources && context.resources->watermark)
    return context.resources->watermark->Current(&error);
  auto image = std::make_shared<Image>();
  std::string message;
  if (LoadWatermark(NativePath(options.ImageFilename), *image, &message)) return image;
  error = QStringLiteral("cannot read the watermark file: ") + QString::fromStdString(message);
  return nullptr;
}

bool ApplyWatermark(Image& image, const TOptionsInfo& options, const StepContext& context) {
  QString error;
  const std::shared_ptr<const Image> watermark = WatermarkFor(options, context, error);
  // A watermark file that is missing or unreadable stamps nothing; the step says why.
  if (!watermark) throw std::runtime_error(error.toStdString());
  return StampWatermark(image, *watermark, WatermarkParamsFrom(options));
}

}  // namespace

const OptionStep kBorderStep{"border effects", [](const TOptionsInfo& o) { return o.UseBorder; },
                             ApplyBorder};
const OptionStep kWatermarkStep{"watermark", [](const TOptionsInfo& o) { return o.UseWatermark; },
                                ApplyWatermark};

}  // namespace bv
