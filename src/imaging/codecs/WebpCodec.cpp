// WebP through its own library: lossy and lossless stills, with or without alpha; of an animation
// the first frame as shown. WebP has no orientation of its own, so the orientation of its Exif
// chunk (where a camera's picture came from) is left for the loader to apply, as for a JPEG.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/ExifBlock.h"
#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/ContainerExif.h"

namespace bv::codecs {

namespace {

// Little-endian read, used for RIFF chunk sizes.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
// Little-endian 24-bit read for the VP8X canvas fields.
std::uint32_t Le24(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

// Rejects non-positive sides and anything past the shared limits. The area is taken in 64 bits so
// two large sides cannot overflow.
bool WithinLimits(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= ImageLimits::kMaxSide && h <= ImageLimits::kMaxSide &&
         w * h <= ImageLimits::kMaxPixels;
}

// Walks the RIFF chunks to the first one of the given kind: its payload offset and size.
bool FindChunk(const ByteSource& src, const char* fourcc, std::int64_t& at, std::uint32_t& size) {
  std::uint8_t h[12];
  if (src.read(0, h, 12) != 12 || std::memcmp(h, "RIFF", 4) != 0 ||
      std::memcmp(h + 8, "WEBP", 4) != 0)
    return false;
  // The walk ends at the smaller of the file size and the RIFF size plus its 8-byte header.
  const std::int64_t end = std::min<std::int64_t>(src.size(), std::int64_t(Le32(h + 4)) + 8);
  std::int64_t pos = 12;
  // Capped at 10000 chunks so a file of tiny chunks cannot keep the loop running.
  for (int steps = 0; pos + 8 <= end && steps < 10000; ++steps) {
    std::uint8_t c[8];
    if (src.read(pos, c, 8) != 8) return false;
    const std::uint32_t n = Le32(c + 4);
    if (std::memcmp(c, fourcc, 4) == 0) {
      // A matching chunk that runs past the end fails outright rather than searching further.
      if (pos + 8 + std::int64_t(n) > end) return false;
      at = pos + 8;
      size = n;
      return true;
    }
    // Payloads are padded to even length: a 5-byte chunk at 12 puts the next header at 12+8+5+1 =
    // 26.
    pos += 8 + std::int64_t(n) + (n & 1);
  }
  return false;
}

// Without alpha the library writes RGB straight into the image rows. With alpha it decodes into a
// temporary RGBA buffer, which is handed row by row to setRowFromRgba.
bool DecodeStill(const std::uint8_t* data, std::size_t size, const WebPBitstreamFeatures& f,
                 Image& img, std::string& error) {
  if (!img.allocate(f.width, f.height, f.has_alpha != 0)) {
    error = "out of memory";
    return false;
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    error = "WebP library version mismatch";
    return false;
  }
  config.options.use_threads = 0;
  std::vector<std::uint8_t> rgba;
  // The library writes into the buffers set below instead of allocating its own.
  config.output.is_external_memory = 1;
  if (f.has_alpha) {
    rgba.resize(std::size_t(f.width) * std::size_t(f.height) * 4);
    config.output.colorspace = MODE_RGBA;
    config.output.u.RGBA.rgba = rgba.data();
    config.output.u.RGBA.stride = f.width * 4;
    config.output.u.RGBA.size = rgba.size();
  } else {
    config.output.colorspace = MODE_RGB;
    config.output.u.RGBA.rgba = img.data();
    // The image's own row stride is used, so any row padding is kept.
    config.output.u.RGBA.stride = int(img.rowBytes());
    config.output.u.RGBA.size = img.rowBytes() * std::size_t(img.height());
  }
  const VP8StatusCode status = WebPDecode(data, size, &config);
  // Released before the status check so failing paths also release decoder output state.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) {
    error = status == VP8_STATUS_NOT_ENOUGH_DATA ? "WebP data truncated" : "cannot decode WebP";
    return false;
  }
  if (f.has_alpha) {
    for (int y = 0; y < img.height(); ++y)
      img.setRowFromRgba(y, rgba.data() + std::size_t(y) * std::size_t(img.width()) * 4);
  }
  return true;
}

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// The first frame of an animation, composed on its canvas.
bool DecodeFirstFrame(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  // Output is forced to RGBA, so the image is always allocated with alpha, whatever the file says.
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) {
    error = "WebP library version mismatch";
    return false;
  }
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  // The decoder allocates its canvas from the header; check that first.
  ImageExtent e;
  const MemorySource src(data, size);
  if (!ProbeWebp(src, e) || !WithinLimits(e.width, e.height)) {
    error = "WebP canvas size out of range";
    return false;
  }
  const WebPData webp{data, size};
  // The deleter releases the decoder on every return below.
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> dec(WebPAnimDecoderNew(&webp, &options));
  WebPAnimInfo info;
  // The decoder's own canvas size is checked again before it is used for allocation.
  if (!dec || !WebPAnimDecoderGetInfo(dec.get(), &info) ||
      !WithinLimits(info.canvas_width, info.canvas_height)) {
    error = "cannot read WebP animation";
    return false;
  }
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  // Only the first frame is taken. The returned canvas, 4 bytes per pixel, belongs to dec, so it
  // is copied before dec is destroyed.
  if (!WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp) || !frame) {
    error = "cannot decode WebP animation";
    return false;
  }
  if (!img.allocate(int(info.canvas_width), int(info.canvas_height), true)) {
    error = "out of memory";
    return false;
  }
  for (int y = 0; y < img.height(); ++y)
    img.setRowFromRgba(y, frame + std::size_t(y) * std::size_t(img.width()) * 4);
  return true;
}

}  // namespace

