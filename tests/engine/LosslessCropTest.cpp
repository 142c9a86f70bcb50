#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ConvertFile.h"
#include "engine/GeometrySteps.h"
#include "engine/LosslessCrop.h"
#include "imaging/ImageIO.h"
#include "imaging/JpegSegments.h"
#include "imaging/LosslessJpeg.h"
#include "imaging/Metadata.h"

namespace bv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture with detail in every block, so that a block taken from the wrong place shows.
Image MakeTextured(int w, int h) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y,
                   Rgb{std::uint8_t(x * 255 / w), std::uint8_t(((x * 7) ^ (y * 13)) & 0xFF),
                       std::uint8_t(y * 255 / h)});
  return img;
}

// A JPEG as a camera writes it: 4:2:0, Exif with the camera's tags and an orientation, and no
// JFIF header.
Bytes CameraJpeg(int storedW, int storedH, int orientation, bool withExif = true) {
  Image img = MakeTextured(storedW, storedH);
  img.params.jpeg.quality = 92;
  if (withExif) {
    Exiv2::ExifData ed;
    ed["Exif.Image.Make"] = "Camco";
    ed["Exif.Image.Model"] = "Shooter 9";
    ed["Exif.Photo.DateTimeOriginal"] = "2021:06:05 14:03:02";
    ed["Exif.Image.Orientation"] = std::uint16_t(orientation);
    ed["Exif.Photo.PixelXDimension"] = std::uint32_t(storedW);
    ed["Exif.Photo.PixelYDimension"] = std::uint32_t(storedH);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    img.params.meta.exif.assign(blob.begin(), blob.end());
  }
  Bytes jpeg;
  EXPECT_TRUE(EncodeImage(img, OutputFormat::JPEG, jpeg));
  if (withExif) {
    std::vector<JpegSegment> segments;
    EXPECT_TRUE(ListJpegSegments(jpeg.data(), jpeg.size(), segments));
    if (!segments.empty() && segments[0].marker == 0xE0)
      jpeg.erase(jpeg.begin() + long(segments[0].offset),
                 jpeg.begin() + long(segments[0].offset + segments[0].size));
  }
  return jpeg;
}

// Decodes in the stored orientation with plain chroma upsampling, so that each pixel depends on
// its own blocks only: a lossless crop then matches its source region exactly.
Image DecodeStored(const Bytes& jpeg) {
  Image img;
  tjhandle h = tjInitDecompress();
  int w = 0, ht = 0, sub = 0, cs = 0;
  if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &ht, &sub, &cs) == 0 &&
      img.allocate(w, ht) &&
      tjDecompress2(h, jpeg.data(), jpeg.size(), img.data(), w, 0, ht, TJPF_RGB,
                    TJFLAG_FASTUPSAMPLE) != 0 &&
      tjGetErrorCode(h) != TJERR_WARNING)
    img.clearPixels();
  tjDestroy(h);
  return img;
}

Bytes ExifOf(const Bytes& jpeg) {
  Bytes exif, iptc;
  ExtractJpegMetadata(jpeg.data(), jpeg.size(), exif, iptc);
  return exif;
}

// Every tag of the source's Exif block is in the output's as it was, except the pixel size,
// which tells the stored size of the crop.
void ExpectSameExifButTheSize(const Bytes& input, const Bytes& output, int width, int height) {
  ExifTags before, after;
  ASSERT_TRUE(ReadExifTags(input, before));
  ASSERT_TRUE(ReadExifTags(output, after));
  EXPECT_EQ(after.values.size(), before.values.size());
  for (const auto& [key, value] : before.values) {
    if (key == "Exif.Photo.PixelXDimension")
      EXPECT_EQ(after.pixelWidth(), width);
    else if (key == "Exif.Photo.PixelYDimension")
      EXPECT_EQ(after.pixelHeight(), height);
    else
      EXPECT_EQ(after.text(key), value.text) << key;
  }
}

Bytes Read(const QString& path) {
  const QByteArray b = test::ReadBytes(path);
  return Bytes(b.begin(), b.end());
}

