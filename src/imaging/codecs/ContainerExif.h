#pragma once

// The Exif block of the newer containers (HEIF and AVIF items, the WebP EXIF chunk, the JPEG XL
// Exif box, camera raw files), turned into what every reader keeps: a TIFF structure without the
// "Exif\0\0" header, small enough for one JPEG segment.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Image.h"

namespace bv::codecs {

// The largest Exif payload a reader takes from a container; camera blocks are a few KB.
inline constexpr std::size_t kMaxContainerExif = 4 * 1024 * 1024;

// The TIFF structure inside an Exif payload. With offsetPrefix the payload starts with a 32-bit
// big-endian count of bytes to skip after it (HEIF items, JPEG XL boxes); an "Exif\0\0" header
// is skipped either way. Empty when no TIFF header is found.
std::vector<std::uint8_t> ExifBlockFromPayload(const std::uint8_t* data, std::size_t size,
                                               bool offsetPrefix);

// Keeps an Exif block with the image: made to fit one JPEG segment, its resolution taken as the
// image's, and its Orientation set to 1 when the reader has turned the pixels already.
void KeepContainerExif(std::vector<std::uint8_t> block, IOParams& params, bool pixelsUpright);

// The Exif orientation a camera raw reader's turn code stands for (0 none, 3 half turn, 5 a
// quarter turn counter-clockwise, 6 clockwise; mirrored forms in between), 1..8.
int OrientationOfRawFlip(int flip);

}  // namespace bv::codecs
