#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "imaging/Quantize.h"
#include "imaging/codecs/Codecs.h"

namespace bv::codecs {

namespace {

// Largest single chunk the reader accepts (text, ICC and the like); image data comes in many
// IDAT chunks and is not affected.
constexpr png_alloc_size_t kMaxChunkBytes = 64u * 1024u * 1024u;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

struct PngIo {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  std::vector<std::uint8_t>* out = nullptr;
  bool rowsDone = false;
  char message[200] = {0};
  std::string lateComment;  // a Comment text found after the image data by ReadRowsDirect
};

void OnError(png_structp png, png_const_charp msg) {
  auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
  if (io) {
    std::strncpy(io->message, msg ? msg : "PNG error", sizeof(io->message) - 1);
    io->message[sizeof(io->message) - 1] = 0;
  }
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep dst, png_size_t len) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  if (len > io->size - io->pos) png_error(png, "truncated PNG data");
  std::memcpy(dst, io->data + io->pos, len);
  io->pos += len;
}

void WriteData(png_structp png, png_bytep src, png_size_t len) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  try {
    io->out->insert(io->out->end(), src, src + len);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

void FlushData(png_structp) {}

std::uint8_t To8Bit(png_uint_16 v, int bitDepth) {
  switch (bitDepth) {
    case 1: return v ? 255 : 0;
    case 2: return std::uint8_t((v & 3) * 85);
    case 4: return std::uint8_t((v & 15) * 17);
    case 16: return std::uint8_t(v >> 8);
    default: return std::uint8_t(v);
  }
}

struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadState() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

struct WriteState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteState() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// The file's own facts: depth as stored, resolution, background, comment.
void ReadHeaderFacts(png_structp png, png_infop info, Image& img) {
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  IOParams& p = img.params;
  p.fileType = FileType::PNG;
  p.bitsPerSample = bitDepth;
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: p.samplesPerPixel = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: p.samplesPerPixel = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: p.samplesPerPixel = 4; break;
    default: p.samplesPerPixel = 3; break;
  }
  p.png.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;

  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX > 0 &&
      resY > 0) {
    p.dpiX = double(resX) * 0.0254;
    p.dpiY = double(resY) * 0.0254;
  }

  png_color_16p bkgd = nullptr;
  if (png_get_bKGD(png, info, &bkgd) && bkgd) {
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp pal = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &pal, &count) && bkgd->index < count)
        p.png.background = {pal[bkgd->index].red, pal[bkgd->index].green, pal[bkgd->index].blue};
    } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
      const std::uint8_t g = To8Bit(bkgd->gray, bitDepth);
      p.png.background = {g, g, g};
    } else {
      p.png.background = {To8Bit(bkgd->red, bitDepth), To8Bit(bkgd->green, bitDepth),
                          To8Bit(bkgd->blue, bitDepth)};
    }
  }

}

void ReadComment(png_structp png, png_infop info, Image& img) {
  png_textp text = nullptr;
  int numText = 0;
  if (png_get_text(png, info, &text, &numText) <= 0) return;
  for (int i = 0; i < numText; ++i)
    if (text[i].key && std::strcmp(text[i].key, "Comment") == 0 && text[i].text) {
      img.params.meta.comment.assign(
          text[i].text, text[i].text_length ? text[i].text_length : std::strlen(text[i].text));
      return;
    }
}

// Deflate turns one input byte into at most 1032 output bytes.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Sum of the IDAT chunk lengths (each clamped to the bytes really present).
std::uint64_t CompressedImageBytes(const std::uint8_t* d, std::size_t n) {
  std::uint64_t total = 0;
  std::size_t pos = 8;
  while (n - pos >= 8) {
    const std::uint64_t len = png_get_uint_32(d + pos);
    const bool idat = std::memcmp(d + pos + 4, "IDAT", 4) == 0;
    pos += 8;
    const std::uint64_t have = std::min<std::uint64_t>(len, n - pos);
    if (idat) total += have;
    if (std::memcmp(d + pos - 4, "IEND", 4) == 0 || have < len || n - pos - have < 4) break;
    pos += std::size_t(have) + 4;  // data and CRC
  }
  return total;
}

// --- image rows read without the library ----------------------------------------------------
// For the common non-interlaced 8-bit RGB and RGBA files the rows are inflated from the IDAT
// chunks and their filters undone here, several bytes at a time where the processor allows: the
// library undoes the filters one byte at a time, a third of the time of a whole decode.

