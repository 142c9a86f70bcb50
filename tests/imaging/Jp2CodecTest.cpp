/*
 * Exercises the JPEG 2000 writer and reader: exact and lossy round trips through codecs::WriteJp2
 * and LoadImageFromMemory, greyscale output, tiny sizes, and files built directly with OpenJPEG
 * that carry high precision, signed, subsampled or CMYK components. OutBuf with WriteOut, SkipOut
 * and SeekOut lets an OpenJPEG stream write into a growable vector, while InBuf with ReadIn feeds
 * a vector back for ComponentCount. EncodeCodestream drives the OpenJPEG encoder through setup,
 * start, encode and end in that order, and MeanAbsDiff measures how far a decoded picture drifts
 * from its source.
 */
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;

namespace {

// Write cursor over a growable byte vector; a seek can move pos backwards so that later writes
// overwrite bytes already written.
struct OutBuf {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
};

// Grows the vector only when a write passes its end, so with 10 bytes written, a seek to 4 and a
// 2-byte write, the size stays 10. Always reports all n bytes as written.
OPJ_SIZE_T WriteOut(void* buf, OPJ_SIZE_T n, void* user) {
  auto* o = static_cast<OutBuf*>(user);
  if (o->bytes.size() < o->pos + n) o->bytes.resize(o->pos + n);
  std::memcpy(o->bytes.data() + o->pos, buf, n);
  o->pos += n;
  return n;
}
// Moves the cursor without writing; a later write past the end fills the gap with zeros through
// resize.
OPJ_OFF_T SkipOut(OPJ_OFF_T n, void* user) {
  static_cast<OutBuf*>(user)->pos += std::size_t(n);
  return n;
}
// Sets an absolute position and never reports failure.
OPJ_BOOL SeekOut(OPJ_OFF_T n, void* user) {
  static_cast<OutBuf*>(user)->pos = std::size_t(n);
  return OPJ_TRUE;
}

// Encodes an OpenJPEG image as a raw codestream, losslessly, for reader tests with layouts our
// writer never makes (subsampling, other precisions, signed samples).
std::vector<std::uint8_t> EncodeCodestream(opj_image_t* image, bool mct,
                                           OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K) {
  // One quality layer with rate 0 and distortion allocation on, which OpenJPEG treats as lossless;
  // two resolutions mean a single wavelet decomposition level.
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;
  cp.cp_disto_alloc = 1;
  cp.numresolution = 2;
  // Every test here passes false, so the encoder applies no colour transform across the first
  // three components.
  cp.tcp_mct = mct ? 1 : 0;
  opj_codec_t* codec = opj_create_compress(format);
  OutBuf out;
  // OPJ_FALSE makes this an output stream with a 64 KiB internal buffer.
  opj_stream_t* s = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_write_function(s, WriteOut);
  opj_stream_set_skip_function(s, SkipOut);
  opj_stream_set_seek_function(s, SeekOut);
  opj_stream_set_user_data(s, &out, nullptr);
  // Each step runs only if the previous one succeeded; on any failure the bytes are cleared, so
  // callers can test for an empty result.
  const bool ok = opj_setup_encoder(codec, &cp, image) && opj_start_compress(codec, image, s) &&
                  opj_encode(codec, s) && opj_end_compress(codec, s);
  // Stream and codec are released on both paths; the image stays the caller's to destroy.
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  if (!ok) out.bytes.clear();
  return out.bytes;
}

// Read cursor over a borrowed vector, which must outlive the stream that uses it.
struct InBuf {
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos = 0;
};
// Returns (OPJ_SIZE_T)-1 once the data is used up; otherwise copies what is left, up to n bytes,
// so with 100 bytes, pos 90 and n 64 it copies 10.
OPJ_SIZE_T ReadIn(void* buf, OPJ_SIZE_T n, void* user) {
  auto* in = static_cast<InBuf*>(user);
  if (in->pos >= in->bytes->size()) return OPJ_SIZE_T(-1);
  const std::size_t k = std::min<std::size_t>(n, in->bytes->size() - in->pos);
  std::memcpy(buf, in->bytes->data() + in->pos, k);
  in->pos += k;
  return k;
}

// The number of components a .jp2 stream declares.
int ComponentCount(const std::vector<std::uint8_t>& jp2) {
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  opj_setup_decoder(codec, &dp);
  InBuf in{&jp2};
  opj_stream_t* s = opj_stream_create(1 << 16, OPJ_TRUE);
  opj_stream_set_read_function(s, ReadIn);
  opj_stream_set_user_data(s, &in, nullptr);
  opj_stream_set_user_data_length(s, jp2.size());
  opj_image_t* image = nullptr;
  // Only the header is read, which is enough for the component count; -1 means the header could
  // not be read.
  const int n = opj_read_header(s, codec, &image) ? int(image->numcomps) : -1;
  opj_image_destroy(image);
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  return n;
}

// Treats the first width*height*3 bytes of each image as its samples, so both images must have the
// same size.
double MeanAbsDiff(const Image& a, const Image& b) {
  double sum = 0;
  const std::size_t n = std::size_t(a.width()) * a.height() * 3;
  for (std::size_t i = 0; i < n; ++i) sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
  return sum / double(n);
}

// A failed write is recorded as a test failure, but whatever out holds is still returned.
std::vector<std::uint8_t> Encode(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WriteJp2(img, out, err)) << err;
  return out;
}

}  // namespace

