#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

bool ReadPng(const std::uint8_t*, std::size_t, Image& img, std::string& error) {
  img.clearPixels();
  error = "Png reader not available";
  return false;
}

bool WritePng(const Image&, std::vector<std::uint8_t>&, std::string& error) {
  error = "Png writer not available";
  return false;
}

}  // namespace bv::codecs
