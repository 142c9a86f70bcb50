#pragma once

// What the metafile reader and its renderer process share: the record check, the size limits
// and the layout of the rendered picture the renderer writes to its standard output.
//
// Result layout (integers little-endian): the 8-byte magic, width (u32), height (u32),
// flags (u32, bit 0: an alpha plane follows), then width x height RGB triples row by row, then,
// when flagged, width x height alpha bytes (255 = opaque).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bv::codecs {

// Longest side of the rendered picture; a metafile is a drawing, any size is a choice.
constexpr int kWmfMaxRenderedSide = 4096;
constexpr double kWmfRenderDpi = 96;
// Largest metafile handed to the renderer.
constexpr std::size_t kWmfMaxInputBytes = std::size_t(64) << 20;

constexpr char kWmfResultMagic[8] = {'B', 'V', 'W', 'M', 'F', 'R', '0', '1'};
constexpr std::size_t kWmfResultHeaderBytes = 20;
constexpr std::uint32_t kWmfResultHasAlpha = 1;

// Walks the record list before the player sees it: every record must lie inside the file.
// Fonts the player's text renderer cannot cope with are rewritten in place to a tame size.
// Applying it twice changes nothing more.
bool CheckWmfRecords(std::vector<std::uint8_t>& data, std::string& error);

}  // namespace bv::codecs
