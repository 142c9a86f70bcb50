#pragma once

// The Photoshop resource segment (APP13 "Photoshop 3.0") and the IPTC record it carries as
// resource 0x0404.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv::codecs {

bool IsPhotoshopSegment(const std::uint8_t* data, std::size_t size);
// Copies the data of the first 0x0404 resource; false when there is none.
bool ExtractPhotoshopIptc(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& iptc);
// Rebuilds a segment with every 0x0404 resource dropped and, when iptc is not empty, one 0x0404
// resource holding it; the other resources stay as they were. A null or malformed segment is
// treated as an empty one.
std::vector<std::uint8_t> ReplacePhotoshopIptc(const std::uint8_t* data, std::size_t size,
                                               const std::vector<std::uint8_t>& iptc);

}  // namespace bv::codecs
