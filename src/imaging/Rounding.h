#pragma once

#include <cmath>
#include <cstdint>

namespace bv {

// Every "round" of the geometry rules takes halves to the even neighbour (500.5 -> 500,
// 501.5 -> 502). Results are clamped to +-2^62 so that any finite input gives a defined value.
inline std::int64_t RoundToEven(double value) {
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::int64_t(kLimit);
  if (value <= -kLimit) return -std::int64_t(kLimit);
  const double f = std::floor(value);
  const double diff = value - f;
  const auto i = std::int64_t(f);
  if (diff < 0.5) return i;
  if (diff > 0.5) return i + 1;
  return i % 2 == 0 ? i : i + 1;
}

// round(num / den) exactly, for integer operands (den != 0): no floating-point error can move a
// true half to the wrong side.
inline std::int64_t DivRoundToEven(std::int64_t num, std::int64_t den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  std::int64_t q = num / den;
  std::int64_t r = num % den;
  if (r < 0) {  // floor division
    --q;
    r += den;
  }
  const std::int64_t twice = 2 * r;
  if (twice > den || (twice == den && q % 2 != 0)) ++q;
  return q;
}

}  // namespace bv