void SetMessage(PngIo& io, const char* text) {
  std::strncpy(io.message, text, sizeof(io.message) - 1);
  io.message[sizeof(io.message) - 1] = 0;
}

std::uint8_t PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

// Undoes one row's filter in plain code: row and prior hold n bytes, bpp bytes a pixel.
void UnfilterPortable(int filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t n,
                      std::size_t bpp) {
  switch (filter) {
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + prior[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = std::uint8_t(row[i] + ((left + prior[i]) >> 1));
      }
      break;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, upLeft = i >= bpp ? prior[i - bpp] : 0;
        row[i] = std::uint8_t(row[i] + PaethPredictor(left, prior[i], upLeft));
      }
      break;
    default: break;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BV_PNG_SSSE3 1

// The average and Paeth filters a pixel at a time in 16-bit lanes (3 or 4 bytes a pixel).
template <std::size_t bpp>
__attribute__((target("ssse3"))) void UnfilterSsse3(int filter, std::uint8_t* row,
                                                    const std::uint8_t* prior, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  // Four bytes are read at once wherever the row goes on that far (the fourth is not used
  // for 3-byte pixels); the last pixel of a 3-byte row is read alone.
  auto load = [&](const std::uint8_t* p, std::size_t i) {
    std::uint32_t v = 0;
    if (bpp == 4 || i + 4 <= n)
      std::memcpy(&v, p + i, 4);
    else
      std::memcpy(&v, p + i, 3);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero);
  };
  auto store = [&](std::uint8_t* p, __m128i x) {
    const std::uint32_t v = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(x, zero)));
    std::memcpy(p, &v, bpp);
  };
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = zero, c = zero;  // the pixel to the left and the one above it, done already
  if (filter == 3) {
    for (std::size_t i = 0; i < n; i += bpp) {
      const __m128i b = load(prior, i);
      const __m128i x = _mm_and_si128(
          _mm_add_epi16(load(row, i), _mm_srli_epi16(_mm_add_epi16(a, b), 1)), low);
      store(row + i, x);
      a = x;
    }
  } else {
    for (std::size_t i = 0; i < n; i += bpp) {
      const __m128i b = load(prior, i);
      const __m128i pa = _mm_abs_epi16(_mm_sub_epi16(b, c));
      const __m128i pb = _mm_abs_epi16(_mm_sub_epi16(a, c));
      const __m128i pc = _mm_abs_epi16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
      const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      const __m128i useC = _mm_cmpgt_epi16(pb, pc);
      const __m128i bc = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
      const __m128i predicted = _mm_or_si128(_mm_and_si128(notA, bc), _mm_andnot_si128(notA, a));
      const __m128i x = _mm_and_si128(_mm_add_epi16(load(row, i), predicted), low);
      store(row + i, x);
      a = x;
      c = b;
    }
  }
}

bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}
#endif

void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t n,
              std::size_t bpp) {
#if BV_PNG_SSSE3
  if ((filter == 3 || filter == 4) && (bpp == 3 || bpp == 4) && HaveSsse3()) {
    if (bpp == 3)
      UnfilterSsse3<3>(filter, row, prior, n);
    else
      UnfilterSsse3<4>(filter, row, prior, n);
    return;
  }
#endif
  UnfilterPortable(filter, row, prior, n, bpp);
}

// The text of a tEXt, zTXt or iTXt chunk whose keyword is "Comment"; false for any other.
bool CommentOf(const char* type, const std::uint8_t* d, std::size_t n, std::string& text) {
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(d, 0, n));
  if (nul == nullptr || std::size_t(nul - d) != 7 || std::memcmp(d, "Comment", 7) != 0)
    return false;
  const std::uint8_t* p = nul + 1;
  const std::uint8_t* end = d + n;
  bool compressed = false;
  if (std::memcmp(type, "zTXt", 4) == 0) {
    if (p >= end || *p != 0) return false;
    compressed = true;
    ++p;
  } else if (std::memcmp(type, "iTXt", 4) == 0) {
    if (end - p < 2 || p[1] != 0) return false;
    compressed = p[0] != 0;
    p += 2;
    for (int skip = 0; skip < 2; ++skip) {  // the language tag and the translated keyword
      const auto* z = static_cast<const std::uint8_t*>(std::memchr(p, 0, std::size_t(end - p)));
      if (z == nullptr) return false;
      p = z + 1;
    }
  }
  if (!compressed) {
    text.assign(reinterpret_cast<const char*>(p), std::size_t(end - p));
    return true;
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(p);
  zs.avail_in = uInt(end - p);
  std::string out;
  char buf[4096];
  int ret = Z_OK;
  while (ret == Z_OK && out.size() < kMaxChunkBytes) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    ret = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  }
  inflateEnd(&zs);
  if (ret != Z_STREAM_END) return false;
  text.swap(out);
  return true;
}

