/*
 * Resolves a stored class name to one of the four registered property tables, and looks up
 * properties within a table by exact name.
 */
#include "options/RecordRegistry.h"

#include "options/ProgramSettings.h"
#include "options/IOParas.h"
#include "options/OptionsInfo.h"
#include "options/ResizerSettings.h"

namespace bv {

const RecordClass* FindRecordClass(const QString& className) {
  for (const RecordClass* c :
       {&RecordClassOf<TOptionsInfo>(), &RecordClassOf<TIOParas>(),
        &RecordClassOf<TResizerSettings>(), &RecordClassOf<TProgramSettings>()})
    if (className == QLatin1String(c->className)) return c;
  return nullptr;
}

// Linear search with a case-sensitive exact match. The first property with the name wins.
const PropertyDef* RecordClass::find(const QString& name) const {
  for (const PropertyDef& p : properties)
    if (name == QLatin1String(p.name)) return &p;
  return nullptr;
}

}  // namespace bv
