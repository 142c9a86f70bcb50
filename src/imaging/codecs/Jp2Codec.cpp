#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadJp2(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Jp2 reader not available";
  return false;
}

bool WriteJp2(const Image&, std::vector<std::uint8_t>&, std::string& error) {
  error = "Jp2 writer not available";
  return false;
}

}  // namespace bv::codecs