void Write(const QString& path, const Bytes& bytes) {
  test::WriteBytes(
      path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

ConvertSettings LosslessRatio(const char* rw, const char* rh) {
  ConvertSettings s;
  s.page.OutputFormat = 0;
  s.page.UseAdvancedOptions = true;
  s.page.KeepOriginalDate = false;
  s.page.AdvancedOptions.UseCrop = true;
  s.page.AdvancedOptions.CropMethod = 2;
  s.page.AdvancedOptions.CropRW = rw;
  s.page.AdvancedOptions.CropRH = rh;
  return s;
}

class LosslessCropTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  Image work;
  QString P(const QString& name) const { return tmp.filePath(name); }
};

// Every orientation, odd sizes, 4:2:0: the output holds exactly the source's blocks of the
// snapped rectangle (no re-encoding), the camera's Exif tags with the crop's pixel size, and
// turns upright into the requested crop size.
TEST_F(LosslessCropTest, EveryOrientationCopiesTheRegionAndTheExif) {
  const int storedW = 301, storedH = 203;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const Bytes input = CameraJpeg(storedW, storedH, o);
    const QString in = P(QString("in%1.jpg").arg(o)), out = P(QString("out%1.jpg").arg(o));
    Write(in, input);
    const ConvertSettings s = LosslessRatio("1", "1");  // 203 x 203 on the upright image
    const ConvertResult r = ConvertFile(work, in, out, s);
    ASSERT_EQ(r.status, ConvertStatus::Written) << r.error.toStdString();
    const bool turned = o >= 5;
    EXPECT_EQ(r.loadedWidth, turned ? storedH : storedW);

    const Bytes output = Read(out);
    const int W = turned ? storedH : storedW, H = turned ? storedW : storedH;
    const CropRect rect = ComputeCropRect(W, H, CropParamsFrom(s.page.AdvancedOptions));
    const PixelBox stored = SnapToCropGrid(
        MapRectToStoredOrientation(
            {rect.x, rect.y, rect.x + rect.width - 1, rect.y + rect.height - 1}, W, H, o),
        storedW, storedH, 16, 16);
    EXPECT_EQ(stored.left % 16, 0);
    EXPECT_EQ(stored.top % 16, 0);

    Image expected = DecodeStored(input);
    ASSERT_TRUE(expected.cropInPlace(stored.left, stored.top, stored.width(), stored.height()));
    const Image got = DecodeStored(output);
    ASSERT_EQ(got.width(), expected.width());
    ASSERT_EQ(got.height(), expected.height());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.rowBytes() * std::size_t(got.height())),
              0);
    ExpectSameExifButTheSize(ExifOf(input), ExifOf(output), stored.width(), stored.height());

    Image upright;
    ASSERT_TRUE(LoadImage(out.toStdString(), upright));
    EXPECT_EQ(upright.width(), 203);
    EXPECT_EQ(upright.height(), 203);
  }
}

// A paper size of 6 x 4 inches on a result 1800 pixels wide: 300 dpi, in the JFIF header of a
// file without Exif, in the Exif block (and the JFIF header) of a file with it; the output takes
// the input's time plus 0.00003 day.
TEST_F(LosslessCropTest, PaperSizeWritesTheResolutionAndTheDate) {
  struct Case {
    int o;
    bool exif;
  } cases[] = {{1, false}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.o);
    const bool turned = c.o >= 5;
    const QString in = P("paper.jpg"), out = P("paper-out.jpg");
    Write(in, CameraJpeg(turned ? 1300 : 1800, turned ? 1800 : 1300, c.o, c.exif));
    const QDateTime inputTime = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    ASSERT_TRUE(SetModificationTime(in, inputTime));
    ConvertSettings s = LosslessRatio("", "");
    s.page.AdvancedOptions.CropMethod = 1;
    ASSERT_EQ(ConvertFile(work, in, out, s).status, ConvertStatus::Written);

    Image img;
    ASSERT_TRUE(LoadImage(out.toStdString(), img));
    EXPECT_EQ(img.width(), 1800);
    EXPECT_EQ(img.height(), 1200);
    EXPECT_EQ(img.params.dpiX, 300);
    EXPECT_EQ(img.params.dpiY, 300);
    if (c.exif) {
      ExifTags tags;
      ASSERT_TRUE(ReadExifTags(out.toStdString(), tags));
      EXPECT_EQ(tags.xResolution(), 300);
      EXPECT_EQ(tags.model(), "Shooter 9");
      EXPECT_EQ(tags.pixelWidth(), 1200);  // the stored frame, turned by its orientation
      EXPECT_EQ(tags.orientation(), 6);
    }
    EXPECT_EQ(QFileInfo(out).lastModified().toMSecsSinceEpoch(),
              inputTime.toMSecsSinceEpoch() + 2592);
  }
}

