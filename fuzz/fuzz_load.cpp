// Feeds arbitrary bytes to the loader: format detection, every reader, orientation and the
// alpha rules. Any crash, hang, leak or out-of-bounds access is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/ImageIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bv::Image img;
  std::string error;
  bv::LoadOptions opt;
  if (size > 0) {
    // The first byte picks reduced-size JPEG loading, so that path is covered too.
    opt.minWidth = data[0] & 0x0F;
    opt.minHeight = data[0] >> 4;
  }
  bv::LoadImageFromMemory(data, size, img, opt, &error);
  return 0;
}
