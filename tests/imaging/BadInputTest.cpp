#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

namespace {

struct Sample {
  const char* name;
  Bytes bytes;
};

Bytes Jp2Of(const Image& src, double rate) {
  Image img = src;
  img.params.jp2.rate = rate;
  Bytes out;
  std::string err;
  EXPECT_TRUE(codecs::WriteJp2(img, out, err)) << err;
  return out;
}

// A raw codestream cut out of a .jp2: the contiguous codestream box starts with FF 4F FF 51.
Bytes CodestreamOf(const Bytes& jp2) {
  for (std::size_t i = 0; i + 4 < jp2.size(); ++i)
    if (jp2[i] == 0xFF && jp2[i + 1] == 0x4F && jp2[i + 2] == 0xFF && jp2[i + 3] == 0x51)
      return Bytes(jp2.begin() + std::ptrdiff_t(i), jp2.end());
  return {};
}

std::vector<Sample> Samples() {
  const Image grad = MakeGradient(24, 17, true);
  std::vector<Sample> s;
  s.push_back({"jp2-lossless", Jp2Of(grad, 1.0)});
  s.push_back({"jp2-lossy", Jp2Of(grad, 0.3)});
  s.push_back({"j2k", CodestreamOf(Jp2Of(MakeGradient(16, 16), 1.0))});
  s.push_back({"pcx-rle", MakePcx24(grad, true)});
  {
    PcxLayout p;
    p.width = 20;
    p.height = 5;
    p.bytesPerLine = 20;
    static std::uint8_t vga[768] = {1, 2, 3};
    p.vgaPalette = vga;
    Bytes lines;
    for (int i = 0; i < 100; ++i) lines.push_back(std::uint8_t(i / 7));
    s.push_back({"pcx-vga", MakePcx(p, lines)});
  }
  s.push_back({"tga-rle32", MakeTgaOf(grad, true, true)});
  s.push_back({"tga-raw24", MakeTgaOf(grad, false, false)});
  {
    TgaLayout t;
    t.type = 9;
    t.width = 9;
    t.height = 4;
    t.depth = 8;
    t.cmapFirst = 3;
    t.cmapBits = 16;
    t.cmapCount = 4;
    t.cmap = Bytes{1, 0x80, 2, 0x81, 3, 0x82, 4, 0x83};
    Bytes px;
    for (int i = 0; i < 36; ++i) px.push_back(std::uint8_t(3 + i % 4));
    s.push_back({"tga-mapped-rle", MakeTga(t, TgaRle(px, 1))});
  }
  s.push_back({"psd-rle", MakePsdOf(grad, 1)});
  s.push_back({"psd-raw", MakePsdOf(MakeGradient(7, 5), 0)});
  s.push_back({"ico", MakeIcoFile(1,
                                  {MakeIconDib(MakeGradient(8, 8), false),
                                   MakeIconDib(MakeGradient(16, 16, true), true)},
                                  {8, 16})});
  s.push_back({"wmf-rect", MakeWmfRect(60, 40, 5, 5, 30, 30, Rgb{0, 128, 0})});
  s.push_back({"wmf-text", MakeWmfText()});
  return s;
}

// Whatever the outcome, a failure leaves an empty image and a success a sane one.
void CheckOutcome(const Bytes& data, const std::string& what) {
  Image img;
  std::string err;
  const bool ok = LoadImageFromMemory(data.data(), data.size(), img, {}, &err);
  if (!ok) {
    EXPECT_TRUE(img.isEmpty()) << what;
    EXPECT_FALSE(err.empty()) << what;
    return;
  }
  EXPECT_FALSE(img.isEmpty()) << what;
  EXPECT_LE(img.width(), ImageLimits::kMaxSide) << what;
  EXPECT_LE(img.height(), ImageLimits::kMaxSide) << what;
  EXPECT_LE(std::int64_t(img.width()) * img.height(), ImageLimits::kMaxPixels) << what;
  EXPECT_NE(img.params.fileType, FileType::Unknown) << what;
}

}  // namespace

TEST(BadInput, SamplesLoad) {
  for (const Sample& s : Samples()) {
    Image img;
    std::string err;
    EXPECT_TRUE(LoadImageFromMemory(s.bytes.data(), s.bytes.size(), img, {}, &err))
        << s.name << ": " << err;
  }
}

