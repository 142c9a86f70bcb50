// HEIF, AVIF, WebP, JPEG XL and camera raw input. The files are made at run time with the
// formats' own encoders from our own pictures, and our decode is compared with the pixels the
// formats' own decoders give. A test whose tools are missing is skipped (setup.sh installs them).

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>

#include "CameraRawFixture.h"
#include "CodecTestHelpers.h"
#include "CodecTestSupport.h"
#include "TestSupport.h"
#include "imaging/ExifBlock.h"
#include "imaging/ImageIO.h"
#include "imaging/ImageProbe.h"
#include "imaging/JpegSegments.h"
#include "imaging/Metadata.h"
#include "imaging/Thumbnail.h"
#include "imaging/codecs/Codecs.h"

namespace bv {
namespace {

const char* const kDateTaken = "2021:06:15 10:20:30";

bool HaveTools(const QStringList& tools) {
  for (const QString& t : tools)
    if (QStandardPaths::findExecutable(t).isEmpty()) return false;
  return true;
}

// Runs a tool; the test fails with its output when it does not succeed.
bool RunTool(const QStringList& command) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(command.front(), command.mid(1));
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << command.join(' ').toStdString() << ":\n" << p.readAll().toStdString();
    return false;
  }
  return true;
}

std::vector<std::uint8_t> FileBytes(const QString& path) {
  std::vector<std::uint8_t> bytes;
  ReadFileBytes(path.toStdString(), bytes, nullptr);
  return bytes;
}

// A binary PPM (P6, 8 bits) as the raw library's own converter writes it.
Image LoadPpm(const QString& path) {
  const std::vector<std::uint8_t> b = FileBytes(path);
  Image img;
  int w = 0, h = 0, max = 0, used = 0;
  if (b.size() < 16 ||
      std::sscanf(reinterpret_cast<const char*>(b.data()), "P6 %d %d %d%n", &w, &h, &max, &used) !=
          3 ||
      max != 255 || !img.allocate(w, h) ||
      b.size() < std::size_t(used) + 1 + img.rowBytes() * std::size_t(h))
    return Image{};
  std::memcpy(img.data(), b.data() + used + 1, img.rowBytes() * std::size_t(h));
  return img;
}

// The largest channel difference of two images, alpha included; -1 when their sizes differ.
int LargestDifference(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      most = std::max(most, test::MaxDiff(a.pixel(x, y), b.pixel(x, y)));
      most = std::max(most, std::abs(a.alphaAt(x, y) - b.alphaAt(x, y)));
    }
  return most;
}

class PhoneCameraInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A photograph, with a smooth alpha ramp added for the formats that keep alpha.
    Image photo;
    ASSERT_TRUE(LoadImage(BRISVANE_FIXTURES "/photos/sunset-256.png", photo));
    ASSERT_TRUE(SaveImage(photo, OutputFormat::PNG, Path("photo.png")));
    photo.addAlpha();
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x)
        photo.alphaRow(y)[x] = std::uint8_t(255 - x * 200 / photo.width());
    ASSERT_TRUE(SaveImage(photo, OutputFormat::PNG, Path("alpha.png")));
    // The same photograph as a camera JPEG stored on its side, with a date and a maker.
    Image camera;
    ASSERT_TRUE(LoadImage(Path("photo.png"), camera));
    {
      auto lock = LockExifLibrary();
      camera.params.meta.exif = test::MakeExifBlock(
          {{"Exif.Image.Make", "Testcam"}, {"Exif.Photo.DateTimeOriginal", kDateTaken}}, 6);
    }
    ASSERT_TRUE(SaveImage(camera, OutputFormat::JPEG, Path("camera.jpg")));
  }

  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  QString QPath(const char* name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

// Every format through the library's encoder and back through its own decoder: our pixels are
// theirs (the AV1 and YCbCr conversions of the two AVIF tool chains may round differently by a
// step), the header probe names the same size, and content detection the right type.
TEST_F(PhoneCameraInput, DecodesToThePixelsOfTheFormatsOwnDecoders) {
  struct Case {
    const char* name;
    FileType type;
    QStringList encode;     // SRC and OUT stand for the input and the file made
    QStringList reference;  // OUT and REF (a PNG) likewise
    int tolerance;
  } cases[] = {
      {"heic",
       FileType::HEIF,
       {"heif-enc", "-q", "80", "SRC", "-o", "OUT"},
       {"heif-convert", "OUT", "REF"},
       0},
      {"avif (HEIF tools)",
       FileType::AVIF,
       {"heif-enc", "-A", "-q", "60", "SRC", "-o", "OUT"},
       {"heif-convert", "OUT", "REF"},
       0},
      {"avif", FileType::AVIF, {"avifenc", "-s", "10", "SRC", "OUT"}, {"avifdec", "OUT", "REF"}, 2},
      {"webp",
       FileType::WEBP,
       {"cwebp", "-quiet", "-q", "75", "SRC", "-o", "OUT"},
       {"dwebp", "-quiet", "OUT", "-o", "REF"},
       0},
      {"webp lossless",
       FileType::WEBP,
       {"cwebp", "-quiet", "-lossless", "SRC", "-o", "OUT"},
       {"dwebp", "-quiet", "OUT", "-o", "REF"},
       0},
      {"jxl", FileType::JXL, {"cjxl", "-d", "1", "SRC", "OUT"}, {"djxl", "OUT", "REF"}, 0},
  };
  for (const Case& c : cases) {
    for (const char* source : {"photo.png", "alpha.png"}) {
      SCOPED_TRACE(std::string(c.name) + " from " + source);
      if (!HaveTools({c.encode.front(), c.reference.front()})) {
        ADD_FAILURE() << "missing " << c.encode.front().toStdString() << " or "
                      << c.reference.front().toStdString() << " (scripts/setup.sh installs them)";
        continue;
      }
      const QString out = QPath("out.bin"), ref = QPath("ref.png");
      QFile::remove(out);
      QFile::remove(ref);
      QStringList encode = c.encode, reference = c.reference;
      encode.replaceInStrings("SRC", QPath(source)).replaceInStrings("OUT", out);
      reference.replaceInStrings("OUT", out).replaceInStrings("REF", ref);
      if (!RunTool(encode) || !RunTool(reference)) continue;

      Image ours, theirs;
      std::string error;
      ASSERT_TRUE(LoadImage(out.toStdString(), ours, {}, &error)) << error;
      ASSERT_TRUE(LoadImage(ref.toStdString(), theirs, {}, &error)) << error;
      EXPECT_EQ(ours.params.fileType, c.type);
      EXPECT_EQ(DetectFileFormat(out.toStdString()), c.type);
      EXPECT_EQ(ours.hasAlpha(), theirs.hasAlpha());
      EXPECT_EQ(ours.width(), 256);
      const int diff = LargestDifference(ours, theirs);
      EXPECT_GE(diff, 0) << "size " << ours.width() << "x" << ours.height() << " against "
                         << theirs.width() << "x" << theirs.height();
      EXPECT_LE(diff, c.tolerance);
      const auto extent = ProbeImageFile(out.toStdString());
      ASSERT_TRUE(extent.has_value());
      EXPECT_EQ(extent->width, ours.width());
      EXPECT_EQ(extent->height, ours.height());
    }
  }
}

// A camera raw file is demosaiced as the raw library's own converter does it with the camera's
// white balance, turned upright by its orientation, and carries its Exif with Orientation 1.
TEST_F(PhoneCameraInput, CameraRawDecodesToThePixelsOfTheRawLibrarysConverter) {
  const std::string dng = test::WriteTemp(dir_, "shot.dng", test::MakeDng());
  Image img;
  std::string error;
  ASSERT_TRUE(LoadImage(dng, img, {}, &error)) << error;
  EXPECT_EQ(img.params.fileType, FileType::RAW);
  EXPECT_EQ(img.width(), 48);
  EXPECT_EQ(img.height(), 64);
  EXPECT_EQ(img.params.meta.orientation, 6);
  EXPECT_EQ(ExifOrientationOf(img.params.meta.exif), 1);
  const auto extent = ProbeImageFile(dng);
  ASSERT_TRUE(extent.has_value());
  EXPECT_EQ(extent->width, 48);
  EXPECT_EQ(extent->height, 64);

  // Not turned when asked: the stored picture, its orientation for the caller.
  Image stored;
  LoadOptions keep;
  keep.autoOrient = false;
  ASSERT_TRUE(LoadImage(dng, stored, keep));
  EXPECT_EQ(stored.width(), 64);
  EXPECT_EQ(stored.params.meta.orientation, 6);

  if (!HaveTools({"dcraw_emu"})) GTEST_FAIL() << "missing dcraw_emu (scripts/setup.sh installs it)";
  ASSERT_TRUE(RunTool({"dcraw_emu", "-w", QString::fromStdString(dng)}));
  const Image reference = LoadPpm(QString::fromStdString(dng) + ".ppm");
  ASSERT_FALSE(reference.isEmpty());
  EXPECT_EQ(LargestDifference(img, reference), 0);
}

// The Exif of each container gives the date and maker to whoever reads it, turns a WebP upright
// (the others are stored upright by their own geometry) and is kept on JPEG output with
// Orientation 1.
TEST_F(PhoneCameraInput, ExifOfEveryContainerIsReadAndKeptOnJpegOutput) {
  struct Case {
    const char* name;
    QStringList encode;  // from the camera JPEG (SRC) to OUT
    int width, height;   // as loaded
  } cases[] = {
      {"photo.webp", {"cwebp", "-quiet", "-metadata", "exif", "SRC", "-o", "OUT"}, 171, 256},
      {"photo.jxl", {"cjxl", "SRC", "OUT"}, 171, 256},
      {"photo.heic", {"heif-enc", "-q", "80", "SRC", "-o", "OUT"}, 256, 171},
      {"photo.avif", {"avifenc", "-s", "10", "SRC", "OUT"}, 171, 256},
      {"shot.dng", {}, 48, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = QPath(c.name);
    if (c.encode.isEmpty()) {
      test::WriteTemp(dir_, c.name, test::MakeDng());
    } else {
      if (!HaveTools({c.encode.front()})) {
        ADD_FAILURE() << "missing " << c.encode.front().toStdString();
        continue;
      }
      QStringList encode = c.encode;
      encode.replaceInStrings("SRC", QPath("camera.jpg")).replaceInStrings("OUT", out);
      if (!RunTool(encode)) continue;
    }
    Image img;
    std::string error;
    ASSERT_TRUE(LoadImage(out.toStdString(), img, {}, &error)) << error;
    EXPECT_EQ(img.width(), c.width);
    EXPECT_EQ(img.height(), c.height);
    ExifTags tags;
    ASSERT_TRUE(ReadExifTags(img.params.meta.exif, tags));
    EXPECT_EQ(tags.dateTimeOriginal(), kDateTaken);
    EXPECT_EQ(tags.make(), "Testcam");
    EXPECT_EQ(ExifOrientationOf(img.params.meta.exif), 1);

    // Read from the file by path, as sorting and the text variables do.
    std::map<std::string, std::string> texts;
    ASSERT_TRUE(ReadExifTexts(out.toStdString(), {"Exif.Photo.DateTimeOriginal"}, texts));
    EXPECT_EQ(texts["Exif.Photo.DateTimeOriginal"], kDateTaken);

    std::vector<std::uint8_t> jpeg, exif, iptc;
    ASSERT_TRUE(SaveJpegKeepingExif(img, out.toStdString(), jpeg, error)) << error;
    ASSERT_TRUE(ExtractJpegMetadata(jpeg.data(), jpeg.size(), exif, iptc));
    ASSERT_TRUE(ReadExifTags(exif, tags));
    EXPECT_EQ(tags.dateTimeOriginal(), kDateTaken);
    EXPECT_NE(tags.orientation(), 6);
    // A raw file's own strip layout is not carried into the JPEG.
    EXPECT_FALSE(tags.has("Exif.Image.StripOffsets"));
    Image back;
    ASSERT_TRUE(LoadImageFromMemory(jpeg.data(), jpeg.size(), back));
    EXPECT_EQ(back.width(), c.width);
  }
}

// Damaged and lying files fail with a message and no image, whatever part is cut or changed.
TEST_F(PhoneCameraInput, HostileFilesAreRefusedCleanly) {
  using Reader = bool (*)(const std::uint8_t*, std::size_t, Image&, std::string&);
  struct Case {
    const char* name;
    QStringList encode;
    Reader read;
  } cases[] = {
      {"small.webp",
       {"cwebp", "-quiet", "-q", "50", "-resize", "32", "24", "SRC", "-o", "OUT"},
       [](const std::uint8_t* d, std::size_t n, Image& i, std::string& e) {
         return codecs::ReadWebp(d, n, i, e);
       }},
      {"small.heic",
       {"heif-enc", "-q", "30", "SRC", "-o", "OUT"},
       [](const std::uint8_t* d, std::size_t n, Image& i, std::string& e) {
         return codecs::ReadHeif(d, n, i, {}, e);
       }},
      {"small.jxl",
       {"cjxl", "-d", "4", "SRC", "OUT"},
       [](const std::uint8_t* d, std::size_t n, Image& i, std::string& e) {
         return codecs::ReadJxl(d, n, i, {}, e);
       }},
      {"small.dng",
       {},
       [](const std::uint8_t* d, std::size_t n, Image& i, std::string& e) {
         return codecs::ReadRaw(d, n, i, {}, e);
       }},
  };
  // A small source keeps the hundreds of decodes quick.
  Image small = test::MakeGradient(32, 24);
  ASSERT_TRUE(SaveImage(small, OutputFormat::PNG, Path("small.png")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file;
    if (c.encode.isEmpty()) {
      test::DngOptions o;
      o.width = 32;
      o.height = 24;
      file = test::MakeDng(o);
    } else {
      if (!HaveTools({c.encode.front()})) {
        ADD_FAILURE() << "missing " << c.encode.front().toStdString();
        continue;
      }
      QStringList encode = c.encode;
      encode.replaceInStrings("SRC", QPath("small.png")).replaceInStrings("OUT", QPath(c.name));
      if (!RunTool(encode)) continue;
      file = FileBytes(QPath(c.name));
    }
    Image img;
    std::string error;
    ASSERT_TRUE(c.read(file.data(), file.size(), img, error)) << error;
    // The raw reader takes a mosaic cut short at its end as damaged, not as a lie.
    test::ExpectRobust(file, c.read, std::strstr(c.name, ".dng") ? file.size() : 0);
  }

  // Sizes beyond the limits are refused before anything is decoded.
  test::DngOptions huge;
  huge.statedWidth = 1u << 20;
  const std::vector<std::uint8_t> dng = test::MakeDng(huge);
  Image img;
  std::string error;
  EXPECT_FALSE(codecs::ReadRaw(dng.data(), dng.size(), img, {}, error));
  EXPECT_TRUE(img.isEmpty());
  EXPECT_FALSE(error.empty());

  // An extended WebP whose canvas claims 16777216 x 16777216 pixels.
  std::vector<std::uint8_t> webp = {'R', 'I', 'F', 'F', 22,   0,    0,    0,    'W',  'E',
                                    'B', 'P', 'V', 'P', '8',  'X',  10,   0,    0,    0,
                                    0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  error.clear();
  EXPECT_FALSE(LoadImageFromMemory(webp.data(), webp.size(), img, {}, &error));
  EXPECT_FALSE(error.empty());
}

// Thumbnails come from the stored preview when it covers the box: a raw file's preview is of
// another colour than its picture here, so its use shows; a HEIF thumbnail item is used alike.
TEST_F(PhoneCameraInput, ThumbnailsUseTheStoredPreviews) {
  test::DngOptions o;
  o.width = 240;
  o.height = 160;
  o.previewWidth = 120;
  o.previewHeight = 80;
  const std::string dng = test::WriteTemp(dir_, "preview.dng", test::MakeDng(o));
  Image thumb;
  ThumbnailInfo info;
  std::string error;
  ASSERT_TRUE(LoadThumbnail(dng, 60, 60, thumb, &info, &error)) << error;
  EXPECT_EQ(info.fileType, FileType::RAW);
  EXPECT_EQ(info.fullWidth, 160);  // upright
  EXPECT_EQ(info.fullHeight, 240);
  EXPECT_EQ(thumb.width(), 40);
  EXPECT_EQ(thumb.height(), 60);
  EXPECT_LE(test::MaxDiff(thumb.pixel(20, 30), Rgb{20, 40, 200}), 2);

  // A box larger than the preview: the picture itself.
  ASSERT_TRUE(LoadThumbnail(dng, 150, 150, thumb, &info, &error)) << error;
  EXPECT_EQ(thumb.height(), 150);
  EXPECT_GT(test::MaxDiff(thumb.pixel(50, 75), Rgb{20, 40, 200}), 40);

  if (!HaveTools({"heif-enc"})) GTEST_FAIL() << "missing heif-enc";
  ASSERT_TRUE(
      RunTool({"heif-enc", "-q", "60", "-t", "64", QPath("photo.png"), "-o", QPath("t.heic")}));
  const std::vector<std::uint8_t> heic = FileBytes(QPath("t.heic"));
  Image preview;
  ASSERT_TRUE(codecs::ReadHeifPreview(heic.data(), heic.size(), 48, 32, preview, error)) << error;
  EXPECT_EQ(preview.width(), 64);
  EXPECT_EQ(preview.params.fileWidth, 256);
  EXPECT_FALSE(codecs::ReadHeifPreview(heic.data(), heic.size(), 100, 60, preview, error));
  ASSERT_TRUE(LoadThumbnail(QPath("t.heic").toStdString(), 50, 50, thumb, &info, &error));
  EXPECT_EQ(thumb.width(), 50);
  EXPECT_EQ(info.fullWidth, 256);
}

}  // namespace
}  // namespace bv
