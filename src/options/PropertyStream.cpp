/*
 * Reads and writes one object of the binary property stream: a four-byte signature, a class name
 * and an object name as short strings, then name/tagged-value entries, a zero byte ending the
 * entries and a zero byte for an empty child list. ByteReader checks the bounds of every read, so
 * malformed or truncated data makes DecodeStream return false instead of reading past the end.
 * ReadValue and PutValue map each tag to a StreamValue and back. The Put helpers choose the
 * smallest integer tag and the shortest string form. Doubles travel as 10-byte extended-precision
 * numbers through DoubleToExtended and ExtendedToDouble.
 */
#include "options/PropertyStream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace bv {

namespace {

// DecodeStream requires these four bytes at offset 0, and EncodeStream writes them first.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

// Byte strings of the narrow tags are in the Western Windows code page; its 0x80..0x9F block
// differs from Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Maps bytes 0x80..0x9F through the table and every other byte directly to the code point of the
// same value. Example: byte 0x80 becomes U+20AC, while byte 0xE9 stays U+00E9.
QString FromCodePage(const char* p, qsizetype n) {
  QString s(n, Qt::Uninitialized);
  for (qsizetype k = 0; k < n; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    s[k] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(c);
  }
  return s;
}

// Bounds-checked little-endian reading; every read reports whether the data held enough bytes.
class ByteReader {
 public:
  explicit ByteReader(const QByteArray& data) : data_(data) {}

  qsizetype remaining() const { return data_.size() - pos_; }

  bool peek(std::uint8_t& b) const {
    if (remaining() < 1) return false;
    b = static_cast<std::uint8_t>(data_[pos_]);
    return true;
  }
  bool u8(std::uint8_t& b) {
    if (!peek(b)) return false;
    ++pos_;
    return true;
  }
  // Rejects a negative n, so a 32-bit length read from the data that is negative fails here
  // instead of moving pos_ backwards. On success p points into the shared QByteArray and stays
  // valid only while that array lives.
  bool raw(qsizetype n, const char*& p) {
    if (n < 0 || remaining() < n) return false;
    p = data_.constData() + pos_;
    pos_ += n;
    return true;
  }
  // Assembles from the highest byte down. Example: bytes 01 00 00 80 give 0x80000001, which is
  // then reinterpreted as the signed value -2147483647.
  bool i32(std::int32_t& v) {
    const char* p;
    if (!raw(4, p)) return false;
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<std::uint8_t>(p[k]);
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool i16(std::int16_t& v) {
    const char* p;
    if (!raw(2, p)) return false;
    v = static_cast<std::int16_t>(static_cast<std::uint8_t>(p[0]) |
                                  (static_cast<std::uint8_t>(p[1]) << 8));
    return true;
  }
  // A one-byte length followed by that many bytes, decoded as Latin-1 rather than through the
  // code-page table. Names and set members use this; string values use FromCodePage.
  bool shortString(QString& s) {
    std::uint8_t len;
    const char* p;
    if (!u8(len) || !raw(len, p)) return false;
    s = QString::fromLatin1(p, len);
    return true;
  }
  bool identifier(QString& s) { return shortString(s) && IsIdentifier(s); }

 private:
  const QByteArray& data_;
  qsizetype pos_ = 0;
};

// Sign-extends each width into 64 bits. Example: tagInt8 with byte 0xFF gives -1, and tagInt16
// with bytes 00 80 gives -32768. Any tag other than the three integer tags fails.
bool ReadTaggedInteger(ByteReader& r, std::uint8_t tag, std::int64_t& v) {
  switch (tag) {
    case tagInt8: {
      std::uint8_t b;
      if (!r.u8(b)) return false;
      v = static_cast<std::int8_t>(b);
      return true;
    }
    case tagInt16: {
      std::int16_t x;
      if (!r.i16(x)) return false;
      v = x;
      return true;
    }
    case tagInt32: {
      std::int32_t x;
      if (!r.i32(x)) return false;
      v = x;
      return true;
    }
    default: return false;
  }
}

// Reads one tag and its payload into v, setting only the fields that belong to the resulting type.
// An unknown tag or too little data returns false, and v may then already be partly set.
bool ReadValue(ByteReader& r, StreamValue& v) {
  std::uint8_t tag;
  if (!r.u8(tag)) return false;
  using T = StreamValue::Type;
  switch (tag) {
    case tagInt8:
    case tagInt16:
    case tagInt32: v.type = T::Integer; return ReadTaggedInteger(r, tag, v.i);
    case tagExtended: {
      const char* p;
      if (!r.raw(10, p)) return false;
      v.type = T::Double;
      v.d = ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(p));
      return true;
    }
    case tagString: {
      std::uint8_t len;
      const char* p;
      if (!r.u8(len) || !r.raw(len, p)) return false;
      v.type = T::String;
      v.s = FromCodePage(p, len);
      return true;
    }
    // The 32-bit length is a byte count for both tags. A negative length fails inside raw.
    case tagLString:
    case tagUtf8String: {
      std::int32_t len;
      const char* p;
      if (!r.i32(len) || !r.raw(len, p)) return false;
      v.type = T::String;
      v.s = tag == tagLString ? FromCodePage(p, len) : QString::fromUtf8(p, len);
      return true;
    }
    case tagWString: {
      std::int32_t count;
      const char* p;
      // The division bounds count before it is multiplied by 2, so a huge count cannot overflow
      // and is rejected before any allocation.
      if (!r.i32(count) || count < 0 || count > r.remaining() / 2 ||
          !r.raw(qsizetype(count) * 2, p))
        return false;
      v.type = T::String;
      v.s = QString(count, Qt::Uninitialized);
      for (std::int32_t k = 0; k < count; ++k)
        v.s[k] = QChar(char16_t(static_cast<std::uint8_t>(p[2 * k]) |
                                (static_cast<std::uint8_t>(p[2 * k + 1]) << 8)));
      return true;
    }
    case tagIdent: v.type = T::Ident; return r.identifier(v.s);
    case tagFalse:
    case tagTrue:
      v.type = T::Boolean;
      v.b = tag == tagTrue;
      return true;
    // Members are short strings, and a zero-length member ends the set. A member that is not an
    // identifier fails the whole read.
    case tagSet: {
      v.type = T::Set;
      for (;;) {
        QString m;
        if (!r.shortString(m)) return false;
        if (m.isEmpty()) return true;
        if (!IsIdentifier(m)) return false;
        v.members << m;
      }
    }
    default: return false;
  }
}

void PutU8(QByteArray& out, std::uint8_t b) {
  out.append(static_cast<char>(b));
}

void PutLE(QByteArray& out, std::uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) PutU8(out, static_cast<std::uint8_t>(v >> (8 * k)));
}

