#pragma once

#include <cstdint>

namespace bv {

// One font style; the values are the bits of a FontStyles set.
enum FontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A set of font styles, the only set type the records persist.
struct FontStyles {
  std::uint8_t bits = 0;

  constexpr FontStyles() = default;
  constexpr explicit FontStyles(std::uint8_t b) : bits(b) {}
  constexpr bool has(FontStyle s) const { return (bits & s) != 0; }
  constexpr void set(FontStyle s, bool on = true) {
    bits = on ? std::uint8_t(bits | s) : std::uint8_t(bits & ~s);
  }
  friend constexpr bool operator==(FontStyles, FontStyles) = default;
};

}  // namespace bv
