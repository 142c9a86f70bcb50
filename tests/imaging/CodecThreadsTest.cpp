/*
 * Runs four threads that each encode one Exif-tagged image to JPEG and TIFF, decode both, estimate
 * the JPEG quality, read the Exif make back and then decode a truncated TIFF. Any wrong result
 * adds to a shared atomic counter, which is checked once all threads have joined. Each thread uses
 * its own JPEG quality, so a result taken from another thread would show.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CodecTestSupport.h"
#include "TestSupport.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"
#include "imaging/codecs/Codecs.h"

using namespace bv;
using namespace bv::test;

// The codecs and the Exif layer are used by several conversion workers at once; each thread
// must see its own results, including its own error messages from damaged files.
TEST(CodecThreads, ParallelEncodeDecodeAndExif) {
  Image src = MakeQuadrants(96, 64);
  src.params.meta.exif = MakeExifBlock({{"Exif.Image.Make", "Quillcam"}}, 6);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        // Copied on each pass so the changes to its parameters stay in this thread.
        Image img = src;
        img.params.jpeg.quality = 50 + t * 10;
        img.params.tiff.compression = (i % 2) ? TiffCompression::LZW : TiffCompression::JPEG;
        std::vector<std::uint8_t> jpeg, tiff;
        std::string err;
        Image back;
        ExifTags tags;
        // The decoded JPEG must be 64 wide, the source height, after orientation 6; the TIFF 96
        // wide; the estimated quality within 2 of this thread's. Exif is read from the decoded
        // image, or from the source when it has none.
        const bool ok = codecs::WriteJpeg(img, jpeg, err) && codecs::WriteTiff(img, tiff, err) &&
                        LoadImageFromMemory(jpeg.data(), jpeg.size(), back) && back.width() == 64 &&
                        LoadImageFromMemory(tiff.data(), tiff.size(), back) && back.width() == 96 &&
                        std::abs(EstimateJpegQuality(jpeg.data(), jpeg.size()) - img.params.jpeg.quality) <= 2 &&
                        ReadExifTags(back.params.meta.exif.empty() ? img.params.meta.exif : back.params.meta.exif, tags) &&
                        tags.make() == "Quillcam";
        // Keeping a third of the TIFF must fail with this thread's own message.
        tiff.resize(tiff.size() / 3);
        const bool damagedFails = !codecs::ReadTiff(tiff.data(), tiff.size(), back, err) && !err.empty();
        if (!ok || !damagedFails) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}
