/*
 * Reads JPEG 2000 files, both JP2 boxes and raw codestreams, and writes JP2 files, all through
 * OpenJPEG with streams backed by memory. Reading picks the codec from the first four bytes and
 * checks the header against the image limits before any decoding. It then brings each component to
 * 0..255 with ComponentSampler and converts gray, CMYK, YCC or RGB pixel by pixel into 8-bit RGB
 * with optional alpha. Writing copies the image into 8-bit components and chooses lossless or
 * lossy coding from params.jp2.rate. Library info and warnings are dropped, and the first error
 * message is added to the returned error text.
 */
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// A read cursor over the file in memory, handed to OpenJPEG as its stream.
struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  // pos lies in 0..size, and equals size once everything has been read.
  std::size_t pos;
};

// Copies what is left, up to n bytes: with size 100, pos 90 and n 64, it copies 10. Once nothing
// is left it returns (OPJ_SIZE_T)-1, which tells the library the stream has ended.
OPJ_SIZE_T ReadFromMemory(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  if (r->pos >= r->size) return OPJ_SIZE_T(-1);
  const std::size_t k = std::min<std::size_t>(n, r->size - r->pos);
  std::memcpy(buffer, r->data + r->pos, k);
  r->pos += k;
  return k;
}

// A backward skip past the start fails. A forward skip is cut at the end, so pos 95, size 100 and
// n 20 skips 5 and returns 5.
OPJ_OFF_T SkipInMemory(OPJ_OFF_T n, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  if (n < 0) {
    const std::size_t back = std::size_t(-n);
    if (back > r->pos) return -1;
    r->pos -= back;
    return n;
  }
  const std::size_t k = std::min<std::size_t>(std::size_t(n), r->size - std::min(r->pos, r->size));
  if (k == 0 && n > 0) return -1;  // at the end: never report a zero-length skip
  r->pos += k;
  return OPJ_OFF_T(k);
}

OPJ_BOOL SeekInMemory(OPJ_OFF_T n, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  // Seeking to exactly size is allowed; anything beyond it fails.
  if (n < 0 || std::uint64_t(n) > r->size) return OPJ_FALSE;
  r->pos = std::size_t(n);
  return OPJ_TRUE;
}

// A growing output buffer with a write position; OpenJPEG seeks back to patch box lengths.
struct MemoryWriter {
  // out is the caller's vector. After a seek back, pos may be below out->size(), and later writes
  // then overwrite in place.
  std::vector<std::uint8_t>* out;
  std::size_t pos;
};

// The vector only grows, and only as far as needed. A failed allocation is reported to the library
// as (OPJ_SIZE_T)-1.
OPJ_SIZE_T WriteToMemory(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* w = static_cast<MemoryWriter*>(user);
  try {
    if (w->out->size() < w->pos + n) w->out->resize(w->pos + n);
  } catch (const std::bad_alloc&) {
    return OPJ_SIZE_T(-1);
  }
  std::memcpy(w->out->data() + w->pos, buffer, n);
  w->pos += n;
  return n;
}

// Skipping forward past the end only moves pos. The next write's resize fills the gap with zeros.
OPJ_OFF_T SkipInOutput(OPJ_OFF_T n, void* user) {
  auto* w = static_cast<MemoryWriter*>(user);
  if (n < 0 && std::size_t(-n) > w->pos) return -1;
  w->pos = std::size_t(OPJ_OFF_T(w->pos) + n);
  return n;
}

OPJ_BOOL SeekInOutput(OPJ_OFF_T n, void* user) {
  auto* w = static_cast<MemoryWriter*>(user);
  // As with skipping, a position beyond the current size is allowed and the gap is filled by the
  // next write.
  if (n < 0) return OPJ_FALSE;
  w->pos = std::size_t(n);
  return OPJ_TRUE;
}

void IgnoreMessage(const char*, void*) {}

// Only the first error is kept, with trailing line breaks removed, so the message names the
// earliest failure.
void KeepMessage(const char* msg, void* user) {
  auto* s = static_cast<std::string*>(user);
  if (s->empty() && msg) {
    *s = msg;
    while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
  }
}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// The codec writes into lastError, so the string must outlive every library call made on this
// codec.
void SilenceCodec(opj_codec_t* codec, std::string* lastError) {
  opj_set_info_handler(codec, IgnoreMessage, nullptr);
  opj_set_warning_handler(codec, IgnoreMessage, nullptr);
  opj_set_error_handler(codec, KeepMessage, lastError);
}

