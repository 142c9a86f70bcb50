/*
 * Builds the layers the design previews show and converts Images to QImage for painting. The text
 * layer is drawn with QPainter into an RGB32 bitmap, copied into an Image over a key colour, then
 * passed through the shared KeyColorToTransparent, ClipLayer and AddLayerShadow operations. The
 * watermark layer reuses BuildWatermarkLayer without its shadow and adds one with a larger offset
 * itself. ToQImage turns either result into ARGB32, fully opaque where the Image has no alpha
 * plane.
 */
#include "ui/advanced/PreviewLayers.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

#include "imaging/Overlay.h"

namespace bv {

namespace {

QColor ToQColor(Color c) {
  return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// qint64 keeps w * h from overflowing; both sides must be positive and within the image limits.
bool Fits(qint64 w, qint64 h) {
  return w > 0 && h > 0 && w <= ImageLimits::kMaxSide && h <= ImageLimits::kMaxSide &&
         w * h <= ImageLimits::kMaxPixels;
}

void Fill(Image& image, Rgb c) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, c);
}

}  // namespace

bool BuildTextPreviewLayer(const QStringList& lines, const TextStampParams& params, Image& layer) {
  // QFont and QFontMetrics need a QGuiApplication; under a plain QCoreApplication, or none, the
  // layer is not built.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QFont font = TextStampFont(params, true);
  const QFontMetrics fm(font);
  const int lineHeight = fm.height();
  QStringList padded;
  qint64 width = 0;
  // An empty list is drawn as one empty line so the layer still has a size; the width is that of
  // the widest padded line.
  for (const QString& line : lines.isEmpty() ? QStringList{QString()} : lines) {
    padded << QLatin1Char(' ') + line + QLatin1Char(' ');
    width = std::max<qint64>(width, fm.horizontalAdvance(padded.back()));
  }
  // Two lines of height 16 give 2 * (16 + 3) + 2 = 40 pixels.
  const qint64 height = qint64(padded.size()) * (lineHeight + 3) + 2;
  // The shadow needs a 3-pixel margin on the right and at the bottom, checked together with the
  // bitmap's size before allocating.
  const int r = params.shadow ? 3 : 0;
  if (!Fits(width + r, height + r)) return false;

  QImage bitmap(int(width), int(height), QImage::Format_RGB32);
  if (bitmap.isNull()) return false;
  bitmap.fill(params.background ? ToQColor(params.backgroundColor)
                                : QColor(kPreviewTextKey.r, kPreviewTextKey.g, kPreviewTextKey.b));
  {
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(ToQColor(params.textColor));
    for (qsizetype i = 0; i < padded.size(); ++i) {
      const int lineWidth = fm.horizontalAdvance(padded[i]);
      int x = 0;
      // align 1 centres and 2 right-aligns; any other value leaves the line at x = 0. A 60-pixel
      // line in a 100-pixel box centres at x = 20.
      if (params.align == 1) x = (int(width) - lineWidth) / 2;
      if (params.align == 2) x = int(width) - lineWidth;
      // drawText takes the baseline, so the ascent is added to the line's top.
      const int top = int(i) * (lineHeight + 3) + 2;
      p.drawText(QPoint(x, top + fm.ascent()), padded[i]);
    }
  }

  // The layer takes the key colour, then the bitmap; the key and whatever lies outside the
  // (rounded) box become transparent.
  const QRgb corner = bitmap.pixel(0, 0);
  // Without a background the key is read back from the corner, which lies above the first line
  // (lines start at y = 2), so it holds the fill colour as the bitmap stores it.
  const Rgb key = params.background ? kTextLayerKey
                                    : Rgb{std::uint8_t(qRed(corner)), std::uint8_t(qGreen(corner)),
                                          std::uint8_t(qBlue(corner))};
  // The shadow margin is never drawn on, so it keeps the key colour and becomes transparent.
  if (!layer.allocate(int(width) + r, int(height) + r)) return false;
  Fill(layer, key);
  for (int y = 0; y < bitmap.height(); ++y) {
    // RGB32 scanlines are rows of QRgb words; only the three colour channels are copied.
    const QRgb* s = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
    for (int x = 0; x < bitmap.width(); ++x)
      layer.setPixel(
          x, y, {std::uint8_t(qRed(s[x])), std::uint8_t(qGreen(s[x])), std::uint8_t(qBlue(s[x]))});
  }
  KeyColorToTransparent(layer, key);
  // Clips to the bitmap's box, not the margin, rounding the corners when round is set.
  ClipLayer(layer, int(width), int(height), params.round);
  if (params.shadow) AddLayerShadow(layer, Rgb{0, 0, 0}, 1, 1, 1);
  return true;
}

bool BuildWatermarkPreviewLayer(const Image& watermark, const WatermarkParams& params,
                                Image& layer) {
  // The body is the conversion's layer minus its shadow, which is added below at the preview's
  // offset.
  WatermarkParams flat = params;
  flat.shadow = false;
  Image body;
  if (!BuildWatermarkLayer(watermark, flat, body)) return false;
  if (!params.shadow) {
    layer = std::move(body);
    return true;
  }
  // The shadow margin, then the preview's own shadow offset.
  if (!layer.allocate(body.width() + 3, body.height() + 3, true)) return false;
  std::fill_n(layer.alphaData(), std::size_t(layer.width()) * std::size_t(layer.height()), 0);
  for (int y = 0; y < body.height(); ++y) {
    // Each body row is copied to the start of the wider layer row, then its alpha values one by
    // one.
    std::copy_n(body.row(y), body.rowBytes(), layer.row(y));
    for (int x = 0; x < body.width(); ++x) layer.alphaRow(y)[x] = body.alphaAt(x, y);
  }
  // Offset 2 right and 2 down, where the text preview uses 1.
  AddLayerShadow(layer, Rgb{0, 0, 0}, 2, 2, 1);
  return true;
}

QImage ToQImage(const Image& image) {
  if (image.isEmpty()) return {};
  QImage out(image.width(), image.height(), QImage::Format_ARGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* s = image.row(y);
    const std::uint8_t* a = image.hasAlpha() ? image.alphaRow(y) : nullptr;
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    // s steps 3 bytes per pixel, read as red, green, blue; without an alpha plane every pixel gets
    // 255.
    for (int x = 0; x < image.width(); ++x, s += 3) d[x] = qRgba(s[0], s[1], s[2], a ? a[x] : 255);
  }
  return out;
}

}  // namespace bv
