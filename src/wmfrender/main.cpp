// brisvane-wmf: renders one metafile read from standard input and writes the picture to
// standard output in the layout of imaging/codecs/WmfCommon.h. The reader runs it as a separate
// process so that a crash, a stall or a leak in the metafile player costs only that file.
// Exit code 0 on success; otherwise a one-line message on standard error.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/resource.h>
#endif
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "imaging/codecs/WmfCommon.h"
#include "wmfrender/WmfRender.h"

namespace {

using namespace bv;

#ifdef __linux__
// Lowers a limit, never raises it above what the parent allowed.
void Limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit current{};
  if (getrlimit(resource, &current) != 0) return;
  rlimit wanted{};
  wanted.rlim_max = current.rlim_max == RLIM_INFINITY ? hard : std::min(current.rlim_max, hard);
  wanted.rlim_cur = std::min(soft, wanted.rlim_max);
  setrlimit(resource, &wanted);
}
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRISVANE_ASAN 1
#endif
#endif

// Bounds memory and processor time so that a hostile file ends this process, not the machine;
// a crash leaves no core file behind.
void LimitSelf() {
#ifdef __linux__
#if !defined(__SANITIZE_ADDRESS__) && !defined(BRISVANE_ASAN)
  // An address-space limit would stop AddressSanitizer's shadow memory from being mapped; a
  // sanitized build relies on the sanitizer's own allocation limits instead.
  Limit(RLIMIT_AS, rlim_t(2) << 30, rlim_t(2) << 30);
#endif
  Limit(RLIMIT_CPU, 20, 21);
  Limit(RLIMIT_CORE, 0, 0);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return code;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16), p[3] = std::uint8_t(v >> 24);
}

bool WriteAll(const void* data, std::size_t size) {
  return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

}  // namespace

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  LimitSelf();

  std::vector<std::uint8_t> input;
  try {
    std::vector<std::uint8_t> chunk(1 << 16);
    while (true) {
      const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), stdin);
      if (n == 0) break;
      if (input.size() + n > codecs::kWmfMaxInputBytes) return Fail("WMF: file too large", 2);
      input.insert(input.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n));
    }
  } catch (const std::bad_alloc&) {
    return Fail("WMF: out of memory", 2);
  }
  if (std::ferror(stdin)) return Fail("WMF: cannot read the metafile", 2);

  wmfrender::WmfRaster raster;
  std::string error;
  if (!wmfrender::RenderWmf(input.data(), input.size(), raster, error)) return Fail(error, 1);

  std::uint8_t header[codecs::kWmfResultHeaderBytes];
  std::copy(std::begin(codecs::kWmfResultMagic), std::end(codecs::kWmfResultMagic), header);
  PutLe32(header + 8, std::uint32_t(raster.width));
  PutLe32(header + 12, std::uint32_t(raster.height));
  PutLe32(header + 16, raster.alpha.empty() ? 0 : codecs::kWmfResultHasAlpha);
  if (!WriteAll(header, sizeof header) || !WriteAll(raster.rgb.data(), raster.rgb.size()) ||
      !WriteAll(raster.alpha.data(), raster.alpha.size()) || std::fflush(stdout) != 0)
    return Fail("WMF: cannot write the picture", 3);
  return 0;
}
