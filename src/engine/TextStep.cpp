#include "engine/TextStep.h"

#include <algorithm>
#include <cmath>

#include "engine/OptionSteps.h"
#include "engine/TextVariables.h"

// The text step: the stamp with file and Exif variables.

namespace bv {

TextStampParams TextParamsFrom(const TOptionsInfo& o) {
  TextStampParams p;
  p.fontFamily = o.TextFont;
  p.bold = o.TextStyle.has(fsBold);
  p.italic = o.TextStyle.has(fsItalic);
  p.underline = o.TextStyle.has(fsUnderline);
  p.strikeOut = o.TextStyle.has(fsStrikeOut);
  p.pointSize = o.TextSize;
  p.align = o.TextAlign;
  p.position = o.TextPosition;
  p.offsetX = o.TextX;
  p.offsetY = o.TextY;
  p.shadow = o.TextShadow;
  p.background = o.TextBackground;
  p.round = o.TextRound;
  p.textColor = o.TextColor;
  p.backgroundColor = o.TextBackgroundColor;
  p.opacity = int(std::nearbyint(std::clamp(o.TextTrans, 0, 100) * 255.0 / 100.0));
  return p;
}

namespace {

// Expands the text for this file and stamps it; a file whose text is blank gets none.
bool ApplyText(Image& image, const TOptionsInfo& o, const StepContext& context) {
  const QString text = ExpandTextVariables(o.Text, image, context.inputPath, context.outputPath);
  return StampText(image, SplitTextLines(text), TextParamsFrom(o));
}

}  // namespace

const OptionStep kTextStep{"text", [](const TOptionsInfo& o) { return o.UseText; }, ApplyText};

}  // namespace bv
