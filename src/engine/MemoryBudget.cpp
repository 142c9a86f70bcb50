#include "engine/MemoryBudget.h"

#include <algorithm>

#include "imaging/ImageProbe.h"
#include "imaging/NativePath.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bv {

std::int64_t DefaultMemoryBudget() {
  std::int64_t physical = 0;
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) physical = std::int64_t(status.ullTotalPhys);
#else
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) physical = std::int64_t(pages) * pageSize;
#endif
  return physical > 0 ? physical / 2 : std::int64_t(2) << 30;
}

std::int64_t EstimateConversionMemory(const QString& input) {
  const FileSource file(NativePath(input));
  const std::int64_t bytes = std::max<std::int64_t>(0, file.size());
  const FileType type = file.isOpen() ? DetectSourceFormat(file) : FileType::Unknown;
  const auto extent = file.isOpen() ? ProbeImage(file, type) : std::nullopt;
  // RGB plus alpha, twice: the working image and one more of its size.
  std::int64_t bytesPerPixel = 4 * 2;
  // A camera raw file is demosaiced in the library's own buffers first: the sensor data at two
  // bytes a pixel and four 16-bit channels a pixel.
  if (type == FileType::RAW) bytesPerPixel += 2 + 8;
  return bytes + (extent ? extent->pixels() * bytesPerPixel : 0);
}

}  // namespace bv