// Inflates the image data of a non-interlaced 8-bit file of `channels` samples a pixel into
// img, io.pos being just past the header of the first IDAT chunk, of `length` bytes. Every IDAT
// chunk is checked against its CRC as the library does; damage after the last row is let be.
// Then looks for a Comment text after the image data. False with io.message set.
bool ReadRowsDirect(PngIo& io, std::uint32_t length, Image& img, std::size_t channels) {
  const std::size_t width = std::size_t(img.width()), stride = width * channels;
  // RGB rows are inflated and unfiltered in place in the picture; RGBA rows go through two rows
  // of their own (the prior one starting as zeros), to be split into colour and alpha.
  const bool inPlace = channels == 3;
  std::vector<std::uint8_t> buffer;
  try {
    buffer.assign(inPlace ? stride : 2 * stride, 0);
  } catch (const std::bad_alloc&) {
    SetMessage(io, "out of memory");
    return false;
  }
  std::uint8_t* prior = buffer.data();
  std::uint8_t* row = inPlace ? nullptr : buffer.data() + stride;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    SetMessage(io, "cannot initialise zlib");
    return false;
  }
  // The CRC of every chunk guards the data already, as for the library's own reading.
  inflateValidate(&zs, 0);
  std::size_t pos = io.pos;
  std::uint32_t chunk = length;
  // Starts the chunk whose data begin at pos: checks its size and its CRC.
  auto enter = [&]() -> bool {
    if (std::size_t(chunk) > io.size - pos || io.size - pos - chunk < 4) {
      SetMessage(io, "truncated PNG data");
      return false;
    }
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>("IDAT"), 4);
    crc = crc32(crc, io.data + pos, chunk);
    if (crc != png_get_uint_32(io.data + pos + chunk)) {
      SetMessage(io, "IDAT: CRC error");
      return false;
    }
    zs.next_in = const_cast<Bytef*>(io.data + pos);
    zs.avail_in = chunk;
    return true;
  };
  // Inflates exactly n bytes into dst, moving on to the next IDAT chunk as each is used up.
  auto inflateInto = [&](std::uint8_t* dst, std::size_t n) -> bool {
    zs.next_out = dst;
    zs.avail_out = uInt(n);
    while (zs.avail_out > 0) {
      if (zs.avail_in == 0) {
        // The next chunk must carry more image data.
        pos += chunk + 4;
        if (io.size - pos < 8 || std::memcmp(io.data + pos + 4, "IDAT", 4) != 0) {
          SetMessage(io, io.size - pos < 8 ? "truncated PNG data" : "Not enough image data");
          return false;
        }
        chunk = png_get_uint_32(io.data + pos);
        pos += 8;
        if (!enter()) return false;
        continue;
      }
      const int ret = inflate(&zs, Z_NO_FLUSH);
      if (ret == Z_STREAM_END && zs.avail_out > 0) {
        SetMessage(io, "Not enough image data");
        return false;
      }
      if (ret != Z_OK && ret != Z_STREAM_END) {
        SetMessage(io, zs.msg ? zs.msg : "damaged image data");
        return false;
      }
    }
    return true;
  };
  bool ok = enter();
  for (int y = 0; ok && y < img.height(); ++y) {
    if (inPlace) row = img.row(y);
    std::uint8_t filter = 0;
    ok = inflateInto(&filter, 1) && inflateInto(row, stride);
    if (!ok) break;
    if (filter > 4) {
      SetMessage(io, "bad adaptive filter value");
      ok = false;
      break;
    }
    Unfilter(filter, row, prior, stride, channels);
    if (inPlace) {
      prior = row;  // the next row's prior row
      continue;
    }
    img.setRowFromRgba(y, row);
    std::swap(prior, row);
  }
  inflateEnd(&zs);
  if (!ok) return false;
  io.rowsDone = true;

  // The chunks after the image data: a Comment among them, as the library would report it.
  pos += std::size_t(chunk) + 4;
  for (int chunks = 0; chunks < int(kMaxAncillaryChunks) && io.size - pos >= 12; ++chunks) {
    const std::uint32_t n = png_get_uint_32(io.data + pos);
    const char* type = reinterpret_cast<const char*>(io.data + pos + 4);
    if (std::memcmp(type, "IEND", 4) == 0 || n > io.size - pos - 12) break;
    const bool text = std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
                      std::memcmp(type, "iTXt", 4) == 0;
    if (text && io.lateComment.empty()) {
      const std::uint8_t* d = io.data + pos + 8;
      uLong crc = crc32(crc32(0L, reinterpret_cast<const Bytef*>(type), 4), d, n);
      if (crc == png_get_uint_32(d + n) && CommentOf(type, d, n, io.lateComment)) break;
    }
    pos += std::size_t(n) + 12;
  }
  return true;
}

