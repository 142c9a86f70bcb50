#pragma once

#include <QString>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "imaging/Color.h"
#include "options/FontStyles.h"

namespace bv {

// What a persisted property holds; decides which stream tags it is written with and accepts.
enum class PropKind {
  Integer,  // 32-bit signed
  Boolean,
  Double,      // written only when not 0
  String,      // narrow string; written only when not empty
  WideString,  // wide string; written only when not empty
  Colour,      // 0x00BBGGRR or a system colour code; named colours are written as identifiers
  FontStyles,  // the font style set, always written
  Record,      // an object-valued sub-record: never written, never read
};

// One property's value, in the field its kind uses.
struct PropValue {
  std::int32_t i = 0;  // Integer, Colour (the 32 bits as stored), FontStyles (the bits)
  bool b = false;
  double d = 0;
  QString s;
};

// One entry of a record's property table: the stored name, its kind and how to reach the member.
struct PropertyDef {
  const char* name;
  PropKind kind;
  void (*get)(const void* record, PropValue& out);
  void (*set)(void* record, const PropValue& value);
};

// The persisted shape of one record class: its stored class name and its properties in order.
struct RecordClass {
  const char* className;
  std::vector<PropertyDef> properties;

  // The property stored under exactly this name, or nullptr.
  const PropertyDef* find(const QString& name) const;
};

// The table of record type R; each record's own source file defines it.
template <class R>
const RecordClass& RecordClassOf();

namespace detail {

template <auto Member>
struct MemberOf;
template <class R, class T, T R::*Member>
struct MemberOf<Member> {
  using Record = R;
  using Type = T;
};

template <class T>
constexpr PropKind KindOf() {
  if constexpr (std::is_same_v<T, bool>)
    return PropKind::Boolean;
  else if constexpr (std::is_same_v<T, int>)
    return PropKind::Integer;
  else if constexpr (std::is_same_v<T, double>)
    return PropKind::Double;
  else if constexpr (std::is_same_v<T, Color>)
    return PropKind::Colour;
  else if constexpr (std::is_same_v<T, FontStyles>)
    return PropKind::FontStyles;
  else if constexpr (std::is_same_v<T, QString>)
    return PropKind::String;
  else
    return PropKind::Record;
}

template <auto Member>
void GetMember(const void* record, PropValue& out) {
  using M = MemberOf<Member>;
  using T = typename M::Type;
  const T& v = static_cast<const typename M::Record*>(record)->*Member;
  if constexpr (std::is_same_v<T, bool>)
    out.b = v;
  else if constexpr (std::is_same_v<T, int>)
    out.i = v;
  else if constexpr (std::is_same_v<T, double>)
    out.d = v;
  else if constexpr (std::is_same_v<T, Color>)
    out.i = static_cast<std::int32_t>(v);
  else if constexpr (std::is_same_v<T, FontStyles>)
    out.i = v.bits;
  else if constexpr (std::is_same_v<T, QString>)
    out.s = v;
}

template <auto Member>
void SetMember(void* record, const PropValue& in) {
  using M = MemberOf<Member>;
  using T = typename M::Type;
  T& v = static_cast<typename M::Record*>(record)->*Member;
  if constexpr (std::is_same_v<T, bool>)
    v = in.b;
  else if constexpr (std::is_same_v<T, int>)
    v = in.i;
  else if constexpr (std::is_same_v<T, double>)
    v = in.d;
  else if constexpr (std::is_same_v<T, Color>)
    v = static_cast<Color>(in.i);
  else if constexpr (std::is_same_v<T, FontStyles>)
    v = FontStyles(std::uint8_t(in.i & 0x0F));
  else if constexpr (std::is_same_v<T, QString>)
    v = in.s;
}

template <auto Member>
PropertyDef MakeProperty(const char* name, bool wide) {
  using T = typename MemberOf<Member>::Type;
  constexpr PropKind kind = KindOf<T>();
  if constexpr (kind == PropKind::Record) {
    return {name, kind, nullptr, nullptr};
  } else {
    const PropKind k = (kind == PropKind::String && wide) ? PropKind::WideString : kind;
    return {name, k, &GetMember<Member>, &SetMember<Member>};
  }
}

}  // namespace detail

// Table entries: the member's name is the stored property name, so it is written only once.
#define BV_PROPERTY(Record, Member) ::bv::detail::MakeProperty<&Record::Member>(#Member, false)
#define BV_WIDE_PROPERTY(Record, Member) ::bv::detail::MakeProperty<&Record::Member>(#Member, true)

}  // namespace bv
