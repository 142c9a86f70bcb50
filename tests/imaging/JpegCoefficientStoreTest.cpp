/*
 * Checks two parts of the JPEG coefficient path. The packing test builds a fixed set of
 * 64-coefficient blocks and packs them with both the fast and the portable packer. It requires
 * identical bytes from both, then unpacks them both ways back to the input. The store tests encode
 * progressive pictures with libjpeg into memory and decode each one twice: by the library alone,
 * and with a JpegCoefficientStore installed. Both decodes must give identical pixels, for whole
 * and cut-off files alike. Libjpeg errors leave through Jump, a longjmp back to the setjmp of the
 * calling function, which cleans up and reports failure.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/codecs/JpegBlockPacking.h"
#include "imaging/codecs/JpegCoefficientStore.h"

namespace bv::codecs {
namespace {

// --- packing ---------------------------------------------------------------------------------

// Blocks laid out one after another, 64 coefficients each.
std::vector<JCOEF> SampleBlocks() {
  // Each call fills a zeroed JBLOCK through the lambda and appends its 64 coefficients, so block k
  // occupies elements k*64 to k*64+63.
  std::vector<JCOEF> blocks;
  auto add = [&](auto fill) {
    JBLOCK b{};
    fill(b);
    blocks.insert(blocks.end(), b, b + DCTSIZE2);
  };
  add([](JBLOCK&) {});                                   // all zero
  add([](JBLOCK& b) { b[0] = 1024; });                   // DC alone, too large for a byte
  add([](JBLOCK& b) { b[63] = -1; });                    // the last coefficient
  add([](JBLOCK& b) { b[9] = 127; b[10] = -128; });      // the ends of a byte
  add([](JBLOCK& b) { b[17] = 128; b[18] = -129; b[19] = 5; });  // just beyond, beside small
  add([](JBLOCK& b) { b[1] = 32767; b[2] = -32768; });   // the ends of a coefficient
  add([](JBLOCK& b) { b[40] = -32768; });                 // alone
  add([](JBLOCK& b) { b[41] = 32767; });
  add([](JBLOCK& b) {
    // Every coefficient but the first is nonzero: even positions get 7*i and odd ones -i, so i=62
    // gives 434 and i=63 gives -63, a mix of byte-sized and wider values.
    for (int i = 0; i < DCTSIZE2; ++i) b[i] = JCOEF(i % 2 ? -i : i * 7);
  });
  // A fixed seed makes the 200 random blocks the same on every run, so a reported block number
  // reproduces.
  std::mt19937 rng(11);
  for (int n = 0; n < 200; ++n) {
    add([&](JBLOCK& b) {
      const int density = int(rng() % 65);
      for (int i = 0; i < DCTSIZE2; ++i) {
        // rng()%64 lies in 0..63, so a coefficient is set with probability density/64: density 0
        // leaves the block all zero, density 64 sets every position.
        if (int(rng() % 64) >= density) continue;
        // About one set coefficient in eight is drawn from a range wider than a byte; the rest
        // stay within ±60.
        const int range = rng() % 8 == 0 ? 4000 : 60;
        // rng()%(2*range+1) gives 0..2*range, so subtracting range yields -range..range, e.g.
        // -60..60.
        b[i] = JCOEF(int(rng() % (2 * range + 1)) - range);
      }
    });
  }
  return blocks;
}

const JBLOCK* AsBlocks(const std::vector<JCOEF>& v) {
  // JBLOCK is an array of DCTSIZE2 JCOEF, so the contiguous vector reads as consecutive blocks.
  return reinterpret_cast<const JBLOCK*>(v.data());
}

TEST(JpegBlockPacking, RoundTripsEveryValueTheSameWayOnEveryPath) {
  const std::vector<JCOEF> blocks = SampleBlocks();
  const std::size_t n = blocks.size() / DCTSIZE2;
  std::vector<unsigned char> fast(PackedBlocksBound(n)), plain(PackedBlocksBound(n));
  const std::size_t fastSize = PackBlocks(AsBlocks(blocks), n, fast.data());
  const std::size_t plainSize = PackBlocksPortable(AsBlocks(blocks), n, plain.data());
  // The packed format must not depend on which packer ran, so both the size and every byte are
  // compared.
  ASSERT_EQ(fastSize, plainSize);
  EXPECT_EQ(0, std::memcmp(fast.data(), plain.data(), fastSize));
  EXPECT_LT(fastSize, n * sizeof(JBLOCK) / 2);  // the random blocks are mostly sparse

  for (bool portable : {false, true}) {
    // With a nonzero fill, any zero coefficient in the result had to be written by the unpacker.
    std::vector<JCOEF> back(blocks.size(), JCOEF(0x5A5A));  // stale values to be overwritten
    auto* out = reinterpret_cast<JBLOCK*>(back.data());
    if (portable)
      UnpackBlocksPortable(fast.data(), n, out);
    else
      UnpackBlocks(fast.data(), n, out);
    for (std::size_t i = 0; i < blocks.size(); ++i)
      ASSERT_EQ(back[i], blocks[i]) << "block " << i / DCTSIZE2 << " coefficient " << i % DCTSIZE2;
  }
  // An all-zero block takes its mask and its byte of widths only.
  EXPECT_EQ(PackBlocks(AsBlocks(blocks), 1, fast.data()), 9u);
}

// --- decoding through the store -------------------------------------------------------------

struct Failure {
  // pub is the first member, so the jpeg_error_mgr pointer that libjpeg hands to Jump can be cast
  // back to the whole Failure.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void Jump(j_common_ptr cinfo) {
  // Libjpeg expects error_exit not to return; the jump resumes at the caller's setjmp with value
  // 1.
  std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

// A photo-like picture: smooth gradients with grain, so that most coefficients are zero.
std::vector<unsigned char> Picture(int w, int h, int components) {
  std::vector<unsigned char> px(std::size_t(w) * h * components);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c)
        px[(std::size_t(y) * w + x) * components + c] =
            static_cast<unsigned char>(((x * (c + 1) + y * 2) / 5 + int(rng() % 5)) & 0xFF);
  return px;
}

std::vector<unsigned char> EncodeProgressive(int w, int h, int components, int hSamp, int vSamp,
                                             int quality) {
  const std::vector<unsigned char> px = Picture(w, h, components);
  jpeg_compress_struct c{};
  Failure err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Jump;
  // jpeg_mem_dest allocates the output buffer and updates out and size; it is freed on both the
  // success and the failure path.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Nonzero only when Jump fires; the empty vector tells the caller that encoding failed.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  // Only the first component's factors change, and only after jpeg_set_defaults, which would reset
  // them; with the others left at 1, hSamp = vSamp = 2 gives 4:2:0.
  if (components == 3) {
    c.comp_info[0].h_samp_factor = hSamp;
    c.comp_info[0].v_samp_factor = vSamp;
  }
  // Switches the default sequential scans to a progressive script, the kind of file the store is
  // tested on.
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(px.data()) +
                   std::size_t(c.next_scanline) * std::size_t(w) * std::size_t(components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<unsigned char> bytes(out, out + size);
  std::free(out);
  return bytes;
}

struct Decoded {
  bool ok = false;
  std::vector<unsigned char> pixels;
  std::size_t peakHeld = 0, fullBytes = 0;
};

// Decodes with the library's own memory manager, or with the store installed.
Decoded DecodeWith(const std::vector<unsigned char>& bytes, bool store, int scaleDenom = 1) {
  Decoded d;
  jpeg_decompress_struct c{};
  Failure err;
  // Declared before setjmp so that its peak and full sizes can be read after the decode.
  JpegCoefficientStore coefficients;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Jump;
  // Cut-off files make libjpeg emit warnings; this silences them.
  err.pub.emit_message = [](j_common_ptr, int) {};
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&c);
    return d;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  // Scaling must be set after the header and before jpeg_start_decompress, which derives
  // output_width and output_height from it; a denominator of 8 gives an eighth in each direction.
  c.scale_num = 1;
  c.scale_denom = JDIMENSION(scaleDenom);
  // Installed after the header and the scaling, before decompression starts; otherwise the
  // library's own memory manager holds the coefficients.
  if (store) coefficients.Install(&c);
  jpeg_start_decompress(&c);
  const std::size_t stride = std::size_t(c.output_width) * std::size_t(c.output_components);
  d.pixels.resize(stride * c.output_height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = d.pixels.data() + std::size_t(c.output_scanline) * stride;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  d.ok = true;
  d.peakHeld = coefficients.PeakBytesHeld();
  d.fullBytes = coefficients.FullBytes();
  return d;
}

TEST(JpegCoefficientStore, DecodesProgressiveFilesExactlyAsTheLibraryDoesInLessMemory) {
  struct Case {
    const char* name;
    int w, h, components, hSamp, vSamp, quality, scaleDenom;
  } cases[] = {
      {"4:2:0", 333, 251, 3, 2, 2, 90, 1},
      {"4:2:2, quality 100 (values beyond a byte)", 200, 120, 3, 2, 1, 100, 1},
      {"4:4:4, reduced to a half", 257, 129, 3, 1, 1, 85, 2},
      {"4:2:0, reduced to an eighth", 640, 480, 3, 2, 2, 75, 8},
      {"grey", 96, 300, 1, 1, 1, 90, 1},
      {"one pixel", 1, 1, 3, 2, 2, 90, 1},
      {"one row of blocks, tall blocks", 1000, 9, 3, 1, 2, 90, 1},
      {"a larger picture", 1600, 1200, 3, 2, 2, 90, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto bytes = EncodeProgressive(k.w, k.h, k.components, k.hSamp, k.vSamp, k.quality);
    ASSERT_FALSE(bytes.empty());
    const Decoded library = DecodeWith(bytes, false, k.scaleDenom);
    const Decoded ours = DecodeWith(bytes, true, k.scaleDenom);
    ASSERT_TRUE(library.ok);
    ASSERT_TRUE(ours.ok);
    EXPECT_EQ(ours.pixels, library.pixels);
    EXPECT_GT(ours.fullBytes, 0u);
    // Only the 1600 x 1200 case (1,920,000 pixels) passes this threshold; 640 x 480 is 307,200.
    if (k.w * k.h >= 1000000) {
      EXPECT_LT(ours.peakHeld, ours.fullBytes / 2);
    }
  }
}

// A file cut off after its first scans is read out with the library's block smoothing, which
// reaches beyond the rows it asks for; the store gives it the same rows the library has.
TEST(JpegCoefficientStore, CutOffFilesDecodeAsTheLibraryDecodesThem) {
  const auto bytes = EncodeProgressive(300, 200, 3, 2, 2, 90);
  ASSERT_FALSE(bytes.empty());
  int compared = 0;
  // Cut lengths start at an eighth of the file and grow by a twenty-third of it, about twenty cuts
  // in all, each shorter than the whole file.
  for (std::size_t n = bytes.size() / 8; n < bytes.size(); n += bytes.size() / 23) {
    const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + long(n));
    const Decoded library = DecodeWith(cut, false);
    const Decoded ours = DecodeWith(cut, true);
    // Both decoders must agree on whether a given cut decodes at all.
    ASSERT_EQ(ours.ok, library.ok) << n;
    if (!library.ok) continue;
    EXPECT_EQ(ours.pixels, library.pixels) << "cut at " << n << " of " << bytes.size();
    ++compared;
  }
  // Requires that most of the cuts were actually decoded and compared.
  EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace bv::codecs