bool DecodePng(PngIo& io, ReadState& st, Image& img, std::vector<std::uint8_t>& buffer,
               std::vector<png_bytep>& rows) {
  // Damage after the last image row (a cut-off end chunk) still leaves a complete picture.
  if (setjmp(png_jmpbuf(st.png))) return io.rowsDone;
  png_set_user_limits(st.png, png_uint_32(ImageLimits::kMaxSide),
                      png_uint_32(ImageLimits::kMaxSide));
  png_set_chunk_malloc_max(st.png, kMaxChunkBytes);
  png_set_chunk_cache_max(st.png, kMaxAncillaryChunks);
  png_set_read_fn(st.png, &io, ReadData);
#ifdef PNG_IGNORE_ADLER32
  // Every chunk's CRC already guards the compressed data; the stream's own checksum would
  // cost a twentieth of the decode again.
  png_set_option(st.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(st.png, st.info);

  const png_uint_32 width = png_get_image_width(st.png, st.info);
  const png_uint_32 height = png_get_image_height(st.png, st.info);
  if (std::int64_t(width) * std::int64_t(height) > ImageLimits::kMaxPixels)
    png_error(st.png, "image too large");
  // Refuse a header whose pixels the compressed data cannot possibly hold, before taking
  // memory for them (a few bytes claiming a huge picture).
  const std::uint64_t storedBits = std::uint64_t(png_get_bit_depth(st.png, st.info)) *
                                   png_get_channels(st.png, st.info);
  const std::uint64_t rawBytes = std::uint64_t(width) * height * storedBits / 8;
  if (rawBytes > (CompressedImageBytes(io.data, io.size) + 1) * kMaxDeflateRatio)
    png_error(st.png, "image data too short for the image size");
  const int colorType = png_get_color_type(st.png, st.info);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(st.png, st.info, PNG_INFO_tRNS) != 0;
  ReadHeaderFacts(st.png, st.info, img);

  png_set_expand(st.png);  // palette -> RGB, low-bit grey -> 8 bits, tRNS -> alpha
  png_set_strip_16(st.png);
  png_set_gray_to_rgb(st.png);
  const int passes = png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  const std::size_t channels = png_get_channels(st.png, st.info);
  if (channels != (alpha ? 4u : 3u) || png_get_bit_depth(st.png, st.info) != 8)
    png_error(st.png, "unsupported PNG pixel layout");

  if (!img.allocate(int(width), int(height), alpha)) png_error(st.png, "image too large");

  // The library has read up to the first IDAT chunk's header.
  const png_byte storedDepth = png_get_bit_depth(st.png, st.info);
  if (passes == 1 && storedDepth == 8 && !png_get_valid(st.png, st.info, PNG_INFO_tRNS) &&
      (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA) &&
      io.pos >= 8 && std::memcmp(io.data + io.pos - 4, "IDAT", 4) == 0) {
    if (!ReadRowsDirect(io, png_get_uint_32(io.data + io.pos - 8), img, channels)) {
      char message[sizeof io.message];
      std::memcpy(message, io.message, sizeof message);
      png_error(st.png, message);
    }
    return true;
  }

  if (!alpha) {
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = img.row(int(y));
    png_read_image(st.png, rows.data());
  } else {
    const std::size_t rowBytes = std::size_t(width) * 4;
    // Interlaced images need the whole RGBA picture; others go row by row.
    const std::size_t bufRows = passes > 1 ? height : 1;
    buffer.resize(rowBytes * bufRows);
    if (passes > 1) {
      rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = buffer.data() + rowBytes * y;
      png_read_image(st.png, rows.data());
      for (png_uint_32 y = 0; y < height; ++y) img.setRowFromRgba(int(y), rows[y]);
    } else {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(st.png, buffer.data(), nullptr);
        img.setRowFromRgba(int(y), buffer.data());
      }
    }
  }
  io.rowsDone = true;
  png_read_end(st.png, st.info);
  return true;
}

