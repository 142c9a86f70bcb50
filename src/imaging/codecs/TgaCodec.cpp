#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadTga(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Tga reader not available";
  return false;
}

}  // namespace bv::codecs