// Reads the bitstream features first and checks the size before any allocation, then decodes
// either a still or the first animation frame. On success it records the file type, sample layout
// and any Exif orientation.
bool ReadWebp(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  WebPBitstreamFeatures f;
  // A null pointer is reported as truncated data.
  const VP8StatusCode status = data ? WebPGetFeatures(data, size, &f) : VP8_STATUS_NOT_ENOUGH_DATA;
  if (status != VP8_STATUS_OK) {
    error = status == VP8_STATUS_NOT_ENOUGH_DATA ? "WebP data truncated" : "not a WebP file";
    return false;
  }
  if (!WithinLimits(f.width, f.height)) {
    error = "WebP image size out of range";
    return false;
  }
  const bool ok = f.has_animation ? DecodeFirstFrame(data, size, img, error)
                                  : DecodeStill(data, size, f, img, error);
  if (!ok) {
    // Cleared so that a failed decode leaves no partial pixels.
    img.clearPixels();
    return false;
  }
  IOParams& p = img.params;
  p.fileType = FileType::WEBP;
  p.bitsPerSample = 8;
  // Stays 3 even when alpha was decoded.
  p.samplesPerPixel = 3;
  std::vector<std::uint8_t> exif;
  if (ExtractWebpExif(MemorySource(data, size), exif)) {
    const int o = ExifOrientationOf(exif);
    // Orientation values outside 1 to 8 fall back to 1.
    p.meta.orientation = o >= 1 && o <= 8 ? o : 1;
    // The loader turns the pixels and then marks the block upright.
    KeepContainerExif(std::move(exif), p, false);
  }
  return true;
}

// Needs 20 bytes for a simple file and all 30 for a VP8X header.
bool ProbeWebp(const ByteSource& src, ImageExtent& e) {
  // The first chunk names the size: the canvas of an extended file, else the frame header.
  std::uint8_t h[30];
  const std::size_t got = src.read(0, h, sizeof h);
  if (got < 20 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WEBP", 4) != 0)
    return false;
  if (std::memcmp(h + 12, "VP8X", 4) == 0) {
    if (got < sizeof h) return false;
    // Both fields store the size minus one; for example, bytes FF FF 00 give 65535+1 = 65536.
    e.width = std::int64_t(Le24(h + 24)) + 1;
    e.height = std::int64_t(Le24(h + 27)) + 1;
    return true;
  }
  int w = 0, hgt = 0;
  // Any other first chunk is sized by the library's header parser on the bytes read.
  if (!WebPGetInfo(h, got, &w, &hgt)) return false;
  e.width = w;
  e.height = hgt;
  return w > 0 && hgt > 0;
}

bool ExtractWebpExif(const ByteSource& src, std::vector<std::uint8_t>& block) {
  block.clear();
  std::int64_t at = 0;
  std::uint32_t size = 0;
  // Payloads under 8 bytes or over kMaxContainerExif count as no Exif.
  if (!FindChunk(src, "EXIF", at, size) || size < 8 || size > kMaxContainerExif) return false;
  std::vector<std::uint8_t> payload(size);
  if (src.read(at, payload.data(), size) != size) return false;
  block = ExifBlockFromPayload(payload.data(), payload.size(), false);
  // An empty block built from the payload also counts as no Exif.
  return !block.empty();
}

}  // namespace bv::codecs