std::uint8_t Clamp8(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// Reads one component sample at image position (x, y), nearest sample for subsampled
// components, brought to 0..255 whatever its precision and sign.
class ComponentSampler {
 public:
  // Precision is clamped to 1..31. Signed samples are shifted up by half their range: at signed 8
  // bits the offset is 128 and maxIn is 255, so -128 maps to 0 and 127 to 255.
  ComponentSampler(const opj_image_t& image, const opj_image_comp_t& c)
      : c_(c), x0_(image.x0), y0_(image.y0) {
    const int prec = int(std::clamp<OPJ_UINT32>(c.prec, 1, 31));
    offset_ = c.sgnd ? (std::int64_t(1) << (prec - 1)) : 0;
    maxIn_ = (std::int64_t(1) << prec) - 1;
  }

  // The position is moved onto the component's own grid by adding the image origin, dividing by
  // the subsampling and subtracting the component origin, then clamped into the grid. Values are
  // rescaled with rounding, so a 12-bit 2048 gives (2048 × 255 + 2047) / 4095 = 128.
  int at(int x, int y) const {
    std::int64_t cx = (std::int64_t(x0_) + x) / c_.dx - c_.x0;
    std::int64_t cy = (std::int64_t(y0_) + y) / c_.dy - c_.y0;
    cx = std::clamp<std::int64_t>(cx, 0, std::int64_t(c_.w) - 1);
    cy = std::clamp<std::int64_t>(cy, 0, std::int64_t(c_.h) - 1);
    std::int64_t v = std::int64_t(c_.data[cy * std::int64_t(c_.w) + cx]) + offset_;
    v = std::clamp<std::int64_t>(v, 0, maxIn_);
    if (maxIn_ == 255) return int(v);
    return int((v * 255 + maxIn_ / 2) / maxIn_);
  }

 private:
  // Held by reference, so a sampler must not outlive the opj_image_t it was built from.
  const opj_image_comp_t& c_;
  OPJ_UINT32 x0_, y0_;
  std::int64_t offset_ = 0;
  std::int64_t maxIn_ = 255;
};

// Runs between opj_read_header and opj_decode, before any sample memory exists. Each component is
// counted at its subsampled size, rounded up: 1000x1000 with two chroma components at dx = dy = 2
// gives 1,000,000 + 2 × 250,000 samples.
bool HeaderWithinLimits(const opj_image_t* image, std::string& error) {
  if (!image || image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0) {
    error = "JPEG 2000: empty image";
    return false;
  }
  const std::int64_t w = std::int64_t(image->x1) - image->x0;
  const std::int64_t h = std::int64_t(image->y1) - image->y0;
  if (w > ImageLimits::kMaxSide || h > ImageLimits::kMaxSide || w * h > ImageLimits::kMaxPixels) {
    error = "JPEG 2000: image too large";
    return false;
  }
  // The decoder keeps every component as 32-bit samples; bound that too.
  if (image->numcomps > 16) {
    error = "JPEG 2000: too many components";
    return false;
  }
  std::int64_t samples = 0;
  for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    if (c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31) {
      error = "JPEG 2000: invalid component";
      return false;
    }
    samples += ((w + c.dx - 1) / c.dx) * ((h + c.dy - 1) / c.dy);
  }
  // Four full-size components at the pixel limit is the most the decoder may hold.
  if (samples > 4 * ImageLimits::kMaxPixels) {
    error = "JPEG 2000: image too large";
    return false;
  }
  return true;
}

}  // namespace

