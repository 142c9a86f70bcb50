/*
 * Renders a Windows metafile to an RGB raster with an optional alpha plane through libwmf's gd
 * back end. The input is size-checked, copied and record-checked; the player then scans it for a
 * bounding box. The frame and output size are worked out from that, and playback draws into a
 * true-colour gd image that is converted pixel by pixel into WmfRaster. ApiCloser owns the player
 * session, so every return after wmf_api_create frees the gd image and destroys the player.
 */
#include "wmfrender/WmfRender.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "imaging/Image.h"
#include "imaging/codecs/WmfCommon.h"

namespace bv::wmfrender {

namespace {

using codecs::kWmfMaxRenderedSide;
using codecs::kWmfRenderDpi;

// Ends a player session. The rendered gd image is handed to the caller and not freed by the
// player; it was allocated with malloc as the image record, its row table and one pixel block.
struct ApiCloser {
  wmfAPI* api = nullptr;
  // Frees the gd image only when the device was set to image output and an image exists, clearing
  // the pointer before wmf_api_destroy runs.
  ~ApiCloser() {
    if (!api) return;
    if (wmf_gd_t* dev = WMF_GD_GetData(api); dev && dev->type == wmf_gd_image && dev->gd_image) {
      auto* im = static_cast<gdImagePtr>(dev->gd_image);
      std::free(im->_tpixels);
      std::free(im->tpixels);
      std::free(im);
      dev->gd_image = nullptr;
    }
    wmf_api_destroy(api);
  }
};

}  // namespace

bool RenderWmf(const std::uint8_t* data, std::size_t size, WmfRaster& out, std::string& error) {
  // out is reset first, so on any false return the caller holds an empty raster.
  out = WmfRaster{};
  if (!data || size < 18 || size > codecs::kWmfMaxInputBytes) {
    error = "WMF: invalid file size";
    return false;
  }
  // The player and CheckWmfRecords work on a private copy; an allocation failure becomes an error
  // message instead of an exception.
  std::vector<std::uint8_t> copy;
  try {
    copy.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    error = "WMF: out of memory";
    return false;
  }
  if (!codecs::CheckWmfRecords(copy, error)) return false;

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
  if (wmf_mem_open(api, copy.data(), long(copy.size())) != wmf_E_None) {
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
  if (wmf_display_size(api, &w, &h, kWmfRenderDpi, kWmfRenderDpi) != wmf_E_None || w == 0 ||
      h == 0) {
    error = "WMF: empty drawing";
    return false;
  }
  wmfD_Rect frame = bbox;
  // Example: if kWmfRenderDpi is 96 and the display size is 960 x 480 pixels, the frame spans
  // 0..720 by 0..360 in 1/72-inch units.
  if (api->File && api->File->placeable) {
    frame.TL.x = frame.TL.y = 0;
    frame.BR.x = float(w * 72.0 / kWmfRenderDpi);
    frame.BR.y = float(h * 72.0 / kWmfRenderDpi);
  }
  // The negated comparison also fails for NaN corners; infinite corners are rejected by the
  // isfinite checks.
  if (!(frame.BR.x > frame.TL.x && frame.BR.y > frame.TL.y) || !std::isfinite(frame.TL.x) ||
      !std::isfinite(frame.BR.x) || !std::isfinite(frame.TL.y) || !std::isfinite(frame.BR.y)) {
    error = "WMF: empty drawing";
    return false;
  }
  double dw = w, dh = h;
  // The scale never enlarges and caps the longer side: with a cap of 4096, 8000 x 2000 scales by
  // 0.512 to 4096 x 1024, and each side stays at least 1 pixel.
  const double scale = std::min(1.0, kWmfMaxRenderedSide / std::max(dw, dh));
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
  const int width = int(dw), height = int(dh);
  const auto* canvas = static_cast<const gdImage*>(dev->gd_image);
  const int* pixels = wmf_gd_image_pixels(dev->gd_image);
  // The canvas must be true colour and exactly the requested size, because the loop below reads
  // width x height ints from the pixel buffer.
  if (!pixels || !canvas->trueColor || canvas->sx != width || canvas->sy != height) {
    error = "WMF: cannot render metafile";
    return false;
  }
  const std::size_t count = std::size_t(width) * std::size_t(height);
  try {
    out.rgb.resize(count * 3);
    out.alpha.resize(count);
  } catch (const std::bad_alloc&) {
    out = WmfRaster{};
    error = "WMF: image too large";
    return false;
  }
  // The true-colour pixels are 0xAARRGGBB with a 7-bit alpha where 0 is opaque.
  bool translucent = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = std::uint32_t(pixels[i]);
    std::uint8_t* p = out.rgb.data() + i * 3;
    p[0] = std::uint8_t(v >> 16), p[1] = std::uint8_t(v >> 8), p[2] = std::uint8_t(v);
    const int alpha7 = int((v >> 24) & 0x7F);
    // The 7-bit alpha is inverted and stretched to 8 bits: 0 gives 255, 127 gives 0, and 64 gives
    // 63 * 255 / 127 = 126 with integer division.
    out.alpha[i] = std::uint8_t(alpha7 == 0 ? 255 : (127 - alpha7) * 255 / 127);
    translucent |= out.alpha[i] != 255;
  }
  // A fully opaque picture returns an empty alpha vector.
  if (!translucent) out.alpha.clear();
  out.width = width;
  out.height = height;
  return true;
}

}  // namespace bv::wmfrender
