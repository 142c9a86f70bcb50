#pragma once

// The metafile player's rendering, used only by the renderer process (and its fuzz target):
// the player is not robust against hostile files, so the reader never runs it in-process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bv::wmfrender {

struct WmfRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;    // width x height RGB triples
  std::vector<std::uint8_t> alpha;  // width x height, 255 = opaque; empty when fully opaque
};

// Renders a metafile at 96 dpi, the longer side at most 4096 pixels. False with a one-line
// message when the file is damaged or cannot be drawn.
bool RenderWmf(const std::uint8_t* data, std::size_t size, WmfRaster& out, std::string& error);

}  // namespace bv::wmfrender
