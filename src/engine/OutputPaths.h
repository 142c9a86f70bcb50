#pragma once

#include <QString>

#include "imaging/Image.h"

namespace bv {

// The output format of a format index; any index outside the list counts as JPEG.
OutputFormat OutputFormatFromIndex(int index);

// ".jpg", ".bmp", ".gif", ".png", ".jp2", ".tif" by format index; ".jpg" for any other index.
QString OutputExtension(int outputFormat);

// The file-name part of a display name without its last extension. A name without a dot, or
// whose only dot is its first character, stays whole (".hidden" stays ".hidden").
QString NameWithoutExtension(const QString& displayName);

// The output folder as a run uses it: with a trailing separator added when it has none, so that
// folders typed with and without one give identical output paths.
QString OutputFolderWithSeparator(const QString& folder);

// A path in the form used to compare paths within one run: absolute, with links resolved (of
// the file when it exists, else of its folder); case-folded where names ignore case.
QString ComparablePath(const QString& path);

}  // namespace bv
