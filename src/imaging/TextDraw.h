#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

#include "imaging/Image.h"
#include "imaging/Overlay.h"

namespace bv {

// The text stamp: lines of text laid out in a box (paragraphs word-wrapped to the image), with an
// optional background, rounded corners and soft shadow, placed at one of the seven positions and
// blended onto the image. Drawing uses Qt's font engine and needs a QGuiApplication (the command
// line makes one on the offscreen platform); it may run on worker threads.

struct TextStampParams {
  QString fontFamily;  // a missing family falls back as the system's font configuration decides
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int pointSize = 28;  // points at the screen resolution of 96 dpi
  int align = 0;       // 0 left, 1 centre, 2 right
  int position = 6;    // 0 Top-Left ... 6 Bottom-Right, as PlaceBox
  int offsetX = 0;
  int offsetY = 0;
  bool shadow = true;  // 1-pixel soft black shadow, offset (1, 1); the box grows by 3 pixels
  bool background = false;
  bool round = true;  // 5 x 5 corner ellipse
  Color textColor = clWhite;
  Color backgroundColor = 0x0000FF;
  int opacity = 255;  // 0 (invisible) .. 255 (opaque)
};

// The colour that marks the transparent part of a box drawn without background: RGB(7, 77, 117).
inline constexpr Rgb kTextBoxKey{7, 77, 117};
// The colour that marks the transparent part of the layer of a box with background.
inline constexpr Rgb kTextLayerKey{1, 11, 111};

// One paragraph of the box: its lines after word wrapping, and where it starts.
struct TextParagraph {
  QStringList lines;
  int top = 0;
  int height = 0;
};

// The measured and drawn text box.
struct TextBox {
  QFont font;
  int lineHeight = 0;
  int wrapWidth = 0;
  int width = 0;   // widest paragraph + 8
  int height = 0;  // paragraph heights + 3 between paragraphs + 2
  std::vector<TextParagraph> paragraphs;
  // width x height: the text in the text colour on the background colour (smoothed) or on the
  // key colour kTextBoxKey (unsmoothed, so that no edge pixel blends with the key).
  Image bitmap;
};

// The font of the stamp: family, style set and size in pixels for 96 dpi, smoothed or not.
QFont TextStampFont(const TextStampParams& params, bool smooth);

// The width paragraphs are wrapped to on an image imageWidth wide: max(10, W - 12), less the
// horizontal offset for the left positions, less twice its size for the centred ones, plus it for
// the right ones, less 2 with a shadow, and at least 100.
int TextWrapWidth(const TextStampParams& params, int imageWidth);

// Measures and draws the box of the given lines (an empty or blank line counts as one space, so
// it keeps its height; a word wider than the wrap width is cut with an ellipsis; "&" is a plain
// character). False when the box is too large to allocate.
bool BuildTextBox(const QStringList& lines, const TextStampParams& params, int imageWidth,
                  TextBox& box);

// The top-left corner of the box on the image; the box counts 3 more pixels each way with a
// shadow. The box may lie partly or wholly outside the image.
BoxPosition PlaceTextBox(const TextBox& box, const TextStampParams& params, int imageWidth,
                         int imageHeight);

// Stamps the lines onto the image; blank text draws nothing. Without a background the visible
// text is a second, smoothed pass over the (glyph-shaped) shadow. False, with the image as it
// was, when the text cannot be drawn (no GUI application, a box too large).
bool StampText(Image& image, const QStringList& lines, const TextStampParams& params,
               std::string* error = nullptr);

}  // namespace bv
