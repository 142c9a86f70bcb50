#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadPcx(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Pcx reader not available";
  return false;
}

}  // namespace bv::codecs
