#pragma once

// Minimal, defensive reading and in-place patching of an Exif block (a TIFF structure, the APP1
// payload without its "Exif\0\0" header). Only IFD0 is looked at; every offset is range-checked.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv {

// The Orientation tag (0x0112) of IFD0, or 0 when the block has none or cannot be parsed.
int ExifOrientationOf(const std::uint8_t* data, std::size_t size);
inline int ExifOrientationOf(const std::vector<std::uint8_t>& exif) {
  return ExifOrientationOf(exif.data(), exif.size());
}

// X/YResolution of IFD0 converted to dots per inch (ResolutionUnit 3 = centimetres). False when
// either value is missing or not positive.
bool ExifResolutionOf(const std::uint8_t* data, std::size_t size, double& dpiX, double& dpiY);

// Rewrites an existing Orientation tag of IFD0 in place; false when the block has none.
bool SetExifOrientation(std::vector<std::uint8_t>& exif, int orientation);

}  // namespace bv
