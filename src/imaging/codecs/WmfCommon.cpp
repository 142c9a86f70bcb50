#include "imaging/codecs/WmfCommon.h"

#include <algorithm>
#include <cstdlib>

namespace bv::codecs {

namespace {

constexpr int kMaxFontSize = 2048;
constexpr int kDefaultFontSize = -12;

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

}  // namespace

// Fonts far wider or narrower than high crash the player's text renderer; such a width is set
// to 0, the font's natural width, and absurd heights are bounded. A height of 0 (the default
// size) sends the player into a very long loop, so it gets a typical size instead.
bool CheckWmfRecords(std::vector<std::uint8_t>& d, std::string& error) {
  std::size_t pos = d.size() >= 4 && Le32(d.data()) == 0x9AC6CDD7u ? 22 : 0;
  if (d.size() < pos + 18 || Le16(d.data() + pos + 2) != 9) {
    error = "WMF: invalid header";
    return false;
  }
  pos += 18;
  while (d.size() - pos >= 6) {
    const std::uint64_t bytes = std::uint64_t(Le32(d.data() + pos)) * 2;
    const std::uint32_t function = Le16(d.data() + pos + 4);
    if (bytes < 6 || bytes > d.size() - pos) {
      error = "WMF: corrupt record";
      return false;
    }
    if (function == 0) return true;
    if (function == 0x02FB && bytes >= 10) {  // CreateFontIndirect: height, width, ...
      std::uint8_t* p = d.data() + pos + 6;
      int height = std::int16_t(Le16(p));
      int width = std::int16_t(Le16(p + 2));
      height = height == 0 ? kDefaultFontSize : std::clamp(height, -kMaxFontSize, kMaxFontSize);
      const int h = std::abs(height), w = std::abs(width);
      if (w > 2 * h + 64 || w * 16 < h) width = 0;
      p[0] = std::uint8_t(height & 0xFF), p[1] = std::uint8_t((height >> 8) & 0xFF);
      p[2] = std::uint8_t(width & 0xFF), p[3] = std::uint8_t((width >> 8) & 0xFF);
    }
    pos += std::size_t(bytes);
  }
  return true;  // no end record: the player stops at the end of the data
}

}  // namespace bv::codecs
