#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace bv {

// Tags of the property stream: one byte before every value.
enum StreamTag : std::uint8_t {
  tagInt8 = 0x02,
  tagInt16 = 0x03,
  tagInt32 = 0x04,
  tagExtended = 0x05,
  tagString = 0x06,
  tagIdent = 0x07,
  tagFalse = 0x08,
  tagTrue = 0x09,
  tagSet = 0x0B,
  tagLString = 0x0C,
  tagWString = 0x12,
  tagUtf8String = 0x14,
};

// One value of a stream entry, independent of any record: what the tag said and what followed.
struct StreamValue {
  enum class Type { Integer, Double, String, Ident, Boolean, Set };
  Type type = Type::Integer;
  std::int64_t i = 0;   // Integer (always within 32 bits in a binary stream)
  double d = 0;         // Double
  bool b = false;       // Boolean
  QString s;            // String, Ident
  QStringList members;  // Set
};

struct StreamEntry {
  QString name;
  StreamValue value;
};

// One object of the stream: class name, object name and its property entries in stream order.
struct StreamObject {
  QString className;
  QString objectName;
  std::vector<StreamEntry> entries;
};

// Appends the binary form of one object: signature, header, entries, the two end markers.
// Integers take the smallest integer tag; strings the tag the string rule chooses.
void EncodeStream(const StreamObject& object, QByteArray& out);

// Decodes one object from the start of data. Fails on a wrong signature, an unknown tag, a
// malformed name, child objects or data that ends early; bytes after the object are ignored.
bool DecodeStream(const QByteArray& data, StreamObject& out);

// Exact conversion of a double to the 10-byte extended-precision layout, and back with
// round-to-nearest-even where the extended value has more precision than a double.
std::array<std::uint8_t, 10> DoubleToExtended(double value);
double ExtendedToDouble(const std::uint8_t bytes[10]);

// True when name is a valid identifier: a letter or "_", then letters, digits or "_".
bool IsIdentifier(const QString& name);

}  // namespace bv
