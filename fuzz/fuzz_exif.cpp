// Feeds arbitrary bytes as an Exif block (the TIFF structure a JPEG's APP1 carries) to the tag
// reader and to our own orientation and resolution parsers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/ExifBlock.h"
#include "imaging/Metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> block(data, data + size);
  bv::ExifTags tags;
  bv::ReadExifTags(block, tags);
  bv::ExifOrientationOf(data, size);
  double x = 0, y = 0;
  bv::ExifResolutionOf(data, size, x, y);
  std::vector<std::uint8_t> copy = block;
  bv::SetExifOrientation(copy, 1);
  return 0;
}