TEST_F(LosslessCropTest, DpiStepAppliesAndKeepDateWins) {
  const QString in = P("dpi.jpg"), out = P("dpi-out.jpg");
  Write(in, CameraJpeg(64, 48, 1));
  ASSERT_TRUE(SetModificationTime(in, QDateTime::fromSecsSinceEpoch(1600000001, Qt::UTC)));
  ConvertSettings s = LosslessRatio("1", "1");
  s.page.AdvancedOptions.UseDPI = true;
  s.page.AdvancedOptions.DPIX = 240;
  s.page.AdvancedOptions.DPIY = 180;
  s.page.KeepOriginalDate = true;
  ASSERT_EQ(ConvertFile(work, in, out, s).status, ConvertStatus::Written);
  ExifTags tags;
  ASSERT_TRUE(ReadExifTags(out.toStdString(), tags));
  EXPECT_EQ(tags.xResolution(), 240);
  EXPECT_EQ(tags.yResolution(), 180);
  EXPECT_EQ(QFileInfo(out).lastModified().toSecsSinceEpoch(), 1600000000);
}

// The lossless path reports what happened: an output it cannot write is "Failed" (and leaves
// nothing), a file that is no JPEG is "Unknown format", and the preview gets the bytes.
TEST_F(LosslessCropTest, FailuresAreReportedAndThePreviewGetsTheBytes) {
  const QString in = P("f.jpg");
  Write(in, CameraJpeg(64, 48, 1));
  const ConvertSettings s = LosslessRatio("1", "1");
  const ConvertResult failed = ConvertFile(work, in, P("missing/f.jpg"), s);
  EXPECT_EQ(failed.status, ConvertStatus::Failed);
  EXPECT_FALSE(failed.error.isEmpty());

  test::WriteBytes(P("bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16));
  EXPECT_EQ(ConvertFile(work, P("bad.jpg"), P("bad-out.jpg"), s).status,
            ConvertStatus::UnknownFormat);
  EXPECT_FALSE(QFileInfo::exists(P("bad-out.jpg")));

  Bytes stream;
  ASSERT_EQ(ConvertFile(work, in, s, stream).status, ConvertStatus::Written);
  ASSERT_EQ(ConvertFile(work, in, P("f-out.jpg"), s).status, ConvertStatus::Written);
  EXPECT_EQ(stream, Read(P("f-out.jpg")));
  EXPECT_EQ(DecodeStored(stream).width(), 48);
}

TEST(LosslessCropCase, OnlyAJpegThatIsOnlyCropped) {
  TOptionsInfo crop;
  crop.UseCrop = true;
  EXPECT_TRUE(IsLosslessCropCase(0, true, crop));
  EXPECT_FALSE(IsLosslessCropCase(3, true, crop));   // PNG output
  EXPECT_FALSE(IsLosslessCropCase(0, false, crop));  // advanced options off
  TOptionsInfo o = crop;
  o.CropLossless = false;
  EXPECT_FALSE(IsLosslessCropCase(0, true, o));
  o = crop;
  o.CropUseXY = true;  // a pixel crop at an explicit corner
  EXPECT_FALSE(IsLosslessCropCase(0, true, o));
  o.CropMethod = 2;  // the corner is not used by a ratio crop
  EXPECT_TRUE(IsLosslessCropCase(0, true, o));
  o = crop;
  o.UseDPI = true;
  EXPECT_TRUE(IsLosslessCropCase(0, true, o));
  bool TOptionsInfo::*others[] = {&TOptionsInfo::UseResize,       &TOptionsInfo::UseRotate,
                                  &TOptionsInfo::UseCanvasResize, &TOptionsInfo::UseEffects,
                                  &TOptionsInfo::UseText,         &TOptionsInfo::UseWatermark,
                                  &TOptionsInfo::UseColorDepth,   &TOptionsInfo::UseBorder};
  for (bool TOptionsInfo::*other : others) {
    o = crop;
    o.*other = true;
    EXPECT_FALSE(IsLosslessCropCase(0, true, o));
  }
}

}  // namespace
}  // namespace bv
