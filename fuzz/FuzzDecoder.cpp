// One reader fed directly, without format detection, so that every header branch is reachable.
// The reader is chosen at build time by BRISVANE_FUZZ_FORMAT_<format>. For WMF it is the
// renderer's own function, run in-process: the reader only hands the file to that program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/codecs/Codecs.h"
#if defined(BRISVANE_FUZZ_FORMAT_wmf)
#include "wmfrender/WmfRender.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bv::codecs;
  bv::Image img;
  std::string error;
#if defined(BRISVANE_FUZZ_FORMAT_jpeg)
  ReadJpeg(data, size, img, bv::LoadOptions{}, error);
#elif defined(BRISVANE_FUZZ_FORMAT_png)
  ReadPng(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_gif)
  ReadGif(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_bmp)
  ReadBmp(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_tiff)
  ReadTiff(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_jp2)
  ReadJp2(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_pcx)
  ReadPcx(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_tga)
  ReadTga(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_psd)
  ReadPsd(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_ico)
  ReadIco(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_heif)
  ReadHeif(data, size, img, bv::LoadOptions{}, error);
  ReadHeifPreview(data, size, 1, 1, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_webp)
  ReadWebp(data, size, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_jxl)
  ReadJxl(data, size, img, bv::LoadOptions{}, error);
#elif defined(BRISVANE_FUZZ_FORMAT_raw)
  ReadRaw(data, size, img, bv::LoadOptions{}, error);
  ReadRawPreview(data, size, 1, 1, img, error);
#elif defined(BRISVANE_FUZZ_FORMAT_wmf)
  bv::wmfrender::WmfRaster raster;
  bv::wmfrender::RenderWmf(data, size, raster, error);
#else
#error "define BRISVANE_FUZZ_FORMAT_<format>"
#endif
  return 0;
}