TEST(BadInput, TruncatedFilesNeverCrash) {
  for (const Sample& s : Samples()) {
    const std::size_t n = s.bytes.size();
    const std::size_t step = std::max<std::size_t>(1, n / 400);
    for (std::size_t len = 0; len < n; len += step)
      CheckOutcome(Bytes(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(len)),
                   std::string(s.name) + " cut at " + std::to_string(len));
  }
}

TEST(BadInput, CorruptedBytesNeverCrash) {
  std::uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const Sample& s : Samples()) {
    for (int round = 0; round < 300; ++round) {
      Bytes b = s.bytes;
      const int edits = 1 + int(next() % 4);
      for (int e = 0; e < edits; ++e) {
        // Half of the edits hit the first 64 bytes, where the headers are.
        const std::size_t limit = next() % 2 ? std::min<std::size_t>(64, b.size()) : b.size();
        const std::size_t at = next() % limit;
        if (next() % 3 == 0)
          b[at] = std::uint8_t(next());
        else
          b[at] ^= std::uint8_t(1u << (next() % 8));
      }
      CheckOutcome(b, std::string(s.name) + " round " + std::to_string(round));
    }
  }
}

// Headers claiming sizes beyond the limits are refused before any allocation.
TEST(BadInput, HugeDimensionsAreRejected) {
  Image img;
  std::string err;
  {
    Bytes j2k = CodestreamOf(Jp2Of(MakeGradient(16, 16), 1.0));
    ASSERT_GT(j2k.size(), 16u);
    // SIZ: FF51, Lsiz, Rsiz, then Xsiz and Ysiz (big-endian) at offsets 8 and 12.
    const std::uint8_t big[4] = {0x00, 0x10, 0x00, 0x00};  // 1048576
    std::memcpy(&j2k[8], big, 4);
    std::memcpy(&j2k[12], big, 4);
    EXPECT_FALSE(codecs::ReadJp2(j2k.data(), j2k.size(), img, err));
    EXPECT_TRUE(img.isEmpty());
  }
  {
    Bytes psd = MakePsdOf(MakeGradient(4, 4), 0);
    psd[14] = psd[18] = 0x7F;  // 2 billion rows and columns
    EXPECT_FALSE(codecs::ReadPsd(psd.data(), psd.size(), img, err));
  }
  {
    Bytes dib = MakeIconDib(MakeGradient(4, 4), true);
    dib[6] = dib[10] = 0x7F;  // 8 million square
    const Bytes ico = MakeIcoFile(1, {dib}, {4});
    EXPECT_FALSE(codecs::ReadIco(ico.data(), ico.size(), img, err));
  }
  {
    Bytes pcx = MakePcx24(MakeGradient(4, 4), true);
    pcx[9] = pcx[11] = 0xFF;  // 65280+ square: beyond the pixel limit
    pcx[67] = 0xFF;
    EXPECT_FALSE(codecs::ReadPcx(pcx.data(), pcx.size(), img, err));
  }
  EXPECT_TRUE(img.isEmpty());
}

// Loading from a path recognises the content from the file's ends before reading it whole:
// unknown content is refused, and a TGA recognised only by its footer still loads.
TEST(BadInput, PathLoadRecognisesContentFirst) {
  QTemporaryDir dir;
  auto write = [&](const char* name, const Bytes& b) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
    return f.fileName().toStdString();
  };
  Image img;
  std::string err;
  EXPECT_FALSE(LoadImage(write("junk.png", Bytes(200000, 'x')), img, {}, &err));
  EXPECT_EQ(err, "unrecognised image format");
  EXPECT_FALSE(LoadImage(dir.filePath(QStringLiteral("missing.png")).toStdString(), img, {}, &err));
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;

  Bytes tga = MakeTgaOf(MakeGradient(64, 40), false, false);
  ASSERT_GT(tga.size(), 4096u);
  tga[17] |= 0xC0;  // interleave bits: the header alone is not trusted, the footer decides
  const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  tga.insert(tga.end(), footer, footer + sizeof footer);
  ASSERT_TRUE(LoadImage(write("footer.tga", tga), img, {}, &err)) << err;
  EXPECT_EQ(img.params.fileType, FileType::TGA);
  EXPECT_EQ(img.width(), 64);
}