bool ReadJp2(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < 12) {
    error = "JPEG 2000: file too short";
    return false;
  }
  // A raw codestream begins with the markers FF 4F FF 51; any other start is opened as a JP2 file.
  const bool codestream = data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
  CodecPtr codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) {
    error = "JPEG 2000: cannot create decoder";
    return false;
  }
  std::string libError;
  SilenceCodec(codec.get(), &libError);
  opj_dparameters_t dparams;
  opj_set_default_decoder_parameters(&dparams);
  if (!opj_setup_decoder(codec.get(), &dparams)) {
    error = "JPEG 2000: cannot set up decoder";
    return false;
  }

  MemoryReader reader{data, size, 0};
  // Reads go in 64 KiB chunks, and OPJ_TRUE makes this an input stream.
  StreamPtr stream(opj_stream_create(64 * 1024, OPJ_TRUE));
  if (!stream) {
    error = "JPEG 2000: cannot create stream";
    return false;
  }
  opj_stream_set_read_function(stream.get(), ReadFromMemory);
  opj_stream_set_skip_function(stream.get(), SkipInMemory);
  opj_stream_set_seek_function(stream.get(), SeekInMemory);
  opj_stream_set_user_data(stream.get(), &reader, nullptr);
  // The total length lets the library bound its reads and seeks.
  opj_stream_set_user_data_length(stream.get(), size);

  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    // raw is not yet owned by ImagePtr, so on this path it is destroyed by hand.
    opj_image_destroy(raw);
    error = "JPEG 2000: bad header" + (libError.empty() ? std::string() : ": " + libError);
    return false;
  }
  ImagePtr image(raw);
  if (!HeaderWithinLimits(image.get(), error)) return false;
  if (!opj_decode(codec.get(), stream.get(), image.get()) ||
      !opj_end_decompress(codec.get(), stream.get())) {
    error = "JPEG 2000: cannot decode" + (libError.empty() ? std::string() : ": " + libError);
    return false;
  }

  const int width = int(image->x1 - image->x0);
  const int height = int(image->y1 - image->y0);
  const int comps = int(image->numcomps);
  for (int i = 0; i < comps; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    // ComponentSampler reads data and divides by dx and dy without checks, so every component must
    // pass here first.
    if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0) {
      error = "JPEG 2000: component without data";
      return false;
    }
  }

  // The layout follows the component count: 1 is gray, 2 is gray with alpha in component 1, 3 is
  // colour, 4 is RGBA unless the colour space is CMYK, and 5 adds alpha after CMYK in component 4.
  // With 5 components that are not CMYK, alpha is taken from component 3.
  const bool colour = comps >= 3;
  const bool cmyk = comps >= 4 && image->color_space == OPJ_CLRSPC_CMYK;
  const bool withAlpha = comps == 2 || (comps >= 4 && !cmyk) || comps >= 5;
  const int alphaIndex = comps == 2 ? 1 : (cmyk ? 4 : 3);
  // Subsampled chroma in a plain codestream carries no colour space; treat it as YCC.
  const bool subsampled = colour && (image->comps[1].dx > 1 || image->comps[1].dy > 1 ||
                                     image->comps[2].dx > 1 || image->comps[2].dy > 1);
  // For example, 4:2:0 data with no declared colour space is converted as YCC, while data declared
  // sRGB is never converted.
  const bool ycc = colour && (image->color_space == OPJ_CLRSPC_SYCC ||
                              (image->color_space != OPJ_CLRSPC_SRGB && subsampled));

  if (!img.allocate(width, height, withAlpha)) {
    error = "JPEG 2000: image too large";
    return false;
  }
  std::vector<ComponentSampler> samplers;
  // At most five samplers are built; components after the fifth are ignored.
  samplers.reserve(std::size_t(std::min(comps, 5)));
  for (int i = 0; i < std::min(comps, 5); ++i) samplers.emplace_back(*image, image->comps[i]);

  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = img.row(y);
    std::uint8_t* a = withAlpha ? img.alphaRow(y) : nullptr;
    for (int x = 0; x < width; ++x, p += 3) {
      if (!colour) {
        p[0] = p[1] = p[2] = std::uint8_t(samplers[0].at(x, y));
      } else if (cmyk) {
        // The CMYK values are inverted and multiplied: with C = 0 and K = 128, red becomes 255 ×
        // 127 / 255 = 127.
        const int k = 255 - samplers[3].at(x, y);
        p[0] = std::uint8_t((255 - samplers[0].at(x, y)) * k / 255);
        p[1] = std::uint8_t((255 - samplers[1].at(x, y)) * k / 255);
        p[2] = std::uint8_t((255 - samplers[2].at(x, y)) * k / 255);
      } else if (ycc) {
        // For example, Y 128, Cb 128 and Cr 255 give cr = 127, so R clamps to 255, G rounds 37.3
        // to 37, and B stays 128.
        const double yv = samplers[0].at(x, y);
        const double cb = samplers[1].at(x, y) - 128.0;
        const double cr = samplers[2].at(x, y) - 128.0;
        p[0] = Clamp8(int(std::lround(yv + 1.402 * cr)));
        p[1] = Clamp8(int(std::lround(yv - 0.344136 * cb - 0.714136 * cr)));
        p[2] = Clamp8(int(std::lround(yv + 1.772 * cb)));
      } else {
        p[0] = std::uint8_t(samplers[0].at(x, y));
        p[1] = std::uint8_t(samplers[1].at(x, y));
        p[2] = std::uint8_t(samplers[2].at(x, y));
      }
      if (a) a[x] = std::uint8_t(samplers[std::size_t(alphaIndex)].at(x, y));
    }
  }

  img.params.fileType = codestream ? FileType::J2K : FileType::JP2;
  img.params.bitsPerSample = 8;
  // 1 sample for gray, 2 for gray with alpha, 3 for colour, and 4 for colour with alpha.
  img.params.samplesPerPixel = colour ? (withAlpha ? 4 : 3) : (withAlpha ? 2 : 1);
  img.params.jp2.colorSpace = colour ? Jp2ColorSpace::RGB : Jp2ColorSpace::Gray;
  return true;
}

