// HEIF (HEVC-coded, as phones write it) and AVIF (AV1-coded) through the HEIF library and the
// decoders it was built with. The library applies the file's own geometry (turn, mirror, crop) as
// it decodes; the Exif orientation these files also carry describes that same geometry and is not
// applied a second time.

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/ContainerExif.h"

namespace bv::codecs {

namespace {

// The library's own ceiling on a side; ours is tighter than its default only where it is lower.
constexpr int kHeifMaxSide = int(std::min<std::int64_t>(ImageLimits::kMaxSide, 32768));

// Every context is made through NewContext, which calls this first, so heif_init runs once per
// process even when several threads open files at the same moment.
void InitHeif() {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

// These deleters let unique_ptr release each library object. Callers declare the context before
// the handles taken from it, so the handles are destroyed first.
struct ContextDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;
using HeifImagePtr = std::unique_ptr<heif_image, ImageDeleter>;

// A ByteSource seen through the library's reader interface, so that only the boxes it needs are
// read from a file.
struct SourceReader {
  // OpenPrimary sets src before the reader is handed to the library. pos is the current byte
  // offset and stays within 0..src->size().
  const ByteSource* src = nullptr;
  std::int64_t pos = 0;

  static std::int64_t Position(void* self) { return static_cast<SourceReader*>(self)->pos; }
  // Returns 0 on success and 1 on failure. A request that runs past the end fails whole instead of
  // returning a short read: with 4 bytes left, a 10-byte read returns 1 and leaves pos unchanged.
  static int Read(void* data, std::size_t size, void* self) {
    auto* r = static_cast<SourceReader*>(self);
    if (size == 0) return 0;
    // Clamping at zero keeps the remaining count from wrapping when it is converted to size_t.
    if (size > std::size_t(std::max<std::int64_t>(0, r->src->size() - r->pos))) return 1;
    if (r->src->read(r->pos, static_cast<std::uint8_t*>(data), size) != size) return 1;
    r->pos += std::int64_t(size);
    return 0;
  }
  // Seeking to exactly size, the end of the data, is allowed; any position past it fails.
  static int Seek(std::int64_t position, void* self) {
    auto* r = static_cast<SourceReader*>(self);
    if (position < 0 || position > r->src->size()) return 1;
    r->pos = position;
    return 0;
  }
  // The whole source is available from the start, so growth never has to wait. Any target within
  // size is reached at once, and anything past it is beyond end of file.
  static heif_reader_grow_status WaitForSize(std::int64_t target, void* self) {
    return target <= static_cast<SourceReader*>(self)->src->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
  }
};

// The first field is the reader interface version; the callbacks follow in the order the library's
// reader struct lists them.
const heif_reader kSourceReader = {1, &SourceReader::Position, &SourceReader::Read,
                                   &SourceReader::Seek, &SourceReader::WaitForSize};

// Every context gets kHeifMaxSide as its image size limit. On allocation failure the result is
// null, and callers check for that.
ContextPtr NewContext() {
  InitHeif();
  ContextPtr ctx(heif_context_alloc());
  if (ctx) heif_context_set_maximum_image_size_limit(ctx.get(), kHeifMaxSide);
  return ctx;
}

// Returns false and leaves error untouched for heif_error_Ok. Otherwise it stores "what: message"
// and returns true, so "no primary image" with library message M gives "no primary image: M"; a
// null message becomes "error".
bool Failed(const heif_error& e, std::string& error, const char* what) {
  if (e.code == heif_error_Ok) return false;
  error = std::string(what) + ": " + (e.message ? e.message : "error");
  return true;
}

// The primary image of a file in memory (the bytes must outlive the context).
bool OpenPrimary(const std::uint8_t* data, std::size_t size, ContextPtr& ctx, HandlePtr& handle,
                 std::string& error) {
  // Null input, or input shorter than 12 bytes, is refused before any context is allocated.
  if (!data || size < 12) {
    error = "not a HEIF file";
    return false;
  }
  ctx = NewContext();
  if (!ctx) {
    error = "out of memory";
    return false;
  }
  // The library reads data in place without copying, which is why the bytes must outlive ctx.
  if (Failed(heif_context_read_from_memory_without_copy(ctx.get(), data, size, nullptr), error,
             "cannot read HEIF file"))
    return false;
  heif_image_handle* h = nullptr;
  if (Failed(heif_context_get_primary_image_handle(ctx.get(), &h), error, "no primary image"))
    return false;
  // handle is set only on success. ctx may already hold a context when this returns false, and its
  // owner releases it.
  handle.reset(h);
  return true;
}

// Streaming variant: boxes are fetched through SourceReader on demand, and error text is
// discarded, so callers only learn true or false. The context keeps a pointer to reader, so
// callers declare reader before ctx and the context is destroyed first.
bool OpenPrimary(const ByteSource& src, SourceReader& reader, ContextPtr& ctx, HandlePtr& handle) {
  reader.src = &src;
  reader.pos = 0;
  ctx = NewContext();
  std::string unused;
  if (!ctx || Failed(heif_context_read_from_reader(ctx.get(), &kSourceReader, &reader, nullptr),
                     unused, ""))
    return false;
  heif_image_handle* h = nullptr;
  if (Failed(heif_context_get_primary_image_handle(ctx.get(), &h), unused, "")) return false;
  handle.reset(h);
  return true;
}

// The area is computed in 64 bits, so two sides at the side limit cannot overflow. A zero or
// negative side fails.
bool SizeWithinLimits(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= ImageLimits::kMaxSide && h <= ImageLimits::kMaxSide &&
         w * h <= ImageLimits::kMaxPixels;
}

// Decodes a handle (the primary image or a thumbnail) into img as 8-bit RGB, with alpha when
// the handle has it.
bool DecodeHandle(heif_image_handle* handle, Image& img, std::string& error) {
  // The handle's stated size is checked before decoding, so an oversized image is refused without
  // any pixels being produced.
  const int w = heif_image_handle_get_width(handle);
  const int h = heif_image_handle_get_height(handle);
  if (!SizeWithinLimits(w, h)) {
    error = "HEIF image size out of range";
    return false;
  }
  const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  // If the options cannot be allocated, the decode still runs with null options. The
  // bits-per-pixel check further down then refuses anything that is not 8 bits per channel.
  if (options) options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  // The requested chroma matches alpha, so the plane is expected to hold 3 or 4 bytes per pixel.
  if (Failed(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               options.get()),
             error, "cannot decode HEIF image"))
    return false;
  HeifImagePtr image(decoded);
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // The copy is driven by the decoded plane's own size, so that size is checked separately from
  // the handle's.
  const int dw = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int dh = heif_image_get_height(image.get(), heif_channel_interleaved);
  const int channels = alpha ? 4 : 3;
  // Each row copy reads dw × channels bytes, so the layout must match exactly. With 3 channels and
  // dw 100, the stride must be at least 300 bytes and each pixel 24 bits.
  if (!plane || !SizeWithinLimits(dw, dh) ||
      heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != 8 * channels ||
      stride < dw * channels) {
    error = "unexpected HEIF pixel layout";
    return false;
  }
  if (!img.allocate(dw, dh, alpha)) {
    error = "out of memory";
    return false;
  }
  // Rows go one at a time because the library's stride may be longer than the packed row.
  for (int y = 0; y < dh; ++y) {
    const std::uint8_t* s = plane + std::size_t(y) * std::size_t(stride);
    if (!alpha) {
      std::memcpy(img.row(y), s, img.rowBytes());
      continue;
    }
    // RGBA rows are handed to setRowFromRgba, while RGB rows go straight into the row above.
    img.setRowFromRgba(y, s);
  }
  return true;
}

// Anything DetectFormat does not report as AVIF is labelled HEIF.
FileType TypeOf(const std::uint8_t* data, std::size_t size) {
  return DetectFormat(data, size) == FileType::AVIF ? FileType::AVIF : FileType::HEIF;
}

// Only the first Exif metadata block is examined. A payload under 8 bytes or over
// kMaxContainerExif is refused before any allocation. Because block is cleared first and assigned
// only at the end, every false result leaves it empty.
bool ExifOfHandle(heif_image_handle* handle, std::vector<std::uint8_t>& block) {
  block.clear();
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return false;
  const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size < 8 || size > kMaxContainerExif) return false;
  std::vector<std::uint8_t> payload(size);
  if (heif_image_handle_get_metadata(handle, id, payload.data()).code != heif_error_Ok)
    return false;
  block = ExifBlockFromPayload(payload.data(), payload.size(), true);
  return !block.empty();
}

}  // namespace

