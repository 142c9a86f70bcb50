#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadWmf(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Wmf reader not available";
  return false;
}

}  // namespace bv::codecs