enum class PngLayout { Rgb, Palette, BlackWhite };

// A palette image (indices already packed at bitDepth) or a true-colour image.
// Palette chunks prepared before the encoder starts, so that nothing owning memory is
// created between setjmp and a possible longjmp.
struct PaletteChunks {
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  int background = 0;
};

bool EncodePng(PngIo& io, WriteState& st, const Image& img, PngLayout layout, int bitDepth,
               const PaletteChunks& chunks, std::vector<std::uint8_t>& packed,
               std::vector<png_bytep>& rows, std::vector<std::uint8_t>& rgba) {
  if (setjmp(png_jmpbuf(st.png))) return false;
  png_set_write_fn(st.png, &io, WriteData, FlushData);
  const IOParams& p = img.params;
  const png_uint_32 w = png_uint_32(img.width()), h = png_uint_32(img.height());
  const bool interlace = p.png.interlaced;
  const bool withAlpha = layout == PngLayout::Rgb && img.hasAlpha();
  const int colorType = layout == PngLayout::Rgb
                            ? (withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB)
                            : PNG_COLOR_TYPE_PALETTE;
  png_set_IHDR(st.png, st.info, w, h, bitDepth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A level below 0 (an unselected list stores -1) means the deflate library's default level,
  // as the library itself reads it; above 9 is the strongest.
  png_set_compression_level(st.png, p.png.compression < 0 ? Z_DEFAULT_COMPRESSION
                                                          : std::min(p.png.compression, 9));
  int filter = PNG_FILTER_NONE;
  if (layout == PngLayout::Rgb) {
    if (p.png.filter == PngFilter::Sub) filter = PNG_FILTER_SUB;
    else if (p.png.filter == PngFilter::Paeth) filter = PNG_FILTER_PAETH;
  }
  png_set_filter(st.png, PNG_FILTER_TYPE_BASE, filter);

  png_color_16 bkgd{};
  if (layout == PngLayout::Rgb) {
    bkgd.red = p.png.background.r;
    bkgd.green = p.png.background.g;
    bkgd.blue = p.png.background.b;
  } else {
    png_set_PLTE(st.png, st.info, chunks.plte.data(), int(chunks.plte.size()));
    if (!chunks.trns.empty())
      png_set_tRNS(st.png, st.info, chunks.trns.data(), int(chunks.trns.size()), nullptr);
    bkgd.index = png_byte(chunks.background);
  }
  png_set_bKGD(st.png, st.info, &bkgd);

  if (p.dpiX > 0 && p.dpiY > 0)
    png_set_pHYs(st.png, st.info, png_uint_32(std::lround(p.dpiX / 0.0254)),
                 png_uint_32(std::lround(p.dpiY / 0.0254)), PNG_RESOLUTION_METER);

  const std::string& comment = p.meta.comment;
  png_text text{};
  if (!comment.empty() && comment.find('\0') == std::string::npos) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>("Comment");
    text.text = const_cast<png_charp>(comment.c_str());
    text.text_length = comment.size();
    png_set_text(st.png, st.info, &text, 1);
  }

  png_write_info(st.png, st.info);
  rows.resize(h);
  if (layout != PngLayout::Rgb) {
    const std::size_t stride = (std::size_t(w) * std::size_t(bitDepth) + 7) / 8;
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = packed.data() + stride * y;
  } else if (!withAlpha) {
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(img.row(int(y)));
  } else {
    rgba.resize(std::size_t(w) * 4 * h);
    for (png_uint_32 y = 0; y < h; ++y) {
      std::uint8_t* d = rgba.data() + std::size_t(w) * 4 * y;
      const std::uint8_t* s = img.row(int(y));
      const std::uint8_t* a = img.alphaRow(int(y));
      for (png_uint_32 x = 0; x < w; ++x, d += 4, s += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = a[x];
      }
      rows[y] = rgba.data() + std::size_t(w) * 4 * y;
    }
  }
  png_write_image(st.png, rows.data());
  png_write_end(st.png, st.info);
  return true;
}

