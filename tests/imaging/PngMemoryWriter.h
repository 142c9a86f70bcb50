#pragma once

// Collects what libpng writes, for tests that make PNG files with the library itself.

#include <png.h>

#include <cstdint>
#include <vector>

namespace bv::test {

struct PngMemoryWriter {
  std::vector<std::uint8_t> out;

  // Makes `png` write into this writer.
  void Attach(png_structp png) { png_set_write_fn(png, this, Append, Flush); }

  static void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* w = static_cast<PngMemoryWriter*>(png_get_io_ptr(png));
    w->out.insert(w->out.end(), data, data + n);
  }
  static void Flush(png_structp) {}
};

}  // namespace bv::test
