#pragma once

#include <QString>

#include "options/PropertyTable.h"

namespace bv {

// The record classes a stream may name: TOptionsInfo, TIOParas, TResizerSettings and
// TProgramSettings. Returns nullptr for any other class name.
const RecordClass* FindRecordClass(const QString& className);

}  // namespace bv
