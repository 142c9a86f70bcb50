/*
 * Validates the Advanced Options record page by page and supplies the fixed captions and item
 * lists of its pages, along with conversions between dialog values and stored fields.
 * CheckAdvancedOptions tests each enabled page in a fixed order and returns the first failure with
 * its page index and message. Percentages are stored as integers in thousandths, and zero checks
 * round halves to even. Standard size items parse into sizes with fixed fallbacks.
 * StoreOptionsAside and RestoreOptionsAside round-trip a record through the record stream.
 */
#include "options/AdvancedOptionsRules.h"

#include <QFileInfo>
#include <cmath>

#include "options/RecordIO.h"

namespace bv {

namespace {

// Indexed by page index; the array length is fixed by kAdvancedPageCount.
constexpr const char* kPageCaptions[kAdvancedPageCount] = {
    "Resize  ",    "Rotate  ", "Crop  ", "Canvas  ",    "Color Depth  ",
    "Adjustments", "DPI",      "Text  ", "Watermark  ", "Border",
};

// Each preset pairs a percentage value with its caption.
constexpr Choice kPresetPercentages[] = {
    {25, "25%"},   {50, "50% (Half Size)"},     {150, "150%"}, {200, "200% (Double Size)"},
    {250, "250%"}, {300, "300% (Triple Size)"}, {400, "400%"}, {500, "500%"},
};

// Rounds to an integer with halves to the even neighbour, as every check of the dialog does.
double RoundEven(double v) {
  // Under the default rounding mode, round-to-nearest-even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2.
  return std::nearbyint(v);
}

bool RoundsToZero(double v) {
  // So 0.4 and 0.5 count as zero, but 0.6 does not.
  return RoundEven(v) == 0;
}

// The integer a preset item's part reads as, or the fallback when it is no integer.
int IntegerOr(const QString& text, int fallback) {
  bool ok = false;
  // Surrounding whitespace is ignored: " 480" reads as 480.
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

std::optional<OptionsCheckFailure> Fail(int page, const QString& message) {
  return OptionsCheckFailure{page, message};
}

}  // namespace

std::span<const char* const> AdvancedPageCaptions() {
  return kPageCaptions;
}

bool IsBlankText(const QString& text) {
  // Every character at or below 0x20, control characters included, counts as blank; empty text is
  // blank.
  for (const QChar c : text)
    if (c.unicode() > 0x20) return false;
  return true;
}

// The order of the checks decides which message is shown when several pages are unusable.
std::optional<OptionsCheckFailure> CheckAdvancedOptions(const TOptionsInfo& o) {
  if (o.UseResize) {
    if (o.InPixel) {
      if (o.resizeWidth == 0 || o.resizeHeight == 0) return Fail(kResizePage, kResizeSizeMessage);
    } else if (o.InPercentage) {
      // Stored 500 is 0.5%, which rounds to 0 and fails; stored 1500 is 1.5%, which rounds to 2
      // and passes.
      if (RoundsToZero(PercentFromStored(o.ResizePercentage)))
        return Fail(kResizePage, kResizePercentMessage);
    } else if (o.BasedSize == 0) {
      return Fail(kResizePage, kResizeSideMessage);
    }
  }
  // An enabled rotate page needs at least one flip or a rotation.
  if (o.UseRotate && !o.FlipHorizontal && !o.FlipVertical && !o.Rotate)
    return Fail(kRotatePage, kRotateMessage);
  if (o.UseCrop) {
    bool zero = false;
    // Methods 1 and 2 read decimal text fields; any other method uses the integer CropW and CropH.
    switch (o.CropMethod) {
      case 1:
        zero = RoundsToZero(DecimalTextValue(o.CropPW)) || RoundsToZero(DecimalTextValue(o.CropPH));
        break;
      case 2:
        zero = RoundsToZero(DecimalTextValue(o.CropRW)) || RoundsToZero(DecimalTextValue(o.CropRH));
        break;
      default: zero = o.CropW == 0 || o.CropH == 0; break;
    }
    if (zero) return Fail(kCropPage, kCropMessage);
  }
  // Canvas sizes are checked only when canvasExpand is off.
  if (o.UseCanvasResize && !o.canvasExpand) {
    const bool zero = o.canvasInPixel ? (o.canvasW == 0 || o.canvasH == 0)
                                      : (RoundsToZero(PercentFromStored(o.canvasW2)) ||
                                         RoundsToZero(PercentFromStored(o.canvasH2)));
    if (zero) return Fail(kCanvasPage, kCanvasMessage);
  }
  if (o.UseDPI && (o.DPIX == 0 || o.DPIY == 0)) return Fail(kDpiPage, kDpiMessage);
  if (o.UseText && IsBlankText(o.Text)) return Fail(kTextPage, kTextMessage);
  // The watermark image must be an existing regular file at the moment of the check.
  if (o.UseWatermark && !QFileInfo(o.ImageFilename).isFile())
    return Fail(kWatermarkPage, kWatermarkMessage);
  return std::nullopt;
}

double PercentFromStored(int stored) {
  return stored / 1000.0;
}

int StoredPercent(double percent) {
  // 12.3456% gives 12345.6, which rounds to 12346. Values outside int range clamp, and NaN fails
  // the first test and gives INT32_MIN.
  const double v = RoundEven(percent * 1000.0);
  if (!(v > INT32_MIN)) return INT32_MIN;
  if (!(v < INT32_MAX)) return INT32_MAX;
  return int(v);
}

int RotateRadioValue(int rotateIndex) {
  // Any other value, 0 included, maps to 270.
  return rotateIndex == 90 || rotateIndex == 180 ? rotateIndex : 270;
}

int ColorDepthRadioValue(int colorDepthIndex) {
  // An index not among the color depth choices falls back to 167.
  return FindChoice(ColorDepthChoices(), colorDepthIndex) != nullptr ? colorDepthIndex : 167;
}

int TextAlignValue(int textAlign) {
  return textAlign == 0 || textAlign == 1 ? textAlign : 2;
}

QString FontLabelText(const QString& family, int size, FontStyles styles) {
  // "Arial", 12, bold and italic gives " Arial,12, Bold, Italic": a leading space and no space
  // after the first comma.
  QString text = QLatin1Char(' ') + family + QLatin1Char(',') + QString::number(size);
  if (styles.has(fsBold)) text += QLatin1String(", Bold");
  if (styles.has(fsItalic)) text += QLatin1String(", Italic");
  if (styles.has(fsUnderline)) text += QLatin1String(", Underline");
  if (styles.has(fsStrikeOut)) text += QLatin1String(", StrikeOut");
  return text;
}

QStringList ResizeStandardSizes() {
  // The first item is the pick placeholder; "Screen Size" is resolved by StandardSizeOf.
  return {kPickStandardSize,
          QStringLiteral("100 x 75"),
          QStringLiteral("120 x 90"),
          QStringLiteral("160 x 120"),
          QStringLiteral("200 x 150"),
          QStringLiteral("320 x 240"),
          QStringLiteral("400 x 300"),
          QStringLiteral("640 x 480"),
          QStringLiteral("800 x 600"),
          QStringLiteral("1024 x 768"),
          QStringLiteral("1200 x 900"),
          QStringLiteral("1280 x 1024"),
          QStringLiteral("1600 x 1200"),
          QStringLiteral("2048 x 1536"),
          QStringLiteral("Screen Size")};
}

QStringList CropStandardSizes() {
  return {kPickStandardSize,
          QStringLiteral("100 x 75"),
          QStringLiteral("120 x 90"),
          QStringLiteral("160 x 120"),
          QStringLiteral("200 x 150"),
          QStringLiteral("320 x 240"),
          QStringLiteral("400 x 300"),
          QStringLiteral("640 x 480"),
          QStringLiteral("800 x 600"),
          QStringLiteral("1024 x 768"),
          QStringLiteral("1200 x 900"),
          QStringLiteral("1600 x 1200")};
}

QStringList OneSideSizes() {
  QStringList items{kPickStandardSize};
  for (int n :
       {100, 120, 160, 200, 320, 400, 480, 600, 640, 768, 800, 900, 1024, 1200, 1280, 1600, 2000})
    items << QString::number(n);
  // The screen items are resolved by OneSideSizeOf against the screen size passed to it.
  items << QStringLiteral("Screen Width") << QStringLiteral("Screen Height");
  return items;
}

std::span<const Choice> PresetPercentages() {
  return kPresetPercentages;
}

std::optional<QSize> StandardSizeOf(const QString& item, QSize screen) {
  if (item == kPickStandardSize) return std::nullopt;
  if (item == QLatin1String("Screen Size")) return screen;
  const qsizetype x = item.indexOf(QLatin1Char('x'));
  // Without an "x" the width part is empty and the height part is the whole item.
  const QString width = x < 0 ? QString() : item.left(x);
  const QString height = x < 0 ? item : item.mid(x + 1);
  // "640 x 480" splits at the "x" into "640 " and " 480", giving 640x480; a part that is not an
  // integer falls back to 800 wide or 600 high.
  return QSize(IntegerOr(width, 800), IntegerOr(height, 600));
}

std::optional<int> OneSideSizeOf(const QString& item, QSize screen) {
  if (item == kPickStandardSize) return std::nullopt;
  if (item == QLatin1String("Screen Width")) return screen.width();
  if (item == QLatin1String("Screen Height")) return screen.height();
  // Any other item that is not an integer reads as 800.
  return IntegerOr(item, 800);
}

QByteArray StoreOptionsAside(const TOptionsInfo& record) {
  QByteArray bytes;
  WriteRecord(record, bytes);
  return bytes;
}

bool RestoreOptionsAside(const QByteArray& stream, TOptionsInfo& record) {
  // A stream leaves out empty texts and zero reals: they start out so here, not at their
  // defaults, so that the record comes back exactly as it was stored.
  const RecordClass& cls = RecordClassOf<TOptionsInfo>();
  // Starts from a default record; doubles and texts are then cleared, since the stream omits them
  // when zero or empty.
  TOptionsInfo restored;
  for (const PropertyDef& p : cls.properties) {
    if (p.kind == PropKind::Double || p.kind == PropKind::String || p.kind == PropKind::WideString)
      p.set(&restored, PropValue{});
  }
  StreamObject object;
  if (!DecodeStream(stream, object) || !ApplyStream(object, cls, &restored)) return false;
  // The record is replaced only when both decoding and applying succeed, and is left as it was
  // otherwise.
  record = std::move(restored);
  return true;
}

}  // namespace bv