void PutShortString(QByteArray& out, const QString& s) {
  // At most 255 bytes fit behind the one-byte length, so longer names are cut to 255 bytes.
  const QByteArray b = s.toLatin1().left(255);
  PutU8(out, static_cast<std::uint8_t>(b.size()));
  out.append(b);
}

// Picks the smallest tag that holds v. Example: 100 gets tagInt8, 200 gets tagInt16, and 70000
// gets tagInt32.
void PutInteger(QByteArray& out, std::int64_t v) {
  if (v >= -128 && v <= 127) {
    PutU8(out, tagInt8);
    PutLE(out, static_cast<std::uint64_t>(v), 1);
  } else if (v >= -32768 && v <= 32767) {
    PutU8(out, tagInt16);
    PutLE(out, static_cast<std::uint64_t>(v), 2);
  } else if (v >= std::numeric_limits<std::int32_t>::min() &&
             v <= std::numeric_limits<std::int32_t>::max()) {
    PutU8(out, tagInt32);
    PutLE(out, static_cast<std::uint64_t>(v), 4);
  } else {
    // Only the text form can name such a number; it is a real number, as no integer tag holds it.
    PutU8(out, tagExtended);
    const auto x = DoubleToExtended(static_cast<double>(v));
    out.append(reinterpret_cast<const char*>(x.data()), 10);
  }
}

