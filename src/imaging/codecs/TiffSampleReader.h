#pragma once

// Reads the 16-bit layouts the library's RGBA interface refuses or decodes without their alpha:
// CMYK with 16 bits per ink, and grey with alpha at 16 bits per sample (interleaved samples,
// strips or tiles, any compression the library decodes).

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "imaging/Image.h"

namespace bv::codecs {

// True when the current directory is one of the layouts below.
bool NeedsTiffSampleReader(TIFF* tif);
// Decodes the current directory into img (stored row order); false with a message on failure.
bool ReadTiffSamples(TIFF* tif, std::uint32_t width, std::uint32_t height, Image& img,
                     std::string& error);

}  // namespace bv::codecs
