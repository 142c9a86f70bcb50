#pragma once

#include <QString>

#include "options/ResizerSettings.h"

namespace bv {

// Sets one property of the page settings, of its output format parameters or of its advanced
// options, found by its stored name ("JPEGQuality", or qualified: "IOPara.JPEGQuality"), from a
// value written as in the text form: True, 90, 1.5, 'text', clWhite, [fsBold].
// On failure nothing changes and *error names the culprit.
bool SetPropertyFromText(TResizerSettings& settings, const QString& name, const QString& valueText,
                         QString* error = nullptr);

}  // namespace bv
