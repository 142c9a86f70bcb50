// JPEG XL through its reference library: the first displayed frame, 8 bits per channel, turned
// upright by the codestream's own orientation field. Images coded in the library's internal
// colour space are asked for in sRGB, which is what the rest of the program assumes.

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/ContainerExif.h"

namespace bv::codecs {

namespace {

struct DecoderDeleter {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using DecoderPtr = std::unique_ptr<JxlDecoder, DecoderDeleter>;

// What the decoder may allocate through its memory manager for one file: a fixed allowance for
// the headers, then, once the header has named the picture's size, a multiple of it. A file that
// asks for more than its picture could need is refused instead of exhausting memory. (The
// library's image planes are allocated apart from the manager; their size follows from the
// header, which is checked against the image limits first.)
class MemoryAllowance {
 public:
  // The allowance before the header is read: 256 MiB.
  static constexpr std::size_t kHeaderBytes = std::size_t(256) << 20;
  static constexpr std::size_t kBytesPerPixel = 128;

  JxlMemoryManager manager() { return JxlMemoryManager{this, &Alloc, &Free}; }
  // For a 1000 x 1000 picture the limit becomes 256 MiB plus 128,000,000 bytes; a negative count
  // counts as zero.
  void allowPixels(std::int64_t pixels) {
    limit_ = kHeaderBytes + std::size_t(std::max<std::int64_t>(pixels, 0)) * kBytesPerPixel;
  }

 private:
  static constexpr std::size_t kHeader = 16;  // keeps the library's blocks 16-byte aligned

  static void* Alloc(void* opaque, std::size_t size) {
    auto* self = static_cast<MemoryAllowance*>(opaque);
    // Comparing against limit_ - used_ avoids overflow when size is huge; the first test keeps the
    // subtraction from wrapping.
    if (self->used_ >= self->limit_ || size > self->limit_ - self->used_) return nullptr;
    // The block's size is written into the header bytes in front of the pointer handed out, so
    // Free can subtract it from used_ without any table.
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    self->used_ += size;
    return block + kHeader;
  }
  static void Free(void* opaque, void* address) {
    if (!address) return;
    auto* self = static_cast<MemoryAllowance*>(opaque);
    std::uint8_t* block = static_cast<std::uint8_t*>(address) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    // The min keeps used_ from wrapping below zero.
    self->used_ -= std::min(size, self->used_);
    std::free(block);
  }

