#pragma once

#include <QString>

#include "options/PropertyStream.h"

namespace bv {

// Renders one stream object as its text form: "object" header, one "  Name = value" line per
// entry, "end"; pure ASCII, lines ended by CR LF, long strings split every 64 characters.
QString StreamToText(const StreamObject& object);

// Parses a text form back into a stream object. Fails on any malformed text.
bool TextToStream(const QString& text, StreamObject& out);

// Renders one value as it stands after " = " on a property line at the given nesting level.
QString ValueToText(const StreamValue& value, int level = 1);

// Parses one value as it stands after " = " (the whole text must be that one value).
bool TextToValue(const QString& text, StreamValue& out);

// The shortest decimal form of a real number with up to 15 significant digits and "." as the
// separator; "E" exponent form below 0.00001 or beyond 15 integer digits.
QString FormatFloat15(double value);

}  // namespace bv
