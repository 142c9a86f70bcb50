#include "imaging/TextDraw.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace bv {

namespace {

// Point sizes are turned into pixels at the screen resolution the window and the command line
// share, rounded as the points-to-pixels conversion of the platform rounds.
constexpr int kScreenDpi = 96;

QColor ToQColor(Color c) {
  return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

bool Blank(const QString& s) {
  return s.trimmed().isEmpty();
}

// Splits a paragraph into lines no wider than `width`: words (runs without spaces) are added
// while the line fits; the spaces at a break are dropped; a word wider than the width on its own
// line is cut with an ellipsis. Spaces before the first word stay, spaces after the last go.
void WrapParagraph(const QString& text, const QFontMetrics& fm, int width, TextParagraph& out) {
  auto fitWord = [&](const QString& word) {
    return fm.horizontalAdvance(word) <= width ? word : fm.elidedText(word, Qt::ElideRight, width);
  };
  QString line;
  bool hasWord = false;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    qsizetype j = i;
    while (j < n && text[j] == QLatin1Char(' ')) ++j;
    qsizetype k = j;
    while (k < n && text[k] != QLatin1Char(' ')) ++k;
    const QString spaces = text.mid(i, j - i), word = text.mid(j, k - j);
    i = k;
    if (word.isEmpty()) {
      if (!hasWord) line += spaces;  // a paragraph of spaces only
      break;
    }
    const QString candidate = line + spaces + word;
    if (fm.horizontalAdvance(candidate) <= width) {
      line = candidate;
    } else {
      if (hasWord) out.lines << line;
      line = fitWord(word);
    }
    hasWord = true;
  }
  out.lines << line;
}

// Copies an RGB32 or ARGB32 QImage into an Image of the same size (with alpha when asked).
bool FromQImage(const QImage& q, Image& out, bool withAlpha) {
  if (!out.allocate(q.width(), q.height(), withAlpha)) return false;
  for (int y = 0; y < q.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(q.constScanLine(y));
    std::uint8_t* d = out.row(y);
    std::uint8_t* a = withAlpha ? out.alphaRow(y) : nullptr;
    for (int x = 0; x < q.width(); ++x, d += 3) {
      d[0] = std::uint8_t(qRed(s[x]));
      d[1] = std::uint8_t(qGreen(s[x]));
      d[2] = std::uint8_t(qBlue(s[x]));
      if (a) a[x] = std::uint8_t(qAlpha(s[x]));
    }
  }
  return true;
}

bool Fits(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= ImageLimits::kMaxSide && h <= ImageLimits::kMaxSide &&
         w * h <= ImageLimits::kMaxPixels;
}

// Draws the paragraphs of the box with the given font, each line aligned inside the rectangle
// from x = 3 to x = width - 3 of its paragraph.
void DrawParagraphs(QPainter& p, const TextBox& box, const QFont& font, int align) {
  p.setFont(font);
  const QFontMetrics fm(font);
  const int inner = box.width - 6;
  for (const TextParagraph& para : box.paragraphs) {
    for (qsizetype i = 0; i < para.lines.size(); ++i) {
      const int w = fm.horizontalAdvance(para.lines[i]);
      int x = 3;
      if (align == 1) x = 3 + (inner - w) / 2;
      if (align == 2) x = box.width - 3 - w;
      p.drawText(QPoint(x, para.top + int(i) * box.lineHeight + fm.ascent()), para.lines[i]);
    }
  }
}

bool HaveGuiApplication() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

QFont TextStampFont(const TextStampParams& params, bool smooth) {
  QFont font(params.fontFamily);
  const int points = std::clamp(params.pointSize, 1, 10000);
  font.setPixelSize((points * kScreenDpi + 36) / 72);
  font.setBold(params.bold);
  font.setItalic(params.italic);
  font.setUnderline(params.underline);
  font.setStrikeOut(params.strikeOut);
  font.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
  return font;
}

int TextWrapWidth(const TextStampParams& params, int imageWidth) {
  std::int64_t w = std::max<std::int64_t>(10, std::int64_t(imageWidth) - 12);
  const std::int64_t x = params.offsetX;
  switch (params.position) {
    case 0:
    case 4: w -= x; break;
    case 1:
    case 3:
    case 5: w -= 2 * (x < 0 ? -x : x); break;
    case 2:
    case 6: w += x; break;
    default: break;
  }
  if (params.shadow) w -= 2;
  w = std::max<std::int64_t>(100, w);
  return int(std::min<std::int64_t>(w, std::numeric_limits<int>::max() / 2));
}

bool BuildTextBox(const QStringList& lines, const TextStampParams& params, int imageWidth,
                  TextBox& box) {
  box.paragraphs.clear();
  box.font = TextStampFont(params, params.background);
  const QFontMetrics fm(box.font);
  box.lineHeight = fm.height();
  box.wrapWidth = TextWrapWidth(params, imageWidth);

  // Measure pass.
  std::int64_t widest = 0, height = 0;
  for (const QString& line : lines) {
    TextParagraph para;
    WrapParagraph(Blank(line) ? QStringLiteral(" ") : line, fm, box.wrapWidth, para);
    para.top = int(std::min<std::int64_t>(height, std::numeric_limits<int>::max()));
    para.height = int(para.lines.size()) * box.lineHeight;
    for (const QString& l : para.lines)
      widest = std::max<std::int64_t>(widest, fm.horizontalAdvance(l));
    height += para.height + 3;
    box.paragraphs.push_back(std::move(para));
    if (height > ImageLimits::kMaxSide) return false;
  }
  const std::int64_t wb = widest + 8;
  const std::int64_t hb = box.paragraphs.empty() ? 2 : height - 3 + 2;
  if (!Fits(wb, hb)) return false;
  box.width = int(wb);
  box.height = int(hb);

  // Draw pass.
  QImage canvas(box.width, box.height, QImage::Format_RGB32);
  if (canvas.isNull()) return false;
  canvas.fill(params.background ? ToQColor(params.backgroundColor)
                                : QColor(kTextBoxKey.r, kTextBoxKey.g, kTextBoxKey.b));
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing, params.background);
    p.setPen(ToQColor(params.textColor));
    DrawParagraphs(p, box, box.font, params.align);
  }
  return FromQImage(canvas, box.bitmap, false);
}

