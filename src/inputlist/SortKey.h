#pragma once

namespace bv {

// The keys of the "Sort Files By:" list, by their index in it. A key in parentheses is the
// exact reverse of the key without them.
enum class SortKey {
  NoSort = 0,
  Name = 1,
  Size = 2,
  DateTaken = 3,
  Type = 4,
  NameDesc = 5,       // "(Name)"
  SizeDesc = 6,       // "(Size)"
  DateTakenDesc = 7,  // "(Date Taken)"
  TypeDesc = 8,       // "(Type)"
};

}  // namespace bv
