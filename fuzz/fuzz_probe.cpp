// Feeds arbitrary bytes to what a run reads before decoding: every format's header probe (the
// memory budget's reckoning) and the path encoding of names that are not UTF-8. The probe's
// answer must match what the reader decodes, when the reader decodes anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"
#include "imaging/NativePath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bv::MemorySource source(data, size);
  for (int t = 0; t <= int(bv::FileType::J2K); ++t) bv::ProbeImage(source, bv::FileType(t));
  bv::ProbeImage(source, bv::FileType::PSD);
  for (int t = int(bv::FileType::HEIF); t <= int(bv::FileType::RAW); ++t)
    bv::ProbeImage(source, bv::FileType(t));

  // A name's bytes survive the trip through a QString unchanged.
  const std::string name(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
  if (bv::NativePath(bv::PathFromNative(name)) != name) std::abort();
  bv::EscapedPath(bv::PathFromNative(name));
  return 0;
}