  std::size_t limit_ = kHeaderBytes;
  std::size_t used_ = 0;
};

// ExtractJxlExif compares a file's first 12 bytes against these; files that do not start with them
// are not walked as boxes.
constexpr std::uint8_t kContainerSignature[12] = {0,   0,   0,    0x0C, 'J',  'X',
                                                  'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// Each side is bounded before the product is taken; the product is computed in 64 bits.
bool WithinLimits(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= ImageLimits::kMaxSide && h <= ImageLimits::kMaxSide &&
         w * h <= ImageLimits::kMaxPixels;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The upright size the basic information stands for.
void UprightSize(const JxlBasicInfo& info, bool keepOrientation, std::int64_t& w, std::int64_t& h) {
  w = info.xsize;
  h = info.ysize;
  // Orientations from transpose on (5 to 8) exchange the axes: a 4000 x 3000 codestream with
  // orientation 6 is 3000 x 4000 upright. When orientation is kept, the pixels come out as stored
  // and no swap is made.
  if (!keepOrientation && info.orientation >= JXL_ORIENT_TRANSPOSE) std::swap(w, h);
}

// The Exif box of a container in memory whose boxes may be compressed: the library's box
// events with decompression on.
bool DecompressedExif(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  DecoderPtr dec(JxlDecoderCreate(nullptr));
  if (!dec || JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
      JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), data, size) != JXL_DEC_SUCCESS)
    return false;
  JxlDecoderCloseInput(dec.get());
  std::vector<std::uint8_t> box;
  bool inExif = false;
  // The step cap bounds the loop on files with very many boxes.
  for (int steps = 0; steps < 100000; ++steps) {
    const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
    if (inExif && st == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
      // What was filled is the buffer's size minus what the library left unused; the buffer then
      // doubles from 4096 to 8192 and so on up to kMaxContainerExif, and the library continues
      // writing after the filled bytes. A box larger than the cap fails.
      const std::size_t filled = box.size() - JxlDecoderReleaseBoxBuffer(dec.get());
      if (box.size() >= kMaxContainerExif) return false;
      box.resize(std::min(box.size() * 2, kMaxContainerExif));
      JxlDecoderSetBoxBuffer(dec.get(), box.data() + filled, box.size() - filled);
      continue;
    }
    // The next box or the end of input closes the Exif box; the unused tail of the buffer is cut
    // off.
    if (inExif && (st == JXL_DEC_BOX || st == JXL_DEC_SUCCESS)) {
      box.resize(box.size() - JxlDecoderReleaseBoxBuffer(dec.get()));
      out = ExifBlockFromPayload(box.data(), box.size(), true);
      return !out.empty();
    }
    // Any other status before an Exif box was found (including reaching the end) means there is
    // none.
    if (st != JXL_DEC_BOX) return false;
    JxlBoxType type;
    if (JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE) == JXL_DEC_SUCCESS &&
        std::memcmp(type, "Exif", 4) == 0) {
      box.assign(4096, 0);
      JxlDecoderSetBoxBuffer(dec.get(), box.data(), box.size());
      inExif = true;
    }
  }
  return false;
}

}  // namespace

bool ReadJxl(const std::uint8_t* data, std::size_t size, Image& img, const LoadOptions& opt,
             std::string& error) {
  img.clearPixels();
  // The check's results below the codestream value are too-short and invalid input; both a bare
  // codestream and a container pass.
  if (!data || JxlSignatureCheck(data, size) < JXL_SIG_CODESTREAM) {
    error = "not a JPEG XL file";
    return false;
  }
  // Declared before the decoder, which frees its memory through it when destroyed.
  MemoryAllowance allowance;
  const JxlMemoryManager memory = allowance.manager();
  DecoderPtr dec(JxlDecoderCreate(&memory));
  // When auto-orienting is off, the decoder returns pixels as stored and only the orientation
  // value is recorded.
  const bool keep = !opt.autoOrient;
  if (!dec ||
      JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                               JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(dec.get(), keep ? JXL_TRUE : JXL_FALSE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetUnpremultiplyAlpha(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), data, size) != JXL_DEC_SUCCESS) {
    error = "cannot start the JPEG XL decoder";
    return false;
  }
  JxlDecoderCloseInput(dec.get());

  JxlBasicInfo info{};
  bool haveInfo = false, done = false;
  std::int64_t w = 0, h = 0;
  // Three 8-bit channels unless the basic information reports alpha, which raises it to four.
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  std::vector<std::uint8_t> rgba;
  while (!done) {
    const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
    switch (st) {
      case JXL_DEC_BASIC_INFO:
        if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) {
          error = "cannot read the JPEG XL header";
          return false;
        }
        UprightSize(info, keep, w, h);
        if (!WithinLimits(w, h)) {
          error = "JPEG XL image size out of range";
          return false;
        }
        // The allowance grows only once the upright size has passed the limits.
        allowance.allowPixels(w * h);
        haveInfo = true;
        format.num_channels = info.alpha_bits > 0 ? 4 : 3;
        break;
      case JXL_DEC_COLOR_ENCODING:
        // For images not coded with their original profile, the decoder is asked for sRGB output,
        // in its grey form when there is one colour channel.
        if (!info.uses_original_profile) {
          JxlColorEncoding srgb;
          JxlColorEncodingSetToSRGB(&srgb, info.num_color_channels == 1 ? JXL_TRUE : JXL_FALSE);
          JxlDecoderSetPreferredColorProfile(dec.get(), &srgb);
        }
        break;
      case JXL_DEC_FRAME: {
        JxlFrameHeader frame{};
        // Each frame's layer is checked too, since its size is given apart from the image's.
        if (JxlDecoderGetFrameHeader(dec.get(), &frame) != JXL_DEC_SUCCESS ||
            !WithinLimits(frame.layer_info.xsize, frame.layer_info.ysize)) {
          error = "JPEG XL frame size out of range";
          return false;
        }
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        std::size_t needed = 0;
        const bool alpha = format.num_channels == 4;
        if (!haveInfo ||
            JxlDecoderImageOutBufferSize(dec.get(), &format, &needed) != JXL_DEC_SUCCESS ||
            needed != std::size_t(w) * std::size_t(h) * format.num_channels) {
          error = "unexpected JPEG XL pixel layout";
          return false;
        }
        if (!img.allocate(int(w), int(h), alpha)) {
          error = "out of memory";
          return false;
        }
        void* target = img.data();
        if (alpha) {
          rgba.resize(needed);
          target = rgba.data();
        }
        if (JxlDecoderSetImageOutBuffer(dec.get(), &format, target, needed) != JXL_DEC_SUCCESS) {
          error = "cannot decode JPEG XL";
          img.clearPixels();
          return false;
        }
        break;
      }
      // Later frames are never decoded.
      case JXL_DEC_FULL_IMAGE: done = true; break;  // the first frame is the picture
      case JXL_DEC_NEED_MORE_INPUT:
        error = "JPEG XL data truncated";
        img.clearPixels();
        return false;
      default:
        error = "cannot decode JPEG XL";
        img.clearPixels();
        return false;
    }
  }
  // Reached when the full image arrived without the decoder ever asking for an output buffer.
  if (img.isEmpty()) {
    error = "JPEG XL file holds no image";
    return false;
  }
  if (img.hasAlpha()) {
    for (int y = 0; y < img.height(); ++y)
      img.setRowFromRgba(y, rgba.data() + std::size_t(y) * std::size_t(img.width()) * 4);
  }
  IOParams& p = img.params;
  p.fileType = FileType::JXL;
  p.bitsPerSample = 8;
  p.samplesPerPixel = 3;
  p.fileWidth = img.width();
  p.fileHeight = img.height();
  // Values outside 1 to 8 are recorded as 1.
  p.meta.orientation =
      int(info.orientation) >= 1 && int(info.orientation) <= 8 ? int(info.orientation) : 1;
  std::vector<std::uint8_t> exif;
  // The third argument is true when the decoder has already turned the pixels upright.
  if (ExtractJxlExif(MemorySource(data, size), exif)) KeepContainerExif(std::move(exif), p, !keep);
  return true;
}

