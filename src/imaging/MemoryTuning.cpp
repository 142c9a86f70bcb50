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

void TuneMemoryForLargeImages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  // A fixed threshold: left to itself the library raises it to the largest block freed so far,
  // and then keeps blocks of many megabytes in a heap that only grows.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  constexpr const char* kTunable = "glibc.malloc.hugetlb";
  constexpr const char* kMarker = "BRISVANE_LARGE_PAGES";
  // Once only: the started copy finds the marker, whatever became of the setting.
  if (std::getenv(kMarker) != nullptr) return;
  setenv(kMarker, "1", 1);
  const char* current = std::getenv("GLIBC_TUNABLES");
  if (current != nullptr && std::strstr(current, kTunable) != nullptr) return;
  // Only where the kernel gives large pages to memory that asks for them.
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(thp, modes) || modes.find("[never]") != std::string::npos) return;
  std::string tunables = current != nullptr && *current != '\0' ? std::string(current) + ":" : "";
  tunables += std::string(kTunable) + "=1";
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  // By the program's own path, so that the process keeps its name.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  execv(self, argv);
  // The program could not be started again: it goes on as it is, with ordinary pages.
#else
  (void)argv;
#endif
}

}  // namespace bv