// Packs one index per pixel into rows of bitDepth-bit samples, most significant bits first.
void PackIndices(const std::vector<std::uint8_t>& idx, int w, int h, int bitDepth,
                 std::vector<std::uint8_t>& out) {
  const std::size_t stride = (std::size_t(w) * std::size_t(bitDepth) + 7) / 8;
  out.assign(stride * std::size_t(h), 0);
  const int perByte = 8 / bitDepth;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = idx.data() + std::size_t(y) * std::size_t(w);
    std::uint8_t* d = out.data() + stride * std::size_t(y);
    for (int x = 0; x < w; ++x) {
      const int shift = 8 - bitDepth * (x % perByte + 1);
      d[x / perByte] |= std::uint8_t(s[x] << shift);
    }
  }
}

}  // namespace

bool ReadPng(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  PngIo io;
  io.data = data;
  io.size = size;
  ReadState st;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
  if (st.png) st.info = png_create_info_struct(st.png);
  if (!st.png || !st.info) {
    error = "cannot initialise the PNG reader";
    return false;
  }
  std::vector<std::uint8_t> buffer;
  std::vector<png_bytep> rows;
  if (!DecodePng(io, st, img, buffer, rows)) {
    img.clearPixels();
    error = io.message[0] ? io.message : "cannot decode PNG";
    return false;
  }
  ReadComment(st.png, st.info, img);
  if (img.params.meta.comment.empty() && !io.lateComment.empty())
    img.params.meta.comment.swap(io.lateComment);
  return true;
}

bool WritePng(const Image& img, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (img.isEmpty()) {
    error = "no image to write";
    return false;
  }
  const IOParams& p = img.params;
  PngLayout layout = PngLayout::Rgb;
  int bitDepth = 8;
  int colors = 256;
  if (p.samplesPerPixel == 1) {
    if (p.bitsPerSample == 1) {
      layout = PngLayout::BlackWhite;
      bitDepth = 1;
      colors = 2;
    } else {
      layout = PngLayout::Palette;
      if (p.bitsPerSample >= 2 && p.bitsPerSample < 8) {
        colors = 1 << p.bitsPerSample;
        bitDepth = p.bitsPerSample <= 2 ? 2 : p.bitsPerSample <= 4 ? 4 : 8;
      }
    }
  }

  Palette pal;
  std::vector<std::uint8_t> indices;
  int transparentIndex = -1;
  if (layout == PngLayout::BlackWhite) {
    pal = BlackWhitePalette();
    MapToBlackWhite(img, indices);
  } else if (layout == PngLayout::Palette) {
    // Pixels with alpha below half become one fully transparent entry at the end.
    const bool transparent = img.hasAlpha() && img.alphaUsed() && colors > 1;
    pal = BuildPalette(img, transparent ? colors - 1 : colors);
    MapToPalette(img, pal, indices);
    if (transparent) {
      transparentIndex = int(pal.colors.size());
      pal.colors.push_back({0, 0, 0});
      const std::uint8_t* a = img.alphaData();
      for (std::size_t i = 0; i < indices.size(); ++i)
        if (a[i] < 128) indices[i] = std::uint8_t(transparentIndex);
    }
  }
  PaletteChunks chunks;
  if (layout != PngLayout::Rgb) {
    for (const Rgb& c : pal.colors) chunks.plte.push_back({c.r, c.g, c.b});
    Palette opaque = pal;
    if (transparentIndex >= 0) {
      chunks.trns.assign(std::size_t(transparentIndex) + 1, 255);
      chunks.trns[std::size_t(transparentIndex)] = 0;
      opaque.colors.resize(std::size_t(transparentIndex));
    }
    // The nearest opaque palette entry stands for the background colour.
    chunks.background = opaque.colors.empty() ? 0 : NearestPaletteIndex(opaque, p.png.background);
  }
  std::vector<std::uint8_t> packed;
  if (layout != PngLayout::Rgb) PackIndices(indices, img.width(), img.height(), bitDepth, packed);
  std::vector<std::uint8_t>().swap(indices);

  PngIo io;
  io.out = &out;
  WriteState st;
  st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
  if (st.png) st.info = png_create_info_struct(st.png);
  if (!st.png || !st.info) {
    error = "cannot initialise the PNG writer";
    return false;
  }
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> rgba;
  if (!EncodePng(io, st, img, layout, bitDepth, chunks, packed, rows, rgba)) {
    out.clear();
    error = io.message[0] ? io.message : "cannot encode PNG";
    return false;
  }
  return true;
}

}  // namespace bv::codecs
