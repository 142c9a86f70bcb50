#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// The metafile player keeps process-wide state (font cache, gd tables): one file at a time.
std::mutex& WmfMutex() {
  static std::mutex m;
  return m;
}

// Longest side of the rendered picture; a metafile is a drawing, any size is a choice.
constexpr double kMaxRenderedSide = 4096;
constexpr double kRenderDpi = 96;

struct ApiCloser {
  wmfAPI* api = nullptr;
  ~ApiCloser() {
    if (api) wmf_api_destroy(api);
  }
};

}  // namespace

bool ReadWmf(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < 18 || size > std::size_t(0x7FFFFFFF)) {
    error = "WMF: invalid file size";
    return false;
  }
  std::lock_guard<std::mutex> lock(WmfMutex());

  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  ApiCloser closer;
  if (wmf_api_create(&closer.api, flags, &options) != wmf_E_None || !closer.api) {
    error = "WMF: cannot start the metafile player";
    return false;
  }
  wmfAPI* api = closer.api;
  // The player reads the buffer only; its interface is not const-qualified.
  if (wmf_mem_open(api, const_cast<unsigned char*>(data), long(size)) != wmf_E_None) {
    error = "WMF: cannot open metafile";
    return false;
  }
  wmfD_Rect bbox{};
  if (wmf_scan(api, 0, &bbox) != wmf_E_None) {
    error = "WMF: cannot read metafile";
    return false;
  }
  // A placeable metafile is shown in its frame: the header's box, from the window origin, in
  // the player's device units of 1/72 inch. Otherwise the drawing's own extent is the frame.
  unsigned int w = 0, h = 0;
  if (wmf_display_size(api, &w, &h, kRenderDpi, kRenderDpi) != wmf_E_None || w == 0 || h == 0) {
    error = "WMF: empty drawing";
    return false;
  }
  wmfD_Rect frame = bbox;
  if (api->File && api->File->placeable) {
    frame.TL.x = frame.TL.y = 0;
    frame.BR.x = float(w * 72.0 / kRenderDpi);
    frame.BR.y = float(h * 72.0 / kRenderDpi);
  }
  if (!(frame.BR.x > frame.TL.x && frame.BR.y > frame.TL.y) || !std::isfinite(frame.TL.x) ||
      !std::isfinite(frame.BR.x) || !std::isfinite(frame.TL.y) || !std::isfinite(frame.BR.y)) {
    error = "WMF: empty drawing";
    return false;
  }
  double dw = w, dh = h;
  const double scale = std::min(1.0, kMaxRenderedSide / std::max(dw, dh));
  dw = std::max(1.0, std::round(dw * scale));
  dh = std::max(1.0, std::round(dh * scale));
  if (dw * dh > double(ImageLimits::kMaxPixels)) {
    error = "WMF: image too large";
    return false;
  }

  wmf_gd_t* dev = WMF_GD_GetData(api);
  dev->type = wmf_gd_image;
  dev->bbox = frame;
  dev->width = unsigned(dw);
  dev->height = unsigned(dh);
  if (wmf_play(api, 0, &frame) != wmf_E_None || !dev->gd_image) {
    error = "WMF: cannot render metafile";
    return false;
  }
  const int* pixels = wmf_gd_image_pixels(dev->gd_image);
  if (!pixels) {
    error = "WMF: cannot render metafile";
    return false;
  }
  const int width = int(dw), height = int(dh);
  if (!img.allocate(width, height, true)) {
    error = "WMF: image too large";
    return false;
  }
  // The true-colour pixels are 0xAARRGGBB with a 7-bit alpha where 0 is opaque.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = img.row(y);
    std::uint8_t* a = img.alphaRow(y);
    const int* s = pixels + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t v = std::uint32_t(s[x]);
      p[0] = std::uint8_t(v >> 16), p[1] = std::uint8_t(v >> 8), p[2] = std::uint8_t(v);
      const int alpha7 = int((v >> 24) & 0x7F);
      a[x] = std::uint8_t(alpha7 == 0 ? 255 : (127 - alpha7) * 255 / 127);
    }
  }
  if (!img.alphaUsed()) img.removeAlpha();
  img.params.fileType = FileType::WMF;
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 3;
  img.params.dpiX = img.params.dpiY = kRenderDpi;
  return true;
}

}  // namespace bv::codecs