TEST(Jp2Codec, LosslessRoundTripIsExact) {
  for (bool alpha : {false, true}) {
    Image src = test::MakeGradient(37, 23, alpha);
    src.params.jp2.rate = 1.0;
    const auto bytes = Encode(src);
    ASSERT_EQ(DetectFormat(bytes.data(), bytes.size()), FileType::JP2);
    EXPECT_EQ(ComponentCount(bytes), alpha ? 4 : 3);
    Image back;
    std::string err;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back, {}, &err)) << err;
    EXPECT_EQ(back.params.fileType, FileType::JP2);
    ASSERT_EQ(back.width(), 37);
    ASSERT_EQ(back.height(), 23);
    // A rate of 1.0 must reproduce every colour byte, and with alpha the encoder must add a fourth
    // component.
    EXPECT_EQ(std::memcmp(back.data(), src.data(), src.rowBytes() * 23), 0);
    ASSERT_EQ(back.hasAlpha(), alpha);
    if (alpha) {
      EXPECT_EQ(std::memcmp(back.alphaData(), src.alphaData(), 37 * 23), 0);
    }
  }
}

// Rate r keeps about r of the uncompressed size; lower rates lose more but stay close. The
// picture is a gradient with noise, so that even rate 0.5 has to drop detail.
TEST(Jp2Codec, LossyRatesShrinkTheFileAndStayClose) {
  Image src = test::MakeGradient(128, 96);
  // Fixed-seed linear congruential noise keeps runs reproducible; (seed >> 16) % 41 - 20 shifts
  // each byte by -20 to 20.
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < src.rowBytes() * 96; ++i) {
    seed = seed * 1103515245u + 12345u;
    src.data()[i] = std::uint8_t(std::clamp(int(src.data()[i]) + int((seed >> 16) % 41) - 20, 0, 255));
  }
  const std::size_t raw = 128 * 96 * 3;
  // Starts at twice the raw size so the first rate always passes the shrinking check.
  std::size_t lastSize = raw * 2;
  for (double rate : {0.5, 0.1, 0.02}) {
    src.params.jp2.rate = rate;
    const auto bytes = Encode(src);
    // For rate 0.1 the bound is 36864 * 0.1 * 1.1 + 400, which truncates to 4455 bytes.
    EXPECT_LT(bytes.size(), std::size_t(raw * rate * 1.1 + 400)) << rate;
    EXPECT_LT(bytes.size(), lastSize) << rate;
    lastSize = bytes.size();
    Image back;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
    EXPECT_LT(MeanAbsDiff(src, back), rate >= 0.5 ? 6.0 : 25.0) << rate;
  }
  // A rate of zero still writes a (heavily compressed) readable file.
  src.params.jp2.rate = 0;
  const auto bytes = Encode(src);
  Image back;
  EXPECT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
}

