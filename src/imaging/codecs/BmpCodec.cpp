#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadBmp(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Bmp reader not available";
  return false;
}

bool WriteBmp(const Image&, std::vector<std::uint8_t>&, std::string& error) {
  error = "Bmp writer not available";
  return false;
}

}  // namespace bv::codecs
