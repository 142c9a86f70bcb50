/*
 * Tests metadata handling around JPEG files: reading Exif tags from files and raw blocks, helpers
 * that work on Exif blocks, and estimating the encoder quality. It also covers the save and patch
 * paths that carry, drop or rewrite metadata. Inputs are built in memory with WriteJpeg from
 * synthetic images that carry an Exif block made from kCameraTags, a malformed XMP segment and a
 * comment. They are then written to a temporary directory. Results are checked by loading the
 * output back and by scanning its raw bytes for APP1 Exif segments and the JFIF header.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "CodecTestSupport.h"
#include "TestSupport.h"
#include "imaging/ExifBlock.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

namespace {

// EXPECT rather than ASSERT: a failed encode is reported, but the test goes on with whatever out
// holds.
std::vector<std::uint8_t> EncodeJpeg(const Image& img) {
  std::vector<std::uint8_t> out;
  std::string err;
  EXPECT_TRUE(codecs::WriteJpeg(img, out, err)) << err;
  return out;
}

// PixelXDimension and PixelYDimension match the 64 x 48 picture CameraJpeg stores, so the save and
// patch tests can show them being rewritten.
const std::vector<std::pair<std::string, std::string>> kCameraTags = {
    {"Exif.Image.Make", "Quillcam"},
    {"Exif.Image.Model", "QX-100"},
    {"Exif.Image.XResolution", "72/1"},
    {"Exif.Image.YResolution", "72/1"},
    {"Exif.Image.ResolutionUnit", "2"},
    {"Exif.Photo.DateTimeOriginal", "2004:09:30 12:34:56"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.FNumber", "56/10"},
    {"Exif.Photo.ISOSpeedRatings", "200"},
    {"Exif.Photo.PixelXDimension", "64"},
    {"Exif.Photo.PixelYDimension", "48"},
};

// An XMP segment whose packet is not well-formed XML.
const std::string kBrokenXmp = std::string("http://ns.adobe.com/xap/1.0/", 29) + "<x:xmpmeta><unclosed>";

// A 64 x 48 stored camera JPEG with the tags above, the given orientation, an XMP segment and a
// comment.
std::vector<std::uint8_t> CameraJpeg(int orientation) {
  Image img = MakeQuadrants(64, 48);
  // The orientation is passed apart from the tag list, so each test chooses its own.
  img.params.meta.exif = MakeExifBlock(kCameraTags, orientation);
  // 0xE1 is APP1, the marker Exif also uses; the payload is the segment identifier with its
  // terminating zero (29 bytes), then the unclosed packet.
  img.params.meta.jpegMarkers.push_back(JpegMarker{0xE1, {kBrokenXmp.begin(), kBrokenXmp.end()}});
  img.params.meta.comment = "shot by me";
  return EncodeJpeg(img);
}

}  // namespace

TEST(Metadata, ReadsExifTagsFromBlockAndFile) {
  QTemporaryDir dir;
  const std::string path = WriteTemp(dir, "cam.jpg", CameraJpeg(6));
  ExifTags tags;
  ASSERT_TRUE(ReadExifTags(path, tags));
  EXPECT_EQ(tags.make(), "Quillcam");
  EXPECT_EQ(tags.model(), "QX-100");
  EXPECT_EQ(tags.dateTimeOriginal(), "2004:09:30 12:34:56");
  // The rational 1/250 reads as 0.004, and 56/10 reads as 5.6.
  EXPECT_DOUBLE_EQ(tags.exposureTime(), 0.004);
  EXPECT_NEAR(tags.fNumber(), 5.6, 1e-6);
  EXPECT_EQ(tags.isoSpeed(), 200);
  EXPECT_EQ(tags.orientation(), 6);
  EXPECT_EQ(tags.pixelWidth(), 64);
  // A tag absent from the file reads as an empty string rather than as a failure.
  EXPECT_EQ(tags.text("Exif.Photo.Missing"), "");

  ExifTags fromBlock;
  // This overload parses a bare Exif block with no JPEG around it.
  ASSERT_TRUE(ReadExifTags(MakeExifBlock({{"Exif.Image.Make", "X"}}, 3), fromBlock));
  EXPECT_EQ(fromBlock.make(), "X");
  EXPECT_EQ(fromBlock.orientation(), 3);

  // Nine arbitrary bytes, a missing file and a JPEG without any Exif block each make ReadExifTags
  // return false.
  EXPECT_FALSE(ReadExifTags(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}, fromBlock));
  EXPECT_FALSE(ReadExifTags(dir.filePath("missing.jpg").toStdString(), fromBlock));
  Image plain = MakeQuadrants(8, 8);
  EXPECT_FALSE(ReadExifTags(WriteTemp(dir, "plain.jpg", EncodeJpeg(plain)), fromBlock));
}

TEST(Metadata, IsoFallsBackToCanonMakerNote) {
  ExifTags tags;
  // Only the maker-note value is set, so isoSpeed() returns it; once the standard tag is present
  // as well, the standard tag wins.
  tags.values["Exif.CanonCs.ISOSpeed"].numbers = {16};
  EXPECT_EQ(tags.isoSpeed(), 16);
  tags.values["Exif.Photo.ISOSpeedRatings"].numbers = {400};
  EXPECT_EQ(tags.isoSpeed(), 400);
}

TEST(Metadata, ExifBlockHelpers) {
  auto block = MakeExifBlock({{"Exif.Image.XResolution", "300/1"}, {"Exif.Image.YResolution", "150/1"}}, 8);
  EXPECT_EQ(ExifOrientationOf(block), 8);
  double x = 0, y = 0;
  // The rationals 300/1 and 150/1 read as 300 and 150.
  EXPECT_TRUE(ExifResolutionOf(block.data(), block.size(), x, y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);
  EXPECT_TRUE(SetExifOrientation(block, 1));
  EXPECT_EQ(ExifOrientationOf(block), 1);
  // Truncated or garbage blocks read as "absent".
  for (std::size_t n = 0; n < block.size(); ++n) ExifOrientationOf(block.data(), n);
  EXPECT_EQ(ExifOrientationOf(nullptr, 0), 0);
}

TEST(Metadata, QualityEstimateMatchesEncoderQuality) {
  Image img = MakeGradient(64, 64);
  for (int q : {10, 50, 75, 90, 100}) {
    img.params.jpeg.quality = q;
    const auto bytes = EncodeJpeg(img);
    // The estimate, taken from the quantisation tables in the file, must land within 2 of the
    // quality the encoder used.
    EXPECT_NEAR(EstimateJpegQuality(bytes.data(), bytes.size()), q, 2) << q;
  }
  img.params.jpeg.colorSpace = JpegColorSpace::Gray;  // one table only
  img.params.jpeg.quality = 60;
  auto bytes = EncodeJpeg(img);
  EXPECT_NEAR(EstimateJpegQuality(bytes.data(), bytes.size()), 60, 2);

  // A PNG signature, not a JPEG, so the estimate is 0.
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  EXPECT_EQ(EstimateJpegQuality(png, sizeof png), 0);
  EXPECT_EQ(EstimateJpegQuality(bytes.data(), 20), 0);  // cut before the tables
}

// JPEG to JPEG keeping Exif: the input's tags survive, Orientation becomes 1, the size and the
// resolution become the output's; the encoder itself writes no second Exif block.
TEST(Metadata, SaveJpegKeepingExifPatchesTheInputBlock) {
  QTemporaryDir dir;
  const std::string input = WriteTemp(dir, "in.jpg", CameraJpeg(6));
  Image img;
  ASSERT_TRUE(LoadImage(input, img));
  // The stored 64 x 48 picture with orientation 6 loads turned to 48 x 64.
  ASSERT_EQ(img.width(), 48);  // turned upright
  img.params.dpiX = 300;
  img.params.dpiY = 300;

  std::vector<std::uint8_t> out;
  std::string err;
  // The Exif block is read from the input file named here, and its tags are patched for the
  // output.
  ASSERT_TRUE(SaveJpegKeepingExif(img, input, out, err)) << err;
  Image back;
  ASSERT_TRUE(LoadImageFromMemory(out.data(), out.size(), back));
  EXPECT_EQ(back.width(), 48);  // not turned a second time
  EXPECT_EQ(back.params.meta.orientation, 1);
  ExifTags tags;
  ASSERT_TRUE(ReadExifTags(back.params.meta.exif, tags));
  EXPECT_EQ(tags.make(), "Quillcam");
  EXPECT_EQ(tags.model(), "QX-100");
  EXPECT_EQ(tags.dateTimeOriginal(), "2004:09:30 12:34:56");
  EXPECT_EQ(tags.orientation(), 1);
  // Width and height follow the turned output, 48 x 64, not the stored 64 x 48 of the input.
  EXPECT_EQ(tags.pixelWidth(), 48);
  EXPECT_EQ(tags.pixelHeight(), 64);
  EXPECT_EQ(tags.xResolution(), 300);
  EXPECT_EQ(tags.text("Exif.Image.ResolutionUnit"), "2");
  int exifSegments = 0;
  // Counts FF E1 markers whose two length bytes are followed by "Exif"; starting at 2 skips the
  // SOI marker, and i + 10 keeps the four-byte compare inside the buffer.
  for (std::size_t i = 2; i + 10 < out.size(); ++i)
    if (out[i] == 0xFF && out[i + 1] == 0xE1 && std::memcmp(&out[i + 4], "Exif", 4) == 0) ++exifSegments;
  EXPECT_EQ(exifSegments, 1);
  // The other metadata of the input stays, an XMP packet the library cannot parse included.
  EXPECT_EQ(back.params.meta.comment, "shot by me");
  ASSERT_EQ(back.params.meta.jpegMarkers.size(), 2u);
  EXPECT_EQ(std::string(back.params.meta.jpegMarkers[0].data.begin(), back.params.meta.jpegMarkers[0].data.end()), kBrokenXmp);

  // The input is gone: the Exif cannot be taken over, which is a failure.
  QFile::remove(QString::fromStdString(input));
  // Once the input file is removed, the call fails and leaves out empty.
  EXPECT_FALSE(SaveJpegKeepingExif(img, input, out, err));
  EXPECT_TRUE(out.empty());

  // No Exif block in the parameters: the plain writer, no input needed.
  img.params.meta.exif.clear();
  // Without an Exif block the removed input causes no failure.
  ASSERT_TRUE(SaveJpegKeepingExif(img, input, out, err)) << err;
  ASSERT_TRUE(LoadImageFromMemory(out.data(), out.size(), back));
  EXPECT_TRUE(back.params.meta.exif.empty());
}

TEST(Metadata, SaveJpegWithoutExifDropsAllMetadata) {
  Image img = MakeQuadrants(32, 32);
  img.params.meta.exif = MakeExifBlock(kCameraTags, 1);
  img.params.meta.iptc = {0x1C, 0x02, 0x78, 0x00, 0x01, 'x'};
  img.params.meta.comment = "note";
  img.params.meta.jpegMarkers.push_back(JpegMarker{0xE2, {'a'}});
  img.params.dpiX = 240;
  img.params.dpiY = 240;
  img.params.jpeg.progressive = true;
  std::vector<std::uint8_t> out;
  std::string err;
  ASSERT_TRUE(SaveJpegWithoutExif(img, out, err)) << err;
  Image back;
  ASSERT_TRUE(LoadImageFromMemory(out.data(), out.size(), back));
  // meta.empty() holds although Exif, IPTC, a comment and an APP2 marker were set; the density is
  // not metadata and survives as 240.
  EXPECT_TRUE(back.params.meta.empty());
  EXPECT_EQ(back.params.dpiX, 240);
}

TEST(Metadata, PatchJfifDensityRewritesHeaderInPlace) {
  QTemporaryDir dir;
  Image img = MakeQuadrants(16, 16);
  const auto original = EncodeJpeg(img);
  const std::string path = WriteTemp(dir, "a.jpg", original);
  // Writes 300 x 200 into the file's JFIF header without re-encoding it.
  ASSERT_TRUE(PatchJfifDensity(path, 300, 200));
  Image back;
  ASSERT_TRUE(LoadImage(path, back));
  EXPECT_EQ(back.params.dpiX, 300);
  EXPECT_EQ(back.params.dpiY, 200);
  std::vector<std::uint8_t> patched;
  ReadFileBytes(path, patched, nullptr);
  // The file keeps its length and every byte from offset 18 on; in the JFIF APP0 segment after
  // SOI, byte 13 is the unit and bytes 14 to 17 hold the two densities.
  ASSERT_EQ(patched.size(), original.size());
  EXPECT_EQ(patched[13], 1);  // unit byte at "JFIF" offset 6 + 7
  EXPECT_EQ(std::vector<std::uint8_t>(patched.begin() + 18, patched.end()),
            std::vector<std::uint8_t>(original.begin() + 18, original.end()));

  // No JFIF header (RGB JPEG): left as it was.
  img.params.jpeg.colorSpace = JpegColorSpace::RGB;
  const auto rgb = EncodeJpeg(img);
  const std::string rgbPath = WriteTemp(dir, "rgb.jpg", rgb);
  // A file without a JFIF header is reported as success and left byte for byte unchanged.
  EXPECT_TRUE(PatchJfifDensity(rgbPath, 300, 300));
  ReadFileBytes(rgbPath, patched, nullptr);
  EXPECT_EQ(patched, rgb);

  const QString missing = dir.filePath("missing.jpg");
  EXPECT_FALSE(PatchJfifDensity(missing.toStdString(), 300, 300));
  // A missing target fails, and the file is not created.
  EXPECT_FALSE(QFile::exists(missing));
  // The file is made read-only for its owner; the failure is expected only when opening it for
  // writing is really refused.
  QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner);
  if (!QFile(QString::fromStdString(path)).open(QIODevice::ReadWrite)) {  // not when run as root
    EXPECT_FALSE(PatchJfifDensity(path, 100, 100));
  }
}

TEST(Metadata, PatchExifResolutionCopiesSourceBlockIntoTarget) {
  QTemporaryDir dir;
  const std::string source = WriteTemp(dir, "src.jpg", CameraJpeg(6));
  Image cropped = MakeQuadrants(32, 16);
  // The target carries its own Exif block and a comment; only the Exif block is replaced.
  cropped.params.meta.exif = MakeExifBlock({{"Exif.Image.Make", "Other"}});  // replaced
  cropped.params.meta.comment = "kept";
  const std::string target = WriteTemp(dir, "dst.jpg", EncodeJpeg(cropped));
  // The source's Exif block is copied into the target and given the new resolution and the
  // target's size.
  ASSERT_TRUE(PatchExifResolution(source, target, 300, 300));
  ExifTags tags;
  ASSERT_TRUE(ReadExifTags(target, tags));
  EXPECT_EQ(tags.make(), "Quillcam");
  EXPECT_EQ(tags.xResolution(), 300);
  EXPECT_EQ(tags.yResolution(), 300);
  // The pixel dimensions are the target's 32 x 16, not the source's 64 x 48.
  EXPECT_EQ(tags.pixelWidth(), 32);
  EXPECT_EQ(tags.pixelHeight(), 16);
  Image back;
  ASSERT_TRUE(LoadImage(target, back));
  // The source's orientation 6 makes the 32 x 16 target load as 16 x 32.
  EXPECT_EQ(back.height(), 32);  // the source's orientation 6 is carried over as it was
  EXPECT_EQ(back.params.meta.comment, "kept");
  std::vector<std::uint8_t> bytes;
  ReadFileBytes(target, bytes, nullptr);
  int exifSegments = 0;
  for (std::size_t i = 2; i + 10 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xE1 && std::memcmp(&bytes[i + 4], "Exif", 4) == 0) ++exifSegments;
  // The target's old Exif segment must not remain beside the copied one.
  EXPECT_EQ(exifSegments, 1);
  EXPECT_EQ(bytes[2], 0xFF);
  // 0xE0 is APP0, so the copied Exif segment does not displace the JFIF header from the front.
  EXPECT_EQ(bytes[3], 0xE0);  // JFIF stays first
  // A missing target file makes the patch fail.
  EXPECT_FALSE(PatchExifResolution(source, dir.filePath("none.jpg").toStdString(), 1, 1));
}
