// Camera raw files (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF and their kin) through the raw
// library: demosaiced at full size with the camera's white balance into 8-bit sRGB, as the
// library's own converter does with its defaults. The embedded camera preview serves thumbnails.

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/ExifBlock.h"
#include "imaging/Metadata.h"
#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/ContainerExif.h"

namespace bv::codecs {

namespace {

// The most the library may allocate for one file's raw data, in MB: a 400-megapixel sensor at
// 16 bits per photosite with room for its working copies.
constexpr unsigned kMaxRawMemoryMb = 2048;

// Both sides must be positive and no larger than kMaxSide, and their product no larger than
// kMaxPixels.
bool WithinLimits(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= ImageLimits::kMaxSide && h <= ImageLimits::kMaxSide &&
         w * h <= ImageLimits::kMaxPixels;
}

std::unique_ptr<LibRaw> NewProcessor() {
  // Every decode and every probe starts from a fresh processor set to camera white balance, 8-bit
  // output and sRGB. user_flip -1 lets the file's own orientation turn the output, and the memory
  // cap bounds what the library may allocate.
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK |
                                      LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
  libraw_output_params_t& p = raw->imgdata.params;
  p.use_camera_wb = 1;
  p.output_bps = 8;
  p.output_color = 1;  // sRGB
  p.user_flip = -1;    // the file's own turn
  raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
  return raw;
}

const char* RawError(int code) {
  switch (code) {
    // Data and I/O errors share one message, and any unlisted code gets the generic one.
    case LIBRAW_FILE_UNSUPPORTED: return "not a supported camera raw file";
    case LIBRAW_UNSUFFICIENT_MEMORY: return "out of memory";
    case LIBRAW_TOO_BIG: return "camera raw image size out of range";
    case LIBRAW_DATA_ERROR:
    case LIBRAW_IO_ERROR: return "camera raw data damaged or truncated";
    default: return "cannot decode camera raw file";
  }
}

// Opens a file in memory and checks the sizes it names before anything is unpacked.
bool Open(LibRaw& raw, const std::uint8_t* data, std::size_t size, std::string& error) {
  // Buffers under 16 bytes are refused before the library sees them.
  if (!data || size < 16) {
    error = "not a camera raw file";
    return false;
  }
  // open_buffer takes a non-const pointer, hence the cast.
  const int rc = raw.open_buffer(const_cast<std::uint8_t*>(data), size);
  if (rc != LIBRAW_SUCCESS) {
    error = RawError(rc);
    return false;
  }
  const libraw_image_sizes_t& s = raw.imgdata.sizes;
  // Both the full sensor area and the output area are checked before unpacking, so an oversized
  // file is refused early.
  if (!WithinLimits(s.raw_width, s.raw_height) || !WithinLimits(s.width, s.height)) {
    error = "camera raw image size out of range";
    return false;
  }
  return true;
}

// The Exif orientation of the library's turn code for the file.
int OrientationOf(const LibRaw& raw) {
  return OrientationOfRawFlip(raw.imgdata.sizes.flip);
}

// Copies an 8-bit RGB (or grey) picture the library made into img.
bool CopyProcessed(const libraw_processed_image_t& p, Image& img, std::string& error) {
  // Only an 8-bit bitmap of one or three colours is accepted, and its data_size must cover width *
  // height * colors; anything else fails before img is touched.
  if (p.type != LIBRAW_IMAGE_BITMAP || p.bits != 8 || (p.colors != 3 && p.colors != 1) ||
      !WithinLimits(p.width, p.height) ||
      std::size_t(p.data_size) < std::size_t(p.width) * p.height * p.colors) {
    error = "unexpected camera raw pixel layout";
    return false;
  }
  if (!img.allocate(p.width, p.height)) {
    error = "out of memory";
    return false;
  }
  // Three-colour data is copied as one block, while one-colour data is spread to three equal
  // channels per pixel.
  if (p.colors == 3) {
    std::memcpy(img.data(), p.data, img.rowBytes() * std::size_t(img.height()));
    return true;
  }
  const std::uint8_t* s = p.data;
  std::uint8_t* d = img.data();
  for (std::size_t i = 0, n = std::size_t(p.width) * p.height; i < n; ++i, d += 3)
    d[0] = d[1] = d[2] = s[i];
  return true;
}

struct ProcessedDeleter {
  // Images from dcraw_make_mem_image and dcraw_make_mem_thumb are released through the library's
  // own dcraw_clear_mem.
  void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};
using ProcessedPtr = std::unique_ptr<libraw_processed_image_t, ProcessedDeleter>;

// The library's reader interface over a ByteSource, so that a probe reads only the header.
class SourceStream : public LibRaw_abstract_datastream {
 public:
  // A negative source size is clamped to 0, which valid() reports as unusable. src is held by
  // reference, so it must outlive the stream.
  explicit SourceStream(const ByteSource& src) : src_(src), size_(std::max<INT64>(0, src.size())) {}
  int valid() override { return size_ > 0; }
  // Reads at most size * count bytes from pos_, capped at what is left, and returns whole items.
  // With size 4, count 3 and 10 bytes left, it reads 10 bytes, returns 2, and the partial item
  // still advances pos_.
  int read(void* ptr, size_t size, size_t count) override {
    if (size == 0 || count == 0) return 0;
    const std::size_t want =
        std::min<std::size_t>(size * count, std::size_t(size_ - std::min(pos_, size_)));
    const std::size_t got = want ? src_.read(pos_, static_cast<std::uint8_t*>(ptr), want) : 0;
    pos_ += INT64(got);
    return int(got / size);
  }
  // A target before the start fails with -1 and leaves pos_ alone; a target past the end is
  // clamped to size_, so eof() then holds.
  int seek(INT64 offset, int whence) override {
    INT64 base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? size_ : 0;
    const INT64 to = base + offset;
    if (to < 0) return -1;
    pos_ = std::min(to, size_);
    return 0;
  }
  INT64 tell() override { return pos_; }
  INT64 size() override { return size_; }
  int get_char() override {
    std::uint8_t c = 0;
    return read(&c, 1, 1) == 1 ? int(c) : -1;
  }
  // Copies up to n - 1 characters, keeps a newline and stops after it, then terminates s. It
  // returns null when nothing was read, as at the end of the data.
  char* gets(char* s, int n) override {
    if (n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
      const int c = get_char();
      if (c < 0) break;
      s[i++] = char(c);
      if (c == '\n') break;
    }
    s[i] = 0;
    return i ? s : nullptr;
  }
  // The character that ends the token is consumed, and longer tokens are cut at 31 characters; if
  // there is no token at all, the result is -1.
  int scanf_one(const char* fmt, void* val) override {
    // Numbers only, as the library asks for them: skip blanks, read one token.
    char token[32];
    int i = 0, c = get_char();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = get_char();
    while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && i < 31) {
      token[i++] = char(c);
      c = get_char();
    }
    token[i] = 0;
    return i ? std::sscanf(token, fmt, val) : -1;
  }
  int eof() override { return pos_ >= size_; }
  void* make_jas_stream() override { return nullptr; }