bool WriteJp2(const Image& img, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (img.isEmpty()) {
    error = "JPEG 2000: no image";
    return false;
  }
  // Gray or colour comes from params.jp2.colorSpace, not from the pixels; gray output drops alpha.
  const bool gray = img.params.jp2.colorSpace == Jp2ColorSpace::Gray;
  const bool withAlpha = !gray && img.hasAlpha();
  const int comps = gray ? 1 : (withAlpha ? 4 : 3);
  const int width = img.width(), height = img.height();

  opj_image_cmptparm_t cparams[4];
  std::memset(cparams, 0, sizeof(cparams));
  // Every component is full size, unsigned and 8 bits deep.
  for (int i = 0; i < comps; ++i) {
    cparams[i].dx = cparams[i].dy = 1;
    cparams[i].w = OPJ_UINT32(width);
    cparams[i].h = OPJ_UINT32(height);
    cparams[i].prec = 8;
    cparams[i].sgnd = 0;
  }
  ImagePtr image(opj_image_create(OPJ_UINT32(comps), cparams,
                                  gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) {
    error = "JPEG 2000: out of memory";
    return false;
  }
  image->x0 = image->y0 = 0;
  image->x1 = OPJ_UINT32(width);
  image->y1 = OPJ_UINT32(height);
  if (withAlpha) image->comps[3].alpha = 1;

  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = img.row(y);
    const std::size_t base = std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x, p += 3) {
      if (gray) {
        // Luma uses weights 299/587/114 with rounding, so pure red (255, 0, 0) gives (76245 + 500)
        // / 1000 = 76.
        image->comps[0].data[base + x] = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
      } else {
        image->comps[0].data[base + x] = p[0];
        image->comps[1].data[base + x] = p[1];
        image->comps[2].data[base + x] = p[2];
        if (withAlpha) image->comps[3].data[base + x] = img.alphaRow(y)[x];
      }
    }
  }

  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  // The rate is the fraction of the uncompressed size kept: 1.0 or more is lossless (5/3),
  // below it the 9/7 transform at compression ratio 1/rate (a rate of 0 or less means 1/0.01).
  const double rate = img.params.jp2.rate;
  cp.tcp_numlayers = 1;
  cp.cp_disto_alloc = 1;
  // Examples: a rate of 1.5 is lossless, 0.1 gives ratio 10, and both 0.005 and 0 are raised to
  // 0.01 and give ratio 100.
  if (rate >= 1.0) {
    cp.irreversible = 0;
    cp.tcp_rates[0] = 0;
  } else {
    const double r = rate > 0.01 ? rate : 0.01;
    cp.irreversible = 1;
    cp.tcp_rates[0] = float(std::max(1.0, 1.0 / r));
  }
  // The multiple-component transform is enabled only when there are three or more components.
  cp.tcp_mct = comps >= 3 ? 1 : 0;
  // Small images cannot take the default six resolution levels.
  int levels = 1;
  while (levels < 6 && (std::min(width, height) >> levels) >= 1) ++levels;
  cp.numresolution = levels;

  CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) {
    error = "JPEG 2000: cannot create encoder";
    return false;
  }
  std::string libError;
  SilenceCodec(codec.get(), &libError);
  if (!opj_setup_encoder(codec.get(), &cp, image.get())) {
    error = "JPEG 2000: cannot set up encoder" + (libError.empty() ? "" : ": " + libError);
    return false;
  }

  MemoryWriter writer{&out, 0};
  // OPJ_FALSE makes this an output stream.
  StreamPtr stream(opj_stream_create(64 * 1024, OPJ_FALSE));
  if (!stream) {
    error = "JPEG 2000: cannot create stream";
    return false;
  }
  opj_stream_set_write_function(stream.get(), WriteToMemory);
  opj_stream_set_skip_function(stream.get(), SkipInOutput);
  opj_stream_set_seek_function(stream.get(), SeekInOutput);
  opj_stream_set_user_data(stream.get(), &writer, nullptr);

  const bool ok = opj_start_compress(codec.get(), image.get(), stream.get()) &&
                  opj_encode(codec.get(), stream.get()) &&
                  opj_end_compress(codec.get(), stream.get());
  // The stream is released before out is cleared or handed back.
  stream.reset();
  if (!ok) {
    // On failure out is emptied, so a partial file is never returned.
    out.clear();
    error = "JPEG 2000: cannot encode" + (libError.empty() ? "" : ": " + libError);
    return false;
  }
  return true;
}

}  // namespace bv::codecs
