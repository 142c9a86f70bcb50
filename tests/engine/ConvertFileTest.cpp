/*
 * Exercises ConvertFile from end to end on real files in a temporary directory. Sources are
 * written with SaveImage, converted by output-format number (0 JPEG, 1 BMP, 3 PNG, 5 TIFF as used
 * here), and read back with LoadImage or as raw bytes. The tests cover unreadable input, alpha
 * handling per format, Exif orientation, JPEG quality carry-over, in-place writes and their
 * failure, the output file's date, and the overload that writes to a byte vector instead of a
 * file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "engine/BatchRun.h"
#include "engine/ConvertFile.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"

using namespace bv;

namespace {

// A minimal little-endian Exif block holding only an Orientation tag.
std::vector<std::uint8_t> ExifWithOrientation(int o) {
  // Builds a TIFF-style block: the "II" byte order, the magic 42, and the IFD offset 8. It is
  // followed by one 12-byte entry (tag 0x0112, type 3, count 1) and a zero next-IFD offset. Only
  // the low byte of the value is set, so orientations above 255 do not fit.
  return {'I',
          'I',
          42,
          0,
          8,
          0,
          0,
          0,  // header, IFD0 at offset 8
          1,
          0,  // one entry
          0x12,
          0x01,
          3,
          0,
          1,
          0,
          0,
          0,  // Orientation, SHORT, count 1
          std::uint8_t(o),
          0,
          0,
          0,  // value
          0,
          0,
          0,
          0};  // no next IFD
}

// Fails the calling test with SaveImage's error text if the write fails.
void Save(const Image& img, OutputFormat f, const QString& path) {
  std::string err;
  ASSERT_TRUE(SaveImage(img, f, path.toStdString(), &err)) << err;
}

Image Load(const QString& path) {
  Image img;
  LoadImage(path.toStdString(), img);
  return img;
}

// Gives an empty array when the file cannot be opened, so comparing it with earlier contents also
// catches a removed file.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Leaves every other setting at its default, so tests that use it see the default behaviour, such
// as keeping the original date.
ConvertSettings To(int format) {
  ConvertSettings s;
  s.page.OutputFormat = format;
  return s;
}

class ConvertFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  Image work;
  QString P(const char* name) const { return tmp.filePath(QString::fromUtf8(name)); }
};

TEST_F(ConvertFileTest, EveryOutputFormatIsWrittenAndReadsBack) {
  Save(test::MakeGradient(40, 30), OutputFormat::PNG, P("in.png"));
  // Format numbers 0 to 5 are all tried; each must write a file that reads back at the source's 40
  // by 30.
  for (int f = 0; f <= 5; ++f) {
    const QString out = P("out") + QString::number(f);
    const ConvertResult r = ConvertFile(work, P("in.png"), out, To(f));
    ASSERT_EQ(r.status, ConvertStatus::Written) << f << " " << r.error.toStdString();
    EXPECT_EQ(r.loadedWidth, 40);
    const Image back = Load(out);
    EXPECT_EQ(back.width(), 40) << f;
    EXPECT_EQ(back.height(), 30) << f;
  }
}

TEST_F(ConvertFileTest, UnrecognisedInputWritesNothing) {
  // The bytes are text, not an image; the .jpg name must not make the converter try it as a JPEG.
  QFile f(P("junk.jpg"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not an image");
  f.close();
  const ConvertResult r = ConvertFile(work, P("junk.jpg"), P("junk.png"), To(3));
  EXPECT_EQ(r.status, ConvertStatus::UnknownFormat);
  EXPECT_FALSE(QFileInfo::exists(P("junk.png")));
  // A missing input gets the same status as an unreadable one.
  EXPECT_EQ(ConvertFile(work, P("missing.jpg"), P("m.png"), To(3)).status,
            ConvertStatus::UnknownFormat);
}

TEST_F(ConvertFileTest, AlphaIsBlendedOntoWhiteForTiffAndKeptForPng) {
  Image img;
  ASSERT_TRUE(img.allocate(4, 4, true));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      img.setPixel(x, y, Rgb{0, 0, 0});
      img.alphaRow(y)[x] = 0;  // fully transparent black
    }
  Save(img, OutputFormat::PNG, P("clear.png"));
  // TIFF output has no alpha here, so transparent black must come out as white, not black.
  ASSERT_EQ(ConvertFile(work, P("clear.png"), P("clear.tif"), To(5)).status,
            ConvertStatus::Written);
  const Image tif = Load(P("clear.tif"));
  EXPECT_FALSE(tif.hasAlpha());
  EXPECT_EQ(tif.pixel(2, 2), (Rgb{255, 255, 255}));
  ASSERT_EQ(ConvertFile(work, P("clear.png"), P("again.png"), To(3)).status,
            ConvertStatus::Written);
  const Image png = Load(P("again.png"));
  // A PNG output keeps the alpha plane, so the same pixel stays transparent.
  ASSERT_TRUE(png.hasAlpha());
  EXPECT_EQ(png.alphaAt(1, 1), 0);
}

// A JPEG whose Exif says "turn a quarter clockwise": outputs are upright, and a JPEG output
// never carries the stale orientation (which would make viewers turn it a second time).
TEST_F(ConvertFileTest, JpegOrientationAndExif) {
  Image img = test::MakeGradient(64, 32);
  img.params.meta.exif = ExifWithOrientation(6);
  Save(img, OutputFormat::JPEG, P("turned.jpg"));
  // The stored picture is 64 wide; orientation 6 makes the reader return it 32 wide.
  ASSERT_EQ(Load(P("turned.jpg")).width(), 32);  // the reader turns it upright

  ASSERT_EQ(ConvertFile(work, P("turned.jpg"), P("turned.png"), To(3)).status,
            ConvertStatus::Written);
  EXPECT_EQ(Load(P("turned.png")).width(), 32);

  // Keeping Exif is the default, as the drop case below must switch it off.
  ConvertSettings keep = To(0);
  ASSERT_EQ(ConvertFile(work, P("turned.jpg"), P("keep.jpg"), keep).status, ConvertStatus::Written);
  ExifTags tags;
  ASSERT_TRUE(ReadExifTags(P("keep.jpg").toStdString(), tags));
  // The pixels are already turned upright, so the kept Exif must say 1 or viewers would turn the
  // picture again.
  EXPECT_EQ(tags.orientation(), 1);
  const Image kept = Load(P("keep.jpg"));
  EXPECT_EQ(kept.width(), 32);
  EXPECT_EQ(kept.height(), 64);

  ConvertSettings drop = To(0);
  drop.page.IOPara.JPEGKeepEXIF = false;
  ASSERT_EQ(ConvertFile(work, P("turned.jpg"), P("drop.jpg"), drop).status, ConvertStatus::Written);
  ExifTags none;
  EXPECT_FALSE(ReadExifTags(P("drop.jpg").toStdString(), none));
  EXPECT_EQ(Load(P("drop.jpg")).width(), 32);
}

TEST_F(ConvertFileTest, QualityFromTheSourceJpeg) {
  Image img = test::MakeGradient(64, 64);
  // The quality of 40 is stored in the image's JPEG parameters and used when it is saved.
  img.params.jpeg.quality = 40;
  Save(img, OutputFormat::JPEG, P("q40.jpg"));
  Save(img, OutputFormat::PNG, P("q.png"));
  ConvertSettings s = To(0);
  s.page.IOPara.JPEGQuality = 95;
  // With the original quality requested, a JPEG source keeps its own quality and only a source
  // without one falls back to the 95 set here.
  s.page.IOPara.JPEGUseOriginalQuality = true;
  ASSERT_EQ(ConvertFile(work, P("q40.jpg"), P("from-jpeg.jpg"), s).status, ConvertStatus::Written);
  ASSERT_EQ(ConvertFile(work, P("q.png"), P("from-png.jpg"), s).status, ConvertStatus::Written);
  const QByteArray a = ReadAll(P("from-jpeg.jpg")), b = ReadAll(P("from-png.jpg"));
  const int qa = EstimateJpegQuality(reinterpret_cast<const std::uint8_t*>(a.constData()),
                                     std::size_t(a.size()));
  const int qb = EstimateJpegQuality(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                     std::size_t(b.size()));
  EXPECT_NEAR(qa, 40, 1);
  EXPECT_NEAR(qb, 95, 1);  // a PNG source has no quality to take
}

TEST_F(ConvertFileTest, InPlaceJpegConversion) {
  Save(test::MakeGradient(50, 20), OutputFormat::JPEG, P("a.jpg"));
  // Input and output are the same path; the read-back must still be a valid JPEG of the source
  // size.
  ASSERT_EQ(ConvertFile(work, P("a.jpg"), P("a.jpg"), To(0)).status, ConvertStatus::Written);
  const Image back = Load(P("a.jpg"));
  EXPECT_EQ(back.params.fileType, FileType::JPEG);
  EXPECT_EQ(back.width(), 50);
  // Hidden files are counted too, so any temporary file left next to the output fails the test.
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size() == 1)
      << "no temporary file is left behind";
}

// A write that fails (a JPEG cannot be 70000 pixels wide) leaves the file at the output path
// as it was, also when that file is the input itself.
TEST_F(ConvertFileTest, FailedInPlaceWriteKeepsTheOriginal) {
  // The contents are PNG although the name ends in .jpg, so the input is still read; only the
  // 70000-wide JPEG write, past JPEG's 65535 limit, fails.
  Save(test::MakeGradient(70000, 1), OutputFormat::PNG, P("wide.jpg"));
  const QByteArray before = ReadAll(P("wide.jpg"));
  const ConvertResult r = ConvertFile(work, P("wide.jpg"), P("wide.jpg"), To(0));
  EXPECT_EQ(r.status, ConvertStatus::Failed);
  EXPECT_FALSE(r.error.isEmpty());
  // The original bytes must survive, and no temporary file may remain.
  EXPECT_EQ(ReadAll(P("wide.jpg")), before);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ConvertFileTest, KeepOriginalDate) {
  Save(test::MakeGradient(8, 8), OutputFormat::PNG, P("d.png"));
  ASSERT_TRUE(SetModificationTime(P("d.png"), QDateTime::fromSecsSinceEpoch(1000000001, Qt::UTC)));
  ConvertSettings s = To(1);
  ASSERT_EQ(ConvertFile(work, P("d.png"), P("kept.bmp"), s).status, ConvertStatus::Written);
  EXPECT_EQ(QFileInfo(P("kept.bmp")).lastModified().toSecsSinceEpoch(), 1000000000);
  // With the date not kept, the output gets the current time, which is far later than the
  // source's.
  s.page.KeepOriginalDate = false;
  ASSERT_EQ(ConvertFile(work, P("d.png"), P("now.bmp"), s).status, ConvertStatus::Written);
  EXPECT_GT(QFileInfo(P("now.bmp")).lastModified().toSecsSinceEpoch(), 1000000001);
}

TEST_F(ConvertFileTest, StreamModeWritesNoFile) {
  Save(test::MakeGradient(20, 10), OutputFormat::PNG, P("s.png"));
  ASSERT_TRUE(SetModificationTime(P("s.png"), QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC)));
  std::vector<std::uint8_t> stream;
  // This overload fills a byte vector and creates no file; the directory must still hold only the
  // source.
  const ConvertResult r = ConvertFile(work, P("s.png"), To(0), stream);
  ASSERT_EQ(r.status, ConvertStatus::Written);
  EXPECT_EQ(r.loadedWidth, 20);
  EXPECT_EQ(DetectFormat(stream.data(), stream.size()), FileType::JPEG);
  // The working image is left empty after the stream conversion.
  EXPECT_TRUE(work.isEmpty());
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
  std::vector<std::uint8_t> none;
  // The vector starts non-empty so the test can see that a failed conversion clears it.
  none.push_back(1);
  EXPECT_EQ(ConvertFile(work, P("missing.png"), To(0), none).status, ConvertStatus::UnknownFormat);
  EXPECT_TRUE(none.empty());
}

}  // namespace
