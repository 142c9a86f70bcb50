#pragma once

#include <QByteArray>
#include <QString>

#include "options/PropertyStream.h"
#include "options/PropertyTable.h"

namespace bv {

// --- the table-driven core, for any record class ------------------------------------------

// The stream object of a record: integers, Booleans, colours and sets always; doubles only when
// not 0; strings only when not empty; sub-records never.
StreamObject RecordToStream(const RecordClass& cls, const void* record);

// Applies the entries of a stream object to a record of the expected class. Fails when the class
// is not registered or not the expected one, a name is not a property of it, or a value is of a
// kind the property does not accept; the record may then be partly changed.
bool ApplyStream(const StreamObject& object, const RecordClass& expected, void* record);

// Sets one property from a stream value when the property accepts it; otherwise changes nothing.
bool ApplyValue(const PropertyDef& property, const StreamValue& value, void* record);

// --- one record type ----------------------------------------------------------------------

// Appends one property stream of the record.
template <class R>
void WriteRecord(const R& record, QByteArray& out) {
  EncodeStream(RecordToStream(RecordClassOf<R>(), &record), out);
}

// Reads one property stream of class R into a fresh record. On success out receives it; on any
// failure out is left as it was.
template <class R>
bool ReadRecord(const QByteArray& data, R& out) {
  StreamObject object;
  R fresh{};
  if (!DecodeStream(data, object) || !ApplyStream(object, RecordClassOf<R>(), &fresh)) return false;
  out = std::move(fresh);
  return true;
}

// The text form of the record (through its property stream).
QString StreamBytesToText(const QByteArray& stream);
template <class R>
QString RecordToText(const R& record) {
  QByteArray bytes;
  WriteRecord(record, bytes);
  return StreamBytesToText(bytes);
}

// Reads a record of class R from its text form (through a property stream). On any failure out
// is left as it was.
bool TextToStreamBytes(const QString& text, QByteArray& stream);
template <class R>
bool TextToRecord(const QString& text, R& out) {
  QByteArray bytes;
  return TextToStreamBytes(text, bytes) && ReadRecord(bytes, out);
}

}  // namespace bv
