#pragma once

// The metafile reader renders in a separate program, brisvane-wmf, found beside the running
// program or else in the build tree. These hooks let tests point it at another program and
// shorten the time it may take.

#include <QString>

namespace bv::codecs {

// The renderer the reader would run now; empty when none is found.
QString WmfHelperPath();

// Runs the given program instead of brisvane-wmf; an empty path restores the search.
void SetWmfHelperPathForTesting(const QString& path);
// Wall-clock limit for one rendering in milliseconds; 0 restores the default of 30 s.
void SetWmfTimeoutForTesting(int milliseconds);

}  // namespace bv::codecs
