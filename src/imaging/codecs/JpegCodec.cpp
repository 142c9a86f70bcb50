#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadJpeg(const std::uint8_t*, std::size_t, Image& img, const LoadOptions&, std::string& error) {
  img.clearPixels();
  error = "Jpeg reader not available";
  return false;
}

bool WriteJpeg(const Image&, std::vector<std::uint8_t>&, std::string& error) {
  error = "Jpeg writer not available";
  return false;
}

}  // namespace bv::codecs
