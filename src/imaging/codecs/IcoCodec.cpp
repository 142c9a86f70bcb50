#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadIco(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Ico reader not available";
  return false;
}

}  // namespace bv::codecs
