#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadTiff(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Tiff reader not available";
  return false;
}

bool WriteTiff(const Image&, std::vector<std::uint8_t>&, std::string& error) {
  error = "Tiff writer not available";
  return false;
}

}  // namespace bv::codecs
