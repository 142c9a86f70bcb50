/*
 * Sets one property, found by name in the settings record or one of its two sub-records, from
 * text. The name is split at its first dot, the value text is parsed with TextToValue, and both go
 * to ApplyValue. Every failure returns false and, when error is given, a message quoting the
 * input.
 */
#include "options/SetProperty.h"

#include "options/RecordIO.h"
#include "options/TextForm.h"

namespace bv {

namespace {

struct Target {
  const char* qualifier;
  const RecordClass* cls;
  void* record;
};

}  // namespace

bool SetPropertyFromText(TResizerSettings& settings, const QString& name, const QString& valueText,
                         QString* error) {
  // A bare name is looked up in this order and set on the first record that has it.
  const Target targets[] = {
      {"", &RecordClassOf<TResizerSettings>(), &settings},
      {"IOPara", &RecordClassOf<TIOParas>(), &settings.IOPara},
      {"AdvancedOptions", &RecordClassOf<TOptionsInfo>(), &settings.AdvancedOptions},
  };
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  const QString qualifier = dot < 0 ? QString() : name.left(dot);
  const QString bare = dot < 0 ? name : name.mid(dot + 1);
  const PropertyDef* prop = nullptr;
  void* record = nullptr;
  for (const Target& t : targets) {
    if (dot >= 0 && qualifier != QLatin1String(t.qualifier)) continue;
    // Record-kind properties are passed over, so naming IOPara itself is reported as unknown.
    if (const PropertyDef* p = t.cls->find(bare); p && p->kind != PropKind::Record) {
      prop = p;
      record = t.record;
      break;
    }
  }
  if (!prop) {
    if (error) *error = QStringLiteral("unknown property '%1'").arg(name);
    return false;
  }
  StreamValue value;
  if (!TextToValue(valueText, value)) {
    if (error) *error = QStringLiteral("malformed value '%1' for '%2'").arg(valueText, name);
    return false;
  }
  // ApplyValue changes the property only when it accepts the value.
  if (!ApplyValue(*prop, value, record)) {
    if (error) *error = QStringLiteral("wrong value '%1' for '%2'").arg(valueText, name);
    return false;
  }
  return true;
}

}  // namespace bv
