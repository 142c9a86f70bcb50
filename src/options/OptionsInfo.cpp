/*
 * Ties TOptionsInfo to the property machinery, converts the crop texts between doubles and
 * locale-independent decimal text, and tidies a watermark setting that names no file. The property
 * table is built once, on first use, and lists every struct member in declaration order. The
 * decimal reader accepts only plain C-locale numbers and turns anything else into 0. The watermark
 * step is meant for the moment a record enters the options dialog, and it changes only
 * ImageFilename and UseWatermark.
 */
#include "options/OptionsInfo.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "options/TextForm.h"

namespace bv {

// Three QString members are registered with BV_WIDE_PROPERTY: Text, TextFont and ImageFilename.
// The crop ratio and paper texts use BV_PROPERTY like the numbers, so a new text member must be
// given one of the two macros.
template <>
const RecordClass& RecordClassOf<TOptionsInfo>() {
  // One entry per property, in stored order.
  // clang-format off
  static const RecordClass table{"TOptionsInfo", {
      BV_PROPERTY(TOptionsInfo, UseResize),
      BV_PROPERTY(TOptionsInfo, InPixel),
      BV_PROPERTY(TOptionsInfo, InPercentage),
      BV_PROPERTY(TOptionsInfo, resizeWidth),
      BV_PROPERTY(TOptionsInfo, resizeHeight),
      BV_PROPERTY(TOptionsInfo, ResizePercentage),
      BV_PROPERTY(TOptionsInfo, PreserveAspectRatio),
      BV_PROPERTY(TOptionsInfo, SmartCropping),
      BV_PROPERTY(TOptionsInfo, ResizeOnlyLargerThan),
      BV_PROPERTY(TOptionsInfo, BasedOneSide),
      BV_PROPERTY(TOptionsInfo, BasedSideNo),
      BV_PROPERTY(TOptionsInfo, BasedSize),
      BV_PROPERTY(TOptionsInfo, FastResize),
      BV_PROPERTY(TOptionsInfo, ResizeFilter),
      BV_PROPERTY(TOptionsInfo, SwitchWH),
      BV_PROPERTY(TOptionsInfo, UseRotate),
      BV_PROPERTY(TOptionsInfo, FlipHorizontal),
      BV_PROPERTY(TOptionsInfo, FlipVertical),
      BV_PROPERTY(TOptionsInfo, Rotate),
      BV_PROPERTY(TOptionsInfo, RotateIndex),
      BV_PROPERTY(TOptionsInfo, UseCrop),
      BV_PROPERTY(TOptionsInfo, CropMethod),
      BV_PROPERTY(TOptionsInfo, CropUseXY),
      BV_PROPERTY(TOptionsInfo, CropX),
      BV_PROPERTY(TOptionsInfo, CropY),
      BV_PROPERTY(TOptionsInfo, CropW),
      BV_PROPERTY(TOptionsInfo, CropH),
      BV_PROPERTY(TOptionsInfo, CropRW),
      BV_PROPERTY(TOptionsInfo, CropRH),
      BV_PROPERTY(TOptionsInfo, CropPW),
      BV_PROPERTY(TOptionsInfo, CropPH),
      BV_PROPERTY(TOptionsInfo, CropUnit),
      BV_PROPERTY(TOptionsInfo, CropSwitchWH),
      BV_PROPERTY(TOptionsInfo, CropLossless),
      BV_PROPERTY(TOptionsInfo, UseCanvasResize),
      BV_PROPERTY(TOptionsInfo, canvasInPixel),
      BV_PROPERTY(TOptionsInfo, canvasW),
      BV_PROPERTY(TOptionsInfo, canvasH),
      BV_PROPERTY(TOptionsInfo, canvasW2),
      BV_PROPERTY(TOptionsInfo, canvasH2),
      BV_PROPERTY(TOptionsInfo, canvasBackgroundColor),
      BV_PROPERTY(TOptionsInfo, canvasExpand),
      BV_PROPERTY(TOptionsInfo, canvasWAlign),
      BV_PROPERTY(TOptionsInfo, canvasHAlign),
      BV_PROPERTY(TOptionsInfo, canvasBasePortrait),
      BV_PROPERTY(TOptionsInfo, UseColorDepth),
      BV_PROPERTY(TOptionsInfo, colorDepthIndex),
      BV_PROPERTY(TOptionsInfo, UseEffects),
      BV_PROPERTY(TOptionsInfo, brightness),
      BV_PROPERTY(TOptionsInfo, contrast),
      BV_PROPERTY(TOptionsInfo, gamma),
      BV_PROPERTY(TOptionsInfo, hue),
      BV_PROPERTY(TOptionsInfo, saturation),
      BV_PROPERTY(TOptionsInfo, lightness),
      BV_PROPERTY(TOptionsInfo, red),
      BV_PROPERTY(TOptionsInfo, green),
      BV_PROPERTY(TOptionsInfo, blue),
      BV_PROPERTY(TOptionsInfo, Sharpen),
      BV_PROPERTY(TOptionsInfo, grayScale),
      BV_PROPERTY(TOptionsInfo, Negative),
      BV_PROPERTY(TOptionsInfo, Sepia),
      BV_PROPERTY(TOptionsInfo, UseDPI),
      BV_PROPERTY(TOptionsInfo, DPIX),
      BV_PROPERTY(TOptionsInfo, DPIY),
      BV_PROPERTY(TOptionsInfo, UseText),
      BV_WIDE_PROPERTY(TOptionsInfo, Text),
      BV_PROPERTY(TOptionsInfo, TextAlign),
      BV_PROPERTY(TOptionsInfo, TextPosition),
      BV_PROPERTY(TOptionsInfo, TextShadow),
      BV_PROPERTY(TOptionsInfo, TextColor),
      BV_PROPERTY(TOptionsInfo, TextX),
      BV_PROPERTY(TOptionsInfo, TextY),
      BV_PROPERTY(TOptionsInfo, TextBackground),
      BV_PROPERTY(TOptionsInfo, TextBackgroundColor),
      BV_PROPERTY(TOptionsInfo, TextRound),
      BV_WIDE_PROPERTY(TOptionsInfo, TextFont),
      BV_PROPERTY(TOptionsInfo, TextStyle),
      BV_PROPERTY(TOptionsInfo, TextSize),
      BV_PROPERTY(TOptionsInfo, TextTrans),
      BV_PROPERTY(TOptionsInfo, UseWatermark),
      BV_WIDE_PROPERTY(TOptionsInfo, ImageFilename),
      BV_PROPERTY(TOptionsInfo, WaterPosition),
      BV_PROPERTY(TOptionsInfo, WaterX),
      BV_PROPERTY(TOptionsInfo, WaterY),
      BV_PROPERTY(TOptionsInfo, WaterShadow),
      BV_PROPERTY(TOptionsInfo, WaterBackground),
      BV_PROPERTY(TOptionsInfo, WaterRound),
      BV_PROPERTY(TOptionsInfo, WaterTrans),
      BV_PROPERTY(TOptionsInfo, UseBorder),
      BV_PROPERTY(TOptionsInfo, Frame1),
      BV_PROPERTY(TOptionsInfo, F1W),
      BV_PROPERTY(TOptionsInfo, F1C),
      BV_PROPERTY(TOptionsInfo, Frame2),
      BV_PROPERTY(TOptionsInfo, F2W),
      BV_PROPERTY(TOptionsInfo, F2C),
      BV_PROPERTY(TOptionsInfo, Frame3),
      BV_PROPERTY(TOptionsInfo, F3W),
      BV_PROPERTY(TOptionsInfo, F3C),
      BV_PROPERTY(TOptionsInfo, InFrame),
      BV_PROPERTY(TOptionsInfo, InFD),
      BV_PROPERTY(TOptionsInfo, InFW),
      BV_PROPERTY(TOptionsInfo, InFC),
      BV_PROPERTY(TOptionsInfo, InFFC),
      BV_PROPERTY(TOptionsInfo, InFO),
      BV_PROPERTY(TOptionsInfo, BorderShadow),
      BV_PROPERTY(TOptionsInfo, RadiusEdit),
      BV_PROPERTY(TOptionsInfo, DepthEdit),
      BV_PROPERTY(TOptionsInfo, ShadowBK),
      BV_PROPERTY(TOptionsInfo, ShadowColor),
  }};
  // clang-format on
  return table;
}

QString DecimalText(double value) {
  return FormatFloat15(value);
}

double DecimalTextValue(const QString& text) {
  // Only the form DecimalText writes is a value: a finite number without digit grouping.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = c.toDouble(text.trimmed(), &ok);
  // A failed parse and a non-finite result both give 0.0. Because of the trim, " 2.5 " reads 2.5,
  // while "1,000" reads 0 because group separators are rejected, and "abc" also reads 0.
  return ok && std::isfinite(v) ? v : 0.0;
}

// The order matters: the name is cleared first so that the second test also turns the watermark
// off when the file was missing. A name that was already empty turns it off too, whatever
// UseWatermark held. A directory path counts as missing because isFile is false, and a relative
// name is resolved against the current directory.
void ClearMissingWatermark(TOptionsInfo& options) {
  if (!options.ImageFilename.isEmpty() && !QFileInfo(options.ImageFilename).isFile())
    options.ImageFilename.clear();
  if (options.ImageFilename.isEmpty()) options.UseWatermark = false;
}

}  // namespace bv
