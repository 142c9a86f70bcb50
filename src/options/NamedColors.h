#pragma once

#include <QString>

#include "imaging/Color.h"

namespace bv {

// The colour names the stream writes as identifiers: the standard colours, clNone, clDefault
// and the system colour codes (0x80000000 plus the system colour index).
// ColorName gives the name of a value that has one; ColorFromName matches without regard to case.
bool ColorName(Color value, QString* name);
bool ColorFromName(const QString& name, Color* value);

}  // namespace bv