// Pixels are cleared on entry and again on failure, so a failed read never leaves a partial image.
// The load options are not used.
bool ReadHeif(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions&,
              std::string& error) {
  img.clearPixels();
  ContextPtr ctx;
  HandlePtr handle;
  if (!OpenPrimary(data, size, ctx, handle, error) || !DecodeHandle(handle.get(), img, error)) {
    img.clearPixels();
    return false;
  }
  IOParams& p = img.params;
  p.fileType = TypeOf(data, size);
  p.bitsPerSample = 8;
  p.samplesPerPixel = 3;
  p.fileWidth = img.width();
  p.fileHeight = img.height();
  p.meta.orientation = 1;
  std::vector<std::uint8_t> exif;
  // A missing or unreadable Exif block does not fail the read.
  if (ExifOfHandle(handle.get(), exif)) KeepContainerExif(std::move(exif), p, true);
  return true;
}

// Picks the largest embedded thumbnail by pixel count and succeeds only if both its sides reach
// minWidth and minHeight. With thumbnails of 320x240 and 160x120 and a minimum of 256x256, the
// 320x240 one is chosen, fails on height, and the call returns false. fileWidth and fileHeight
// report the primary image, not the thumbnail.
bool ReadHeifPreview(const std::uint8_t* data, std::size_t size, int minWidth, int minHeight,
                     Image& img, std::string& error) {
  img.clearPixels();
  ContextPtr ctx;
  HandlePtr primary;
  if (!OpenPrimary(data, size, ctx, primary, error)) return false;
  const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
  if (count <= 0) {
    error = "no thumbnail";
    return false;
  }
  // At most 16 IDs are requested, and listed may come back smaller than that.
  std::vector<heif_item_id> ids(std::size_t(std::min(count, 16)));
  const int listed =
      heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), int(ids.size()));
  // The largest thumbnail, when it is large enough.
  HandlePtr best;
  std::int64_t bestPixels = 0;
  for (int i = 0; i < listed; ++i) {
    heif_image_handle* t = nullptr;
    if (heif_image_handle_get_thumbnail(primary.get(), ids[std::size_t(i)], &t).code !=
        heif_error_Ok)
      continue;
    HandlePtr thumb(t);
    const std::int64_t pixels = std::int64_t(heif_image_handle_get_width(t)) *
                                std::int64_t(heif_image_handle_get_height(t));
    // The strict comparison keeps the first of several equal-sized thumbnails. Any handle not kept
    // is released when thumb leaves scope.
    if (pixels > bestPixels) {
      bestPixels = pixels;
      best = std::move(thumb);
    }
  }
  if (!best || heif_image_handle_get_width(best.get()) < minWidth ||
      heif_image_handle_get_height(best.get()) < minHeight) {
    error = "no thumbnail large enough";
    return false;
  }
  if (!DecodeHandle(best.get(), img, error)) {
    img.clearPixels();
    return false;
  }
  img.params.fileType = TypeOf(data, size);
  img.params.fileWidth = heif_image_handle_get_width(primary.get());
  img.params.fileHeight = heif_image_handle_get_height(primary.get());
  return true;
}

// Reads only what the library needs to open the primary image; no pixels are decoded. A
// non-positive side counts as failure.
bool ProbeHeif(const ByteSource& src, ImageExtent& e) {
  SourceReader reader;
  ContextPtr ctx;
  HandlePtr handle;
  if (!OpenPrimary(src, reader, ctx, handle)) return false;
  e.width = heif_image_handle_get_width(handle.get());
  e.height = heif_image_handle_get_height(handle.get());
  return e.width > 0 && e.height > 0;
}

// block is touched only after the file opens; if opening fails, it is left as it was.
bool ExtractHeifExif(const ByteSource& src, std::vector<std::uint8_t>& block) {
  SourceReader reader;
  ContextPtr ctx;
  HandlePtr handle;
  return OpenPrimary(src, reader, ctx, handle) && ExifOfHandle(handle.get(), block);
}

}  // namespace bv::codecs