TEST(Jp2Codec, GreyscaleWritesOneLumaComponent) {
  Image src = test::MakeGradient(20, 10, true);
  src.params.jp2.colorSpace = Jp2ColorSpace::Gray;
  src.params.jp2.rate = 1.0;
  const auto bytes = Encode(src);
  EXPECT_EQ(ComponentCount(bytes), 1);
  Image back;
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_EQ(back.params.samplesPerPixel, 1);
  EXPECT_EQ(back.params.jp2.colorSpace, Jp2ColorSpace::Gray);
  const Rgb c = src.pixel(13, 7), g = back.pixel(13, 7);
  // Integer luma with rounding; for (200, 100, 50) it is (59800 + 58700 + 5700 + 500) / 1000 =
  // 124.
  EXPECT_EQ(g.r, (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
  EXPECT_EQ(g.r, g.g);
  EXPECT_EQ(g.g, g.b);
}

TEST(Jp2Codec, TinyImagesEncode) {
  // One pixel, a single column and an odd small size; the bottom-right pixel checks that the last
  // row and column survive.
  for (auto [w, h] : {std::pair{1, 1}, {1, 40}, {3, 2}}) {
    Image src = test::MakeGradient(w, h);
    src.params.jp2.rate = 1.0;
    const auto bytes = Encode(src);
    Image back;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back)) << w << "x" << h;
    EXPECT_EQ(back.pixel(w - 1, h - 1), src.pixel(w - 1, h - 1));
  }
}

// A raw codestream with 12-bit samples: read as J2K, values scaled to 8 bits.
TEST(Jp2Codec, ReadsCodestreamWithHighPrecision) {
  opj_image_cmptparm_t cp{};
  cp.dx = cp.dy = 1;
  cp.w = 8;
  cp.h = 4;
  cp.prec = 12;
  opj_image_t* image = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
  image->x1 = 8;
  image->y1 = 4;
  // A ramp from 0 to 4095 over 32 samples; sample 15 is 15 * 4095 / 31 = 1981.
  for (int i = 0; i < 32; ++i) image->comps[0].data[i] = i * 4095 / 31;
  const auto bytes = EncodeCodestream(image, false);
  opj_image_destroy(image);
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(DetectFormat(bytes.data(), bytes.size()), FileType::J2K);
  Image back;
  std::string err;
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back, {}, &err)) << err;
  EXPECT_EQ(back.params.fileType, FileType::J2K);
  EXPECT_EQ(back.pixel(0, 0).r, 0);
  EXPECT_EQ(back.pixel(7, 3).r, 255);
  // Pixel (7, 1) is sample 15, so after scaling to 8 bits it should be within one of 15 * 255 / 31
  // = 123.
  EXPECT_NEAR(back.pixel(7, 1).g, 15 * 255 / 31, 1);
}