// Sixteen components of 20000 x 20000 would make the decoder hold 25 GB of samples: refused
// from the header, while the same size with three components passes the header check.
TEST(BadInput, Jp2ComponentsTimesSizeIsBounded) {
  const Bytes j2k = CodestreamOf(Jp2Of(MakeGradient(16, 16), 1.0));
  ASSERT_GT(j2k.size(), 50u);
  // SIZ: FF51 Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz, 3 bytes per
  // component.
  auto withSiz = [&](int comps) {
    const int oldCompBytes = (j2k[4] << 8 | j2k[5]) - 38;
    Bytes out(j2k.begin(), j2k.begin() + 2);
    const int lsiz = 38 + 3 * comps;
    const Bytes siz = {0xFF,
                       0x51,
                       std::uint8_t(lsiz >> 8),
                       std::uint8_t(lsiz),
                       0,
                       0,
                       0,
                       0,
                       0x4E,
                       0x20,
                       0,
                       0,
                       0x4E,
                       0x20,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0x4E,
                       0x20,
                       0,
                       0,
                       0x4E,
                       0x20,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       std::uint8_t(comps)};
    out.insert(out.end(), siz.begin(), siz.end());
    for (int c = 0; c < comps; ++c) out.insert(out.end(), {7, 1, 1});
    out.insert(out.end(), j2k.begin() + 4 + 38 + oldCompBytes, j2k.end());
    return out;
  };
  Image img;
  std::string err;
  const Bytes many = withSiz(16);
  EXPECT_FALSE(codecs::ReadJp2(many.data(), many.size(), img, err));
  EXPECT_EQ(err, "JPEG 2000: image too large");
  const Bytes three = withSiz(3);
  EXPECT_FALSE(codecs::ReadJp2(three.data(), three.size(), img, err));
  EXPECT_NE(err, "JPEG 2000: image too large");
  EXPECT_TRUE(img.isEmpty());
}

// The header probe that a run reckons memory from gives the size the reader decodes, for every
// reader, with the JPEG's frame header behind a large Exif segment; a header cut anywhere gives
// that size or nothing, never a wrong one.
TEST(BadInput, HeaderProbesGiveTheDecodedSize) {
  std::vector<Sample> samples = Samples();
  const Image grad = MakeGradient(33, 21);
  const std::pair<const char*, OutputFormat> encoded[] = {{"jpeg", OutputFormat::JPEG},
                                                          {"png", OutputFormat::PNG},
                                                          {"gif", OutputFormat::GIF},
                                                          {"bmp", OutputFormat::BMP},
                                                          {"tiff", OutputFormat::TIFF}};
  for (const auto& [name, f] : encoded) {
    Image img = grad;
    if (f == OutputFormat::JPEG) img.params.meta.exif = Bytes(60000, 0);
    Bytes bytes;
    ASSERT_TRUE(EncodeImage(img, f, bytes)) << name;
    samples.push_back({name, bytes});
  }
  for (const Sample& s : samples) {
    if (std::strncmp(s.name, "wmf", 3) == 0) continue;  // a drawing: its rendered size is the limit
    Image img;
    LoadOptions stored;
    stored.autoOrient = false;
    ASSERT_TRUE(LoadImageFromMemory(s.bytes.data(), s.bytes.size(), img, stored)) << s.name;
    const MemorySource whole(s.bytes.data(), s.bytes.size());
    const auto probed = ProbeImage(whole);
    ASSERT_TRUE(probed.has_value()) << s.name;
    EXPECT_EQ(probed->width, img.width()) << s.name;
    EXPECT_EQ(probed->height, img.height()) << s.name;
    for (std::size_t n = 0; n < std::min<std::size_t>(s.bytes.size(), 200); ++n) {
      const MemorySource cut(s.bytes.data(), n);
      const auto p = ProbeImage(cut, img.params.fileType);
      if (p) {
        EXPECT_EQ(p->pixels(), probed->pixels()) << s.name << " cut at " << n;
      }
    }
  }
}