 private:
  const ByteSource& src_;
  INT64 size_ = 0;
  INT64 pos_ = 0;
};

// le selects little-endian order, which IsCameraRawTiff sets from the II or MM mark.
std::uint16_t Get16(const std::uint8_t* p, bool le) {
  return le ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[0] << 8 | p[1]);
}
std::uint32_t Get32(const std::uint8_t* p, bool le) {
  return le ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                  std::uint32_t(p[3]) << 24
            : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                  std::uint32_t(p[3]);
}

// Walks the image directories of a TIFF structure (IFD chain and sub-IFDs, a bounded number)
// looking for what marks camera raw data: a DNG version, colour filter array or linear raw
// photometric interpretation.
bool TiffHoldsRawData(const ByteSource& src, bool le, std::uint32_t first) {
  // Directory offsets wait on a stack of 16, and at most 16 directories are visited, so a chain
  // that loops back on itself still ends.
  std::uint32_t pending[16];
  int count = 0, visited = 0;
  pending[count++] = first;
  while (count > 0 && visited < 16) {
    const std::uint32_t at = pending[--count];
    ++visited;
    std::uint8_t n2[2];
    // An offset below 8 would point into the header, and a directory whose entry count cannot be
    // read is skipped.
    if (at < 8 || src.read(at, n2, 2) != 2) continue;
    const int entries = std::min<int>(Get16(n2, le), 512);
    // Entry counts are capped at 512, and the extra 4 bytes hold the next-directory offset; a
    // short read keeps only whole 12-byte entries.
    std::vector<std::uint8_t> dir(std::size_t(entries) * 12 + 4);
    const std::size_t got = src.read(std::int64_t(at) + 2, dir.data(), dir.size());
    const int usable = int(std::min<std::size_t>(got / 12, std::size_t(entries)));
    for (int i = 0; i < usable; ++i) {
      const std::uint8_t* e = dir.data() + std::size_t(i) * 12;
      const std::uint16_t tag = Get16(e, le), type = Get16(e + 2, le);
      const std::uint32_t n = Get32(e + 4, le);
      if (tag == 0xC612) return true;  // DNGVersion
      if (tag == 0x0106) {
        // A 16-bit value sits in the first two bytes of the value field, while a 32-bit value
        // fills it.
        const std::uint32_t v = type == 3 ? Get16(e + 8, le) : Get32(e + 8, le);
        if (v == 32803 || v == 34892) return true;  // CFA, LinearRaw
      }
      if (tag == 0x014A && (type == 4 || type == 13) && n >= 1) {
        // A single offset is stored in the entry itself; with more than one, the entry points to
        // an array, and only its first 4 offsets are queued.
        if (n == 1) {
          if (count < 16) pending[count++] = Get32(e + 8, le);
        } else {
          std::uint8_t offs[16];
          const std::uint32_t k = std::min<std::uint32_t>(n, 4);
          if (src.read(Get32(e + 8, le), offs, k * 4) == k * 4)
            for (std::uint32_t j = 0; j < k && count < 16; ++j)
              pending[count++] = Get32(offs + 4 * j, le);
        }
      }
    }
    // The next-directory offset is followed only when the whole directory was read, and an offset
    // of 0 ends the chain.
    if (got == dir.size()) {
      const std::uint32_t next = Get32(dir.data() + std::size_t(entries) * 12, le);
      if (next != 0 && count < 16) pending[count++] = next;
    }
  }
  return false;
}

}  // namespace

