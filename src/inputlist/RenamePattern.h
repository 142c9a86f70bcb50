#pragma once

#include <QString>
#include <QStringList>

#include "inputlist/FileDateTaken.h"
#include "inputlist/FileNames.h"

namespace bv {

// Case of the extension appended to a name built from a pattern.
enum class ExtCase { NoChange, Lower, Upper };

// Builds a bare file name (with extension, without folder) from a pattern for the file at
// inputPath. The sequence counter is incremented first, on every call. Tokens, matched
// without regard to case and substituted in this order when the file exists: "*" base name,
// "$Y" "$M" "$D" "$H" "$N" "$S" date taken, "$P" parent folder name; then the first run of
// "#" becomes the counter zero-padded to the run's width (never cut), keeping at most 100
// characters after it. `extension` (with or without its leading ".", "" for none) is
// appended: NoChange as given, Lower with A-Z lower-cased, Upper fully upper-cased.
QString ExpandRenamePattern(const QString& inputPath, const QString& pattern, int& sequenceCounter,
                            const QString& extension, ExtCase extCase);

// The message a run shows for an unusable pattern, or "" when the pattern can be used.
QString ValidateRenamePattern(const QString& pattern);

// True when the pattern numbers files, so the start number box is shown.
bool PatternUsesNumber(const QString& pattern);

// The counter in decimal, prefixed with "0" to at least `width` characters.
QString ZeroPadded(int counter, int width);

// Applies an extension case: NoChange keeps it, Lower lower-cases A-Z only, Upper upper-cases.
QString ApplyExtCase(const QString& extension, ExtCase extCase);

// The ready-made entries of the pattern box, in order; the first is its initial text.
QStringList RenamePatternPresets();

// The text of the "?" button's information box.
QString RenameHelpText();

// The permanent tip label of the Batch Rename page.
QString RenameTipsText();

inline constexpr int kMaxTailAfterNumber = 100;
inline constexpr const char* kRenamePatternMessage =
    "At least one # or a * should be used in rename format string.";

}  // namespace bv
