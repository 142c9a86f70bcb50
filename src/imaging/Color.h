#pragma once

#include <cstdint>

namespace bv {

// A colour of the domain: a 32-bit value laid out 0x00BBGGRR (white is 0xFFFFFF).
using Color = std::uint32_t;

constexpr Color clWhite = 0xFFFFFF;
constexpr Color clBlack = 0x000000;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Color RgbToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr Color RgbToColor(Rgb c) { return RgbToColor(c.r, c.g, c.b); }
constexpr std::uint8_t ColorRed(Color c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t ColorGreen(Color c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t ColorBlue(Color c) { return std::uint8_t((c >> 16) & 0xFF); }
constexpr Rgb ColorToRgb(Color c) { return {ColorRed(c), ColorGreen(c), ColorBlue(c)}; }

}  // namespace bv
