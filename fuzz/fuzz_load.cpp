// Feeds arbitrary bytes to the loader: format detection, every reader, orientation and the
// alpha rules; a JPEG also goes row by row into the JPEG writer, as a conversion without option
// steps streams it. Any crash, hang, leak or out-of-bounds access is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImageIO.h"

namespace {

// Encodes the decoder's rows as they come.
class EncodingSink : public bv::RowSink {
 public:
  explicit EncodingSink(const bv::Image& img) : img_(img) {}
  bool Start(int width, int height) override {
    rowBytes_ = std::size_t(width) * 3;
    rows_.resize(rowBytes_ * kBatch);
    ok_ = writer_.Begin(width, height, img_.params, img_.params.meta, error_);
    return ok_;
  }
  void NextRows(int count, std::uint8_t** rows) override {
    for (int i = 0; i < count && i < kBatch; ++i) rows[i] = rows_.data() + std::size_t(i) * rowBytes_;
  }
  void RowsFilled(int count) override {
    const std::uint8_t* rows[kBatch];
    for (int i = 0; i < count && i < kBatch; ++i) rows[i] = rows_.data() + std::size_t(i) * rowBytes_;
    if (ok_) ok_ = writer_.WriteRows(rows, count < kBatch ? count : kBatch, error_);
  }
  void Finish() {
    std::vector<std::uint8_t> out;
    if (ok_) writer_.Finish(out, error_);
  }

 private:
  static constexpr int kBatch = 16;
  const bv::Image& img_;
  bv::JpegRowWriter writer_;
  std::vector<std::uint8_t> rows_;
  std::size_t rowBytes_ = 0;
  bool ok_ = false;
  std::string error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bv::Image img;
  std::string error;
  bv::LoadOptions opt;
  if (size > 0) {
    // The first byte picks reduced-size JPEG loading, so that path is covered too.
    opt.minWidth = data[0] & 0x0F;
    opt.minHeight = data[0] >> 4;
  }
  bv::LoadImageFromMemory(data, size, img, opt, &error);
  if (bv::DetectFormat(data, size) == bv::FileType::JPEG) {
    bv::Image streamed;
    EncodingSink sink(streamed);
    bool streams = false;
    if (bv::LoadJpegRows(data, size, streamed, bv::LoadOptions{}, sink, streams, &error))
      sink.Finish();
  }
  return 0;
}