bool ProbeJxl(const ByteSource& src, ImageExtent& e) {
  DecoderPtr dec(JxlDecoderCreate(nullptr));
  if (!dec || JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS)
    return false;
  // The header is near the start; boxes before the codestream (Exif, XMP) may push it back.
  const std::int64_t total = std::max<std::int64_t>(0, src.size());
  std::vector<std::uint8_t> buf;
  std::size_t processed = 0;
  // The decoder is fed ever-longer prefixes: 4096, 16384, 65536 bytes and so on, up to 64 MiB.
  for (std::int64_t want = 4096; want <= (std::int64_t(64) << 20); want *= 4) {
    const std::size_t have = buf.size();
    const std::size_t target = std::size_t(std::min(total, want));
    // The file is no longer than what was already tried, so there are no more bytes to give.
    if (target <= have) return false;
    buf.resize(target);
    if (src.read(std::int64_t(have), buf.data() + have, target - have) != target - have)
      return false;
    if (JxlDecoderSetInput(dec.get(), buf.data() + processed, buf.size() - processed) !=
        JXL_DEC_SUCCESS)
      return false;
    // Once the whole file is in, input is closed so that a truncated header ends in an error
    // rather than another request for input.
    if (std::int64_t(target) == total) JxlDecoderCloseInput(dec.get());
    const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
    if (st == JXL_DEC_BASIC_INFO) {
      JxlBasicInfo info{};
      if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return false;
      // The extent is always the upright size, whatever the loading options.
      UprightSize(info, false, e.width, e.height);
      return e.width > 0 && e.height > 0;
    }
    if (st != JXL_DEC_NEED_MORE_INPUT) return false;
    // What the decoder did not take is handed to it again with the bytes that follow.
    processed = buf.size() - JxlDecoderReleaseInput(dec.get());
  }
  return false;
}

// Walks the top-level boxes of a container file until the first Exif box, plain or compressed; a
// bare codestream has no boxes and yields false.
bool ExtractJxlExif(const ByteSource& src, std::vector<std::uint8_t>& block) {
  block.clear();
  std::uint8_t sig[12];
  if (src.read(0, sig, 12) != 12 || std::memcmp(sig, kContainerSignature, 12) != 0) return false;
  const std::int64_t end = src.size();
  std::int64_t pos = 0;
  for (int steps = 0; pos + 8 <= end && steps < 10000; ++steps) {
    std::uint8_t h[16];
    if (src.read(pos, h, 8) != 8) return false;
    std::int64_t length = Be32(h), header = 8;
    // Length 1 means a 64-bit size follows the type, clamped to the bytes left; length 0 means the
    // box runs to the end of the file.
    if (length == 1) {
      if (src.read(pos + 8, h + 8, 8) != 8) return false;
      const std::uint64_t large = std::uint64_t(Be32(h + 8)) << 32 | Be32(h + 12);
      length = std::int64_t(std::min<std::uint64_t>(large, std::uint64_t(end - pos)));
      header = 16;
    } else if (length == 0) {
      length = end - pos;
    }
    if (length < header || pos + length > end) return false;
    const std::int64_t content = length - header;
    if (std::memcmp(h + 4, "Exif", 4) == 0) {
      // Contents shorter than 8 bytes or longer than kMaxContainerExif are refused rather than
      // skipped.
      if (content < 8 || content > std::int64_t(kMaxContainerExif)) return false;
      std::vector<std::uint8_t> payload(std::size_t(content), 0);
      if (src.read(pos + header, payload.data(), payload.size()) != payload.size()) return false;
      block = ExifBlockFromPayload(payload.data(), payload.size(), true);
      return !block.empty();
    }
    std::uint8_t inner[4];
    // A compressed box whose first 4 content bytes name its inner type.
    if (std::memcmp(h + 4, "brob", 4) == 0 && content >= 4 &&
        src.read(pos + header, inner, 4) == 4 && std::memcmp(inner, "Exif", 4) == 0) {
      // A compressed Exif box: the library unpacks it from the whole file.
      if (end > (std::int64_t(1) << 30)) return false;
      std::vector<std::uint8_t> whole(std::size_t(end), 0);
      if (src.read(0, whole.data(), whole.size()) != whole.size()) return false;
      return DecompressedExif(whole.data(), whole.size(), block);
    }
    pos += length;
  }
  return false;
}

}  // namespace bv::codecs