BoxPosition PlaceTextBox(const TextBox& box, const TextStampParams& params, int imageWidth,
                         int imageHeight) {
  const int r = params.shadow ? 3 : 0;
  return PlaceBox(params.position, imageWidth, imageHeight, box.width + r, box.height + r,
                  params.offsetX, params.offsetY);
}

bool StampText(Image& image, const QStringList& lines, const TextStampParams& params,
               std::string* error) {
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return false;
  };
  if (image.isEmpty() || std::all_of(lines.begin(), lines.end(), Blank)) return true;
  const int opacity = std::clamp(params.opacity, 0, 255);
  if (opacity == 0) return true;  // invisible
  if (!HaveGuiApplication()) return fail("text drawing needs a GUI application");

  TextBox box;
  if (!BuildTextBox(lines, params, image.width(), box)) return fail("the text box is too large");
  const BoxPosition at = PlaceTextBox(box, params, image.width(), image.height());
  const int r = params.shadow ? 3 : 0;

  // Everything is drawn before anything is blended, so a failure leaves the image untouched.
  Image layer;
  if (params.background || params.shadow) {
    const Rgb key = params.background ? kTextLayerKey : kTextBoxKey;
    if (!layer.allocate(box.width + r, box.height + r)) return fail("not enough memory");
    for (int y = 0; y < layer.height(); ++y)
      for (int x = 0; x < layer.width(); ++x) layer.setPixel(x, y, key);
    for (int y = 0; y < box.height; ++y)
      std::copy_n(box.bitmap.row(y), box.bitmap.rowBytes(), layer.row(y));
    KeyColorToTransparent(layer, key);
    ClipLayer(layer, box.width, box.height, params.round);
    if (params.shadow) AddLayerShadow(layer, Rgb{0, 0, 0}, 1, 1, 1);
  }
  Image smoothText;
  if (!params.background) {
    // The visible text: smoothed glyphs on a transparent box.
    QImage canvas(box.width, box.height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return fail("not enough memory");
    canvas.fill(Qt::transparent);
    {
      QPainter p(&canvas);
      p.setRenderHint(QPainter::TextAntialiasing, true);
      p.setPen(ToQColor(params.textColor));
      DrawParagraphs(p, box, TextStampFont(params, true), params.align);
    }
    if (!FromQImage(canvas.convertToFormat(QImage::Format_ARGB32), smoothText, true))
      return fail("not enough memory");
  }
  if (!layer.isEmpty()) BlendLayer(image, layer, at.x, at.y, opacity);
  if (!smoothText.isEmpty()) BlendLayer(image, smoothText, at.x, at.y, opacity);
  return true;
}

}  // namespace bv