bool IsCameraRawTiff(const ByteSource& src) {
  std::uint8_t h[16];
  // These 16 bytes cover the byte-order mark, the 42 marker, the first directory offset and the
  // CR2 marker at byte 8.
  if (src.read(0, h, sizeof h) != sizeof h) return false;
  const bool le = h[0] == 'I' && h[1] == 'I';
  if (!le && !(h[0] == 'M' && h[1] == 'M')) return false;
  if (Get16(h + 2, le) != 42) return false;
  if (h[8] == 'C' && h[9] == 'R' && h[10] == 2) return true;  // CR2
  return TiffHoldsRawData(src, le, Get32(h + 4, le));
}

bool ReadRaw(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
             std::string& error) {
  img.clearPixels();
  std::unique_ptr<LibRaw> raw = NewProcessor();
  // With auto-orientation off, user_flip 0 keeps the stored orientation.
  if (!opt.autoOrient) raw->imgdata.params.user_flip = 0;
  if (!Open(*raw, data, size, error)) return false;
  const int orientation = OrientationOf(*raw);
  // Orientations 5 to 8 exchange the sides, so the upright size is the stored size swapped.
  const bool turned = orientation >= 5;
  // The upright full size, and a half-size read when that still covers what was asked for.
  std::int64_t fw = raw->imgdata.sizes.width, fh = raw->imgdata.sizes.height;
  if (opt.autoOrient && turned) std::swap(fw, fh);
  // Half size is used only when both minimums are set and half of each upright side still meets
  // them; for example, a 6000x4000 file asked for 2000x1500 decodes at 3000x2000.
  if (opt.minWidth > 0 && opt.minHeight > 0 && fw / 2 >= opt.minWidth && fh / 2 >= opt.minHeight)
    raw->imgdata.params.half_size = 1;
  int rc = raw->unpack();
  if (rc == LIBRAW_SUCCESS) rc = raw->dcraw_process();
  if (rc != LIBRAW_SUCCESS) {
    error = RawError(rc);
    return false;
  }
  int code = LIBRAW_SUCCESS;
  ProcessedPtr processed(raw->dcraw_make_mem_image(&code));
  if (!processed || code != LIBRAW_SUCCESS) {
    error = RawError(code);
    return false;
  }
  if (!CopyProcessed(*processed, img, error)) {
    img.clearPixels();
    return false;
  }
  // The processed image and the processor's buffers are released as soon as the pixels are copied.
  processed.reset();
  raw->recycle();
  IOParams& p = img.params;
  p.fileType = FileType::RAW;
  p.bitsPerSample = 8;
  p.samplesPerPixel = 3;
  // fileWidth and fileHeight keep the full upright size, even after a half-size decode.
  p.fileWidth = int(fw);
  p.fileHeight = int(fh);
  p.meta.orientation = orientation;
  std::vector<std::uint8_t> exif;
  if (ReadLibraryExifBlock(data, size, exif)) KeepContainerExif(std::move(exif), p, opt.autoOrient);
  return true;
}

