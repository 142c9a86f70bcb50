#include "imaging/MemoryTuning.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#endif

namespace bv {

#if defined(__linux__) && defined(__GLIBC__)
namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";
constexpr const char* kMarker = "BRISVANE_LARGE_PAGES";
}  // namespace
#endif

void TuneMemoryForLargeImages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  // A fixed threshold: left to itself the library raises it to the largest block freed so far,
  // and then keeps blocks of many megabytes in a heap that only grows.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // The started copy finds the marker. The library has read the setting by then, so the
  // environment is given back as it was, and the programs this one starts (the metafile
  // renderer, the file manager) run as they would have.
  auto restore = [](const char* marker) {
    if (marker[0] == '=')
      setenv("GLIBC_TUNABLES", marker + 1, 1);
    else
      unsetenv("GLIBC_TUNABLES");
    unsetenv(kMarker);
  };
  if (const char* marker = std::getenv(kMarker)) {
    restore(std::string(marker).c_str());
    return;
  }
  const char* found = std::getenv("GLIBC_TUNABLES");
  const std::string current = found != nullptr ? found : "";
  if (current.find(kTunable) != std::string::npos) return;
  // Only where the kernel gives large pages to memory that asks for them.
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(thp, modes) || modes.find("[never]") != std::string::npos) return;
  // By the program's own path, so that the process keeps its name.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  // The marker carries the original setting: "=value" when there was one, "-" when none.
  const std::string marker = found != nullptr ? "=" + current : "-";
  setenv(kMarker, marker.c_str(), 1);
  setenv("GLIBC_TUNABLES", ((current.empty() ? "" : current + ":") + kTunable + "=1").c_str(), 1);
  execv(self, argv);
  // The program could not be started again: it goes on as it is, with ordinary pages.
  restore(marker.c_str());
#else
  (void)argv;
#endif
}

}  // namespace bv
