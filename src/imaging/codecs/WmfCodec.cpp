#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// The metafile player and its font renderer are not known to be safe for concurrent use: one
// file at a time.
std::mutex& WmfMutex() {
  static std::mutex m;
  return m;
}

// Longest side of the rendered picture; a metafile is a drawing, any size is a choice.
constexpr double kMaxRenderedSide = 4096;
constexpr double kRenderDpi = 96;
constexpr int kMaxFontSize = 2048;
constexpr int kDefaultFontSize = -12;

// Ends a player session. The rendered gd image is handed to the caller and not freed by the
// player; it was allocated with malloc as the image record, its row table and one pixel block.
struct ApiCloser {
  wmfAPI* api = nullptr;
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

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// Walks the record list before the player sees it: every record must lie inside the file.
// Fonts far wider or narrower than high crash the player's text renderer; such a width is set
// to 0, the font's natural width, and absurd heights are bounded. A height of 0 (the
// default size) sends the player into a very long loop, so it gets a typical size instead.
bool CheckRecords(std::vector<std::uint8_t>& d, std::string& error) {
  std::size_t pos = Le32(d.data()) == 0x9AC6CDD7u ? 22 : 0;
  if (d.size() < pos + 18 || Le16(d.data() + pos + 2) != 9) {
    error = "WMF: invalid header";
    return false;
  }
  pos += 18;
  while (d.size() - pos >= 6) {
    const std::uint64_t bytes = std::uint64_t(Le32(d.data() + pos)) * 2;
    const std::uint32_t function = Le16(d.data() + pos + 4);
    if (bytes < 6 || bytes > d.size() - pos) {
      error = "WMF: corrupt record";
      return false;
    }
    if (function == 0) return true;
    if (function == 0x02FB && bytes >= 10) {  // CreateFontIndirect: height, width, ...
      std::uint8_t* p = d.data() + pos + 6;
      int height = std::int16_t(Le16(p));
      int width = std::int16_t(Le16(p + 2));
      height = height == 0 ? kDefaultFontSize : std::clamp(height, -kMaxFontSize, kMaxFontSize);
      const int h = std::abs(height), w = std::abs(width);
      if (w > 2 * h + 64 || w * 16 < h) width = 0;
      p[0] = std::uint8_t(height & 0xFF), p[1] = std::uint8_t((height >> 8) & 0xFF);
      p[2] = std::uint8_t(width & 0xFF), p[3] = std::uint8_t((width >> 8) & 0xFF);
    }
    pos += std::size_t(bytes);
  }
  return true;  // no end record: the player stops at the end of the data
}

}  // namespace

bool ReadWmf(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < 18 || size > std::size_t(0x7FFFFFFF)) {
    error = "WMF: invalid file size";
    return false;
  }
  std::vector<std::uint8_t> copy;
  try {
    copy.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    error = "WMF: out of memory";
    return false;
  }
  if (!CheckRecords(copy, error)) return false;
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
  const int width = int(dw), height = int(dh);
  const auto* canvas = static_cast<const gdImage*>(dev->gd_image);
  const int* pixels = wmf_gd_image_pixels(dev->gd_image);
  if (!pixels || !canvas->trueColor || canvas->sx != width || canvas->sy != height) {
    error = "WMF: cannot render metafile";
    return false;
  }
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
