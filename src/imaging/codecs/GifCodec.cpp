#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadGif(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Gif reader not available";
  return false;
}

bool WriteGif(const Image&, std::vector<std::uint8_t>&, std::string& error) {
  error = "Gif writer not available";
  return false;
}

}  // namespace bv::codecs
