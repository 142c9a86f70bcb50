#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadPsd(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Psd reader not available";
  return false;
}

}  // namespace bv::codecs