// The string rule: UTF-8 when it is shorter than the UTF-16 form (with the two narrow tags for
// pure ASCII), UTF-16 otherwise.
void PutString(QByteArray& out, const QString& s) {
  const QByteArray u = s.toUtf8();
  const qsizetype n = s.size();
  // Example: "abc" has 3 UTF-8 bytes for 3 units, so it is pure ASCII and gets tagString. "héllo"
  // has 6 bytes, fewer than 10, so it gets tagUtf8String. "é" has 2 bytes, which is not fewer than
  // 2, so it gets tagWString.
  if (u.size() < 2 * n) {
    if (u.size() == n) {
      if (n < 256) {
        PutU8(out, tagString);
        PutU8(out, static_cast<std::uint8_t>(n));
      } else {
        PutU8(out, tagLString);
        PutLE(out, static_cast<std::uint64_t>(n), 4);
      }
    } else {
      PutU8(out, tagUtf8String);
      PutLE(out, static_cast<std::uint64_t>(u.size()), 4);
    }
    out.append(u);
  } else {
    PutU8(out, tagWString);
    PutLE(out, static_cast<std::uint64_t>(n), 4);
    // Each UTF-16 code unit is written little-endian. A surrogate pair is therefore two units,
    // matching the count n.
    for (QChar c : s) PutLE(out, c.unicode(), 2);
  }
}

void PutValue(QByteArray& out, const StreamValue& v) {
  using T = StreamValue::Type;
  switch (v.type) {
    case T::Integer: PutInteger(out, v.i); break;
    case T::Double: {
      PutU8(out, tagExtended);
      const auto x = DoubleToExtended(v.d);
      out.append(reinterpret_cast<const char*>(x.data()), 10);
      break;
    }
    case T::String: PutString(out, v.s); break;
    case T::Ident:
      PutU8(out, tagIdent);
      PutShortString(out, v.s);
      break;
    case T::Boolean: PutU8(out, v.b ? tagTrue : tagFalse); break;
    case T::Set:
      PutU8(out, tagSet);
      for (const QString& m : v.members) PutShortString(out, m);
      PutU8(out, 0);
      break;
  }
}

// m shifted right by drop bits, rounded to nearest with ties to even.
std::uint64_t RoundShift(std::uint64_t m, int drop) {
  if (drop <= 0) return m;
  if (drop > 64) return 0;
  // With drop 64, the whole of m is the remainder and the quotient is 0. Only a value above half
  // rounds up to 1, because a tie rounds to the even 0.
  if (drop == 64) return m > (std::uint64_t(1) << 63) ? 1 : 0;
  const std::uint64_t q = m >> drop;
  const std::uint64_t rem = m & ((std::uint64_t(1) << drop) - 1);
  const std::uint64_t half = std::uint64_t(1) << (drop - 1);
  return (rem > half || (rem == half && (q & 1))) ? q + 1 : q;
}

}  // namespace

// Only ASCII letters, digits and "_" are accepted, so any non-ASCII character fails the check.
bool IsIdentifier(const QString& name) {
  if (name.isEmpty()) return false;
  for (qsizetype k = 0; k < name.size(); ++k) {
    const char16_t c = name[k].unicode();
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && k > 0)) return false;
  }
  return true;
}

// The extended layout keeps an explicit integer bit at bit 63 of an 8-byte mantissa, followed by a
// 15-bit exponent with bias 16383 and the sign. Example: 1.0 gives mant=1<<63 and e=16383, so the
// bytes are 00×7, 80, FF, 3F. Zero keeps only its sign bit.
std::array<std::uint8_t, 10> DoubleToExtended(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const unsigned sign = unsigned(bits >> 63);
  const int exp = int((bits >> 52) & 0x7FF);
  const std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
  std::uint64_t mant = 0;
  int e = 0;
  // The fraction is shifted into place after the set integer bit, so an infinity keeps a zero
  // fraction and a NaN keeps its payload.
  if (exp == 0x7FF) {
    e = 0x7FFF;
    mant = (std::uint64_t(1) << 63) | (frac << 11);
  } else if (exp == 0) {
    if (frac != 0) {  // a subnormal double is a normal extended number
      const int shift = std::countl_zero(frac);
      mant = frac << shift;
      // Example: the smallest subnormal has frac=1, so shift=63, mant=1<<63 and
      // e=16383+63-1074-63=15309, which is the biased exponent of 2^-1074.
      e = 16383 + 63 - 1074 - shift;
    }
  } else {
    mant = (std::uint64_t(1) << 63) | (frac << 11);
    e = exp - 1023 + 16383;
  }
  std::array<std::uint8_t, 10> out{};
  for (int k = 0; k < 8; ++k) out[k] = std::uint8_t(mant >> (8 * k));
  const unsigned se = (sign << 15) | unsigned(e);
  out[8] = std::uint8_t(se);
  out[9] = std::uint8_t(se >> 8);
  return out;
}

