/*
 * Connects a record's property table to the generic stream object. RecordToStream reads each
 * member through its getter and maps the property kind to a stream value type. ApplyValue goes the
 * other way, checking that the value type fits the kind before calling the setter. ApplyStream
 * checks that the stream's class matches the expected table, then applies each entry by name.
 * StreamBytesToText and TextToStreamBytes convert between the binary and text forms through a
 * decoded StreamObject.
 */
#include "options/RecordIO.h"

#include "options/NamedColors.h"
#include "options/RecordRegistry.h"
#include "options/TextForm.h"

namespace bv {

namespace {

// The font style set's members, in the order they are always listed.
constexpr struct {
  const char* name;
  FontStyle style;
} kFontStyles[] = {{"fsBold", fsBold},
                   {"fsItalic", fsItalic},
                   {"fsUnderline", fsUnderline},
                   {"fsStrikeOut", fsStrikeOut}};

}  // namespace

// Entries appear in table order. Record-kind properties have no getter, so they are skipped before
// p.get is called.
StreamObject RecordToStream(const RecordClass& cls, const void* record) {
  StreamObject obj;
  obj.className = QLatin1String(cls.className);
  using T = StreamValue::Type;
  for (const PropertyDef& p : cls.properties) {
    if (p.kind == PropKind::Record) continue;
    PropValue v;
    p.get(record, v);
    StreamEntry e;
    e.name = QLatin1String(p.name);
    switch (p.kind) {
      case PropKind::Integer:
        e.value.type = T::Integer;
        e.value.i = v.i;
        break;
      case PropKind::Boolean:
        e.value.type = T::Boolean;
        e.value.b = v.b;
        break;
      case PropKind::Double:
        if (v.d == 0) continue;
        e.value.type = T::Double;
        e.value.d = v.d;
        break;
      case PropKind::String:
      case PropKind::WideString:
        if (v.s.isEmpty()) continue;
        e.value.type = T::String;
        e.value.s = v.s;
        break;
      case PropKind::Colour:
        // A named colour becomes an identifier, and any other value is written as its raw 32 bits.
        if (ColorName(static_cast<Color>(v.i), &e.value.s)) {
          e.value.type = T::Ident;
        } else {
          e.value.type = T::Integer;
          e.value.i = v.i;
        }
        break;
      case PropKind::FontStyles:
        e.value.type = T::Set;
        // Members are listed in kFontStyles order whatever order the bits were set in. No bits
        // gives an empty set, which is still written.
        for (const auto& fs : kFontStyles)
          if (v.i & fs.style) e.value.members << QLatin1String(fs.name);
        break;
      case PropKind::Record: continue;
    }
    obj.entries.push_back(std::move(e));
  }
  return obj;
}

bool ApplyValue(const PropertyDef& p, const StreamValue& value, void* record) {
  using T = StreamValue::Type;
  // A Double-typed value is never accepted where a 32-bit integer is required, even when it is
  // whole.
  const bool isInt32 = value.type == T::Integer && value.i >= INT32_MIN && value.i <= INT32_MAX;
  PropValue v;
  switch (p.kind) {
    case PropKind::Integer:
      if (!isInt32) return false;
      v.i = static_cast<std::int32_t>(value.i);
      break;
    case PropKind::Boolean:
      if (value.type != T::Boolean) return false;
      v.b = value.b;
      break;
    case PropKind::Double:
      // An integer is accepted for a double property and widened.
      if (value.type == T::Double)
        v.d = value.d;
      else if (value.type == T::Integer)
        v.d = static_cast<double>(value.i);
      else
        return false;
      break;
    case PropKind::String:
    case PropKind::WideString:
      if (value.type != T::String) return false;
      v.s = value.s;
      break;
    case PropKind::Colour:
      if (isInt32) {
        v.i = static_cast<std::int32_t>(value.i);
      } else if (value.type == T::Ident) {
        Color c;
        if (!ColorFromName(value.s, &c)) return false;
        v.i = static_cast<std::int32_t>(c);
      } else {
        return false;
      }
      break;
    case PropKind::FontStyles:
      if (value.type != T::Set) return false;
      for (const QString& m : value.members) {
        bool known = false;
        for (const auto& fs : kFontStyles)
          if (m.compare(QLatin1String(fs.name), Qt::CaseInsensitive) == 0) {
            v.i |= fs.style;
            known = true;
          }
        if (!known) return false;
      }
      break;
    case PropKind::Record: return false;
  }
  p.set(record, v);
  return true;
}

bool ApplyStream(const StreamObject& object, const RecordClass& expected, void* record) {
  const RecordClass* cls = FindRecordClass(object.className);
  // Compares table addresses, so the class must be both registered and the very table the caller
  // expected.
  if (cls != &expected) return false;
  for (const StreamEntry& e : object.entries) {
    const PropertyDef* p = cls->find(e.name);
    // Entries already applied stay in the record when a later one fails. ReadRecord avoids this by
    // applying into a fresh copy.
    if (!p || !ApplyValue(*p, e.value, record)) return false;
  }
  return true;
}

QString StreamBytesToText(const QByteArray& stream) {
  StreamObject object;
  // A stream that fails to decode gives an empty string.
  if (!DecodeStream(stream, object)) return {};
  return StreamToText(object);
}

bool TextToStreamBytes(const QString& text, QByteArray& stream) {
  StreamObject object;
  if (!TextToStream(text, object)) return false;
  // stream is cleared only after the text has parsed, so a failed parse leaves it as it was.
  stream.clear();
  EncodeStream(object, stream);
  return true;
}

}  // namespace bv