bool ReadRawPreview(const std::uint8_t* data, std::size_t size, int minWidth, int minHeight,
                    Image& img, std::string& error) {
  img.clearPixels();
  std::unique_ptr<LibRaw> raw = NewProcessor();
  if (!Open(*raw, data, size, error)) return false;
  const int orientation = OrientationOf(*raw);
  std::int64_t fw = raw->imgdata.sizes.width, fh = raw->imgdata.sizes.height;
  if (orientation >= 5) std::swap(fw, fh);
  const libraw_thumbnail_t& t = raw->imgdata.thumbnail;
  // The stored size of the preview, before the camera's turn.
  int tw = t.twidth, th = t.theight;
  // The preview size is swapped like fw and fh, so it is compared with the upright minimums before
  // anything is unpacked.
  if (orientation >= 5) std::swap(tw, th);
  if (t.tlength == 0 || tw < minWidth || th < minHeight) {
    error = "no preview large enough";
    return false;
  }
  const int rc = raw->unpack_thumb();
  if (rc != LIBRAW_SUCCESS) {
    error = RawError(rc);
    return false;
  }
  const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
  // A JPEG preview goes through ReadJpeg, while a bitmap preview comes back from the library as a
  // processed image.
  if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
    LoadOptions jpeg;
    jpeg.autoOrient = false;  // the camera's turn applies, not the preview's own tags
    if (!ReadJpeg(reinterpret_cast<const std::uint8_t*>(thumb.thumb), thumb.tlength, img, jpeg,
                  error)) {
      img.clearPixels();
      return false;
    }
  } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP) {
    int code = LIBRAW_SUCCESS;
    ProcessedPtr processed(raw->dcraw_make_mem_thumb(&code));
    if (!processed || code != LIBRAW_SUCCESS || !CopyProcessed(*processed, img, error)) {
      // An error set by CopyProcessed is kept; otherwise the library's code explains the failure.
      if (error.empty()) error = RawError(code);
      img.clearPixels();
      return false;
    }
  } else {
    error = "preview in an unsupported form";
    return false;
  }
  // The camera's orientation is applied here, and then the size is checked again, because the
  // decoded preview can differ from the size the file stated.
  ApplyOrientation(img, orientation);
  if (img.width() < minWidth || img.height() < minHeight) {
    error = "no preview large enough";
    img.clearPixels();
    return false;
  }
  // The preview carries no metadata, while fileWidth and fileHeight report the size of the full
  // raw image.
  img.params.meta = Metadata{};
  img.params.fileType = FileType::RAW;
  img.params.fileWidth = int(fw);
  img.params.fileHeight = int(fh);
  return true;
}

bool ProbeRaw(const ByteSource& src, ImageExtent& e) {
  std::unique_ptr<LibRaw> raw = NewProcessor();
  SourceStream stream(src);
  // The stream lets the library read through src, so probing needs no buffer holding the whole
  // file.
  if (!stream.valid() || raw->open_datastream(&stream) != LIBRAW_SUCCESS) return false;
  e.width = raw->imgdata.sizes.width;
  e.height = raw->imgdata.sizes.height;
  // When the flip value has its 4 bit set, width and height are exchanged to give the upright
  // size.
  if (raw->imgdata.sizes.flip & 4) std::swap(e.width, e.height);
  raw->recycle();
  return e.width > 0 && e.height > 0;
}

}  // namespace bv::codecs