double ExtendedToDouble(const std::uint8_t bytes[10]) {
  std::uint64_t m = 0;
  for (int k = 7; k >= 0; --k) m = (m << 8) | bytes[k];
  const unsigned se = unsigned(bytes[8]) | (unsigned(bytes[9]) << 8);
  const bool negative = (se & 0x8000) != 0;
  int e = int(se & 0x7FFF);
  double r;
  if (e == 0x7FFF) {
    // The shift discards the explicit integer bit, so only the fraction decides between infinity
    // and NaN.
    r = (m << 1) == 0 ? std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::quiet_NaN();
  } else if (m == 0) {
    r = 0.0;
  } else {
    if (e == 0) e = 1;  // extended denormals share the smallest exponent
    const int shift = std::countl_zero(m);
    m <<= shift;
    // Example: 1.0 has e=16383, m=1<<63 and shift 0, so x=0. RoundShift(m,11) gives 2^52, and
    // ldexp(2^52,-52) gives 1.
    const int x = e - 16383 - shift;  // exponent of the leading bit
    if (x > 1023) {
      r = std::numeric_limits<double>::infinity();
    } else if (x >= -1022) {
      r = std::ldexp(static_cast<double>(RoundShift(m, 11)), x - 52);
    } else {
      // Below -1022 the extra exponent distance is also dropped from the mantissa. Example:
      // x=-1074 drops 63 bits of 1<<63, leaving 1, and ldexp(1,-1074) gives the smallest
      // subnormal.
      r = std::ldexp(static_cast<double>(RoundShift(m, 11 + (-1022 - x))), -1074);
    }
  }
  return negative ? -r : r;
}

// Appends to out and leaves any bytes already in it untouched. The object name is written as given
// and is not checked.
void EncodeStream(const StreamObject& object, QByteArray& out) {
  out.append(kSignature, 4);
  PutShortString(out, object.className);
  PutShortString(out, object.objectName);
  for (const StreamEntry& e : object.entries) {
    PutShortString(out, e.name);
    PutValue(out, e.value);
  }
  PutU8(out, 0);  // end of the property list
  PutU8(out, 0);  // end of the (empty) list of child objects
}

bool DecodeStream(const QByteArray& data, StreamObject& out) {
  ByteReader r(data);
  const char* sig;
  if (!r.raw(4, sig) || std::memcmp(sig, kSignature, 4) != 0) return false;
  std::uint8_t b;
  if (!r.peek(b)) return false;
  if ((b & 0xF0) == 0xF0) {  // filer flags; a child position follows when bit 1 is set
    // Cannot fail here, because peek has just confirmed that this byte exists.
    r.u8(b);
    if (b & 0x02) {
      std::uint8_t tag;
      std::int64_t position;
      // The position is only read past and then discarded.
      if (!r.u8(tag) || !ReadTaggedInteger(r, tag, position)) return false;
    }
  }
  StreamObject obj;
  if (!r.shortString(obj.className) || !IsIdentifier(obj.className)) return false;
  if (!r.shortString(obj.objectName)) return false;
  // The object name may be empty, but when it is present it must be an identifier.
  if (!obj.objectName.isEmpty() && !IsIdentifier(obj.objectName)) return false;
  for (;;) {
    std::uint8_t len;
    // A zero length byte ends the property list. It is consumed only then; otherwise shortString
    // reads it as the entry name's length.
    if (!r.peek(len)) return false;
    if (len == 0) {
      r.u8(len);
      break;
    }
    StreamEntry e;
    if (!r.shortString(e.name) || !ReadValue(r, e.value)) return false;
    obj.entries.push_back(std::move(e));
  }
  // The records own no child objects; anything but an empty list is not one of ours.
  if (!r.u8(b) || b != 0) return false;
  // out is replaced only after the whole object has parsed, so a failure leaves it untouched.
  out = std::move(obj);
  return true;
}

}  // namespace bv
