#pragma once

#include <QString>
#include <QStringList>
#include <span>

#include "imaging/Image.h"

namespace bv {

// The variables of the text stamp: literal tokens such as "($A)" or "($H1)" in the text,
// replaced by the image's size, the output file's name, the source file's dates, Exif values
// and the JPEG comment.

// One entry of the "Insert a Variable" menu: the token it inserts, its caption, and the caption
// of the submenu it sits in (empty for the top level).
struct TextVariable {
  const char* token;
  const char* caption;
  const char* submenu;
};

// Every variable in menu order.
std::span<const TextVariable> TextVariables();

// Expands the variables of `text` for one file: `image` is the working image as the steps before
// the text step left it (its size and the metadata its loader read), `sourcePath` the file it was
// loaded from and `destinationPath` the output file (empty in previews). Tokens match in any
// letter case; text that is no token stays as it is. Returns the empty text when gathering the
// values fails, so that nothing is drawn for that file. Thread-safe.
QString ExpandTextVariables(const QString& text, const Image& image, const QString& sourcePath,
                            const QString& destinationPath);

// Splits expanded text into its lines at CR LF, CR or LF.
QStringList SplitTextLines(const QString& text);

// The short number form of the values: rounded to two decimals (halves to even), then written
// with up to 10 significant digits, no trailing zeros and "." as the decimal point (5.6, 35,
// 0.33, 2.83).
QString ShortNumber(double value);

}  // namespace bv