// Signed 8-bit samples are shifted by 128; subsampled chroma is upsampled and YCC converted.
TEST(Jp2Codec, ReadsSignedAndSubsampledComponents) {
  {
    opj_image_cmptparm_t cp{};
    cp.dx = cp.dy = 1;
    cp.w = 4;
    cp.h = 4;
    cp.prec = 8;
    cp.sgnd = 1;
    opj_image_t* image = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
    image->x1 = image->y1 = 4;
    // The first two rows hold -128 and the last two 127, which the 128 shift turns into 0 and 255.
    for (int i = 0; i < 16; ++i) image->comps[0].data[i] = i < 8 ? -128 : 127;
    const auto bytes = EncodeCodestream(image, false);
    opj_image_destroy(image);
    Image back;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.pixel(0, 0).r, 0);
    EXPECT_EQ(back.pixel(0, 3).r, 255);
  }
  {
    opj_image_cmptparm_t cp[3]{};
    for (int i = 0; i < 3; ++i) {
      // Luma at full 8 x 8 resolution, both chroma planes at 4 x 4 with a step of 2.
      cp[i].dx = cp[i].dy = i == 0 ? 1 : 2;
      cp[i].w = i == 0 ? 8 : 4;
      cp[i].h = i == 0 ? 8 : 4;
      cp[i].prec = 8;
    }
    opj_image_t* image = opj_image_create(3, cp, OPJ_CLRSPC_SYCC);
    image->x1 = image->y1 = 8;
    // Luma 128 everywhere; the right half of the chroma is pure red (Cr high).
    for (int i = 0; i < 64; ++i) image->comps[0].data[i] = 128;
    for (int i = 0; i < 16; ++i) {
      image->comps[1].data[i] = 128;
      // Chroma columns 2 and 3 cover image columns 4 to 7; Cr 178 is 50 above neutral, giving red
      // 128 + 1.402 * 50 = 198 and green 128 - 0.714136 * 50 = 92.
      image->comps[2].data[i] = (i % 4) >= 2 ? 178 : 128;
    }
    const auto bytes = EncodeCodestream(image, false);
    opj_image_destroy(image);
    ASSERT_FALSE(bytes.empty());
    Image back;
    ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.width(), 8);
    EXPECT_EQ(back.pixel(1, 1), (Rgb{128, 128, 128}));
    const Rgb red = back.pixel(6, 6);
    EXPECT_NEAR(red.r, 128 + 1.402 * 50, 1);
    EXPECT_NEAR(red.g, 128 - 0.714136 * 50, 1);
    EXPECT_EQ(red.b, 128);
  }
}

// A .jp2 declaring CMYK: four ink components, converted to RGB, no alpha.
TEST(Jp2Codec, ReadsCmyk) {
  opj_image_cmptparm_t cp[4]{};
  for (auto& c : cp) {
    c.dx = c.dy = 1;
    c.w = 2;
    c.h = 2;
    c.prec = 8;
  }
  opj_image_t* image = opj_image_create(4, cp, OPJ_CLRSPC_CMYK);
  image->x1 = 2;
  image->y1 = 2;
  // Column 0 is full cyan, which becomes (0, 255, 255); column 1 is K 128, which becomes grey 127.
  const int inks[4][2] = {{255, 0}, {0, 0}, {0, 0}, {0, 128}};  // cyan; then half black
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) image->comps[c].data[i] = inks[c][i % 2];
  auto bytes = EncodeCodestream(image, false, OPJ_CODEC_JP2);
  opj_image_destroy(image);
  ASSERT_FALSE(bytes.empty());
  // The encoder leaves the colour box unspecified for CMYK: declare enumerated space 12.
  const char colr[] = "colr";
  // After the box type come the method, precedence and approximation bytes, then a big-endian
  // four-byte enumerated space at at[7] to at[10].
  auto at = std::search(bytes.begin(), bytes.end(), colr, colr + 4);
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(at[4], 1);  // enumerated method
  at[7] = at[8] = at[9] = 0;
  at[10] = 12;
  Image back;
  std::string err;
  ASSERT_TRUE(LoadImageFromMemory(bytes.data(), bytes.size(), back, {}, &err)) << err;
  EXPECT_FALSE(back.hasAlpha());
  EXPECT_EQ(back.pixel(0, 0), (Rgb{0, 255, 255}));
  EXPECT_EQ(back.pixel(1, 0), (Rgb{127, 127, 127}));
}
