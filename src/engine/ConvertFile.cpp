#include "engine/ConvertFile.h"

#include <algorithm>
#include <utility>

#include "engine/GeometrySteps.h"
#include "engine/LosslessCrop.h"
#include "engine/OptionSteps.h"
#include "engine/OutputPaths.h"
#include "engine/PlanDecodeSize.h"
#include "engine/WriterParams.h"
#include "imaging/ExifBlock.h"
#include "imaging/FileSystem.h"
#include "imaging/ImageIO.h"
#include "imaging/JpegSegments.h"
#include "imaging/LosslessJpeg.h"
#include "imaging/Metadata.h"
#include "imaging/NativePath.h"
#include "imaging/Resample.h"
#include "imaging/Resize.h"

namespace bv {

namespace {

// What the load learnt of the file besides its pixels.
struct LoadedFile {
  bool lossless = false;           // take the lossless crop path
  std::vector<std::uint8_t> jpeg;  // the file's bytes, kept for the lossless path
  int orientation = 1;             // the JPEG's Exif orientation
  DecodePlan plan;
  bool resized = false;            // resized as it was decoded (LoadResizedJpeg)
  // Read from a JPEG's headers at load, so the output needs no second read of the input.
  bool metadataRead = false;             // exif and iptc hold the file's
  std::vector<std::uint8_t> exif, iptc;  // the raw Exif block and IPTC record
  int quality = 0;                       // the quality its tables imply (0: not known)
  // Encoded as it was decoded (LoadEncodedJpeg): the output file's bytes, and no pixels; or
  // why the encoder failed.
  bool encoded = false;
  std::vector<std::uint8_t> output;
  std::string encodeError;
};

// Hands the decoder's rows to the resampler.
class ResizingSink : public RowSink {
 public:
  ResizingSink(const ResizePlan& plan, ResampleFilter filter) : plan_(plan), filter_(filter) {}
  bool Start(int width, int height) override {
    return resampler_.Begin(width, height, int(plan_.width), int(plan_.height), filter_, out_);
  }
  void NextRows(int count, std::uint8_t** rows) override { resampler_.NextRows(count, rows); }
  void RowsFilled(int count) override { resampler_.RowsFilled(count); }
  // The resized picture, once every row is in.
  Image& Finish() {
    resampler_.Finish();
    return out_;
  }

 private:
  ResizePlan plan_;
  ResampleFilter filter_;
  StreamResampler resampler_;
  Image out_;
};

// When the resize is the first step that touches the pixels, a JPEG that needs no turn is
// resized as its rows come from the decoder, so that the picture is never held at full size:
// the same pixels as the resize step would make, in a fraction of the memory. False when the
// file is not one of those (`streamed` false), or when it cannot be decoded.
bool LoadResizedJpeg(Image& work, const std::vector<std::uint8_t>& bytes, const LoadOptions& opt,
                     const ConvertSettings& settings, int width, int height, LoadedFile& file,
                     bool& streamed, std::string& error) {
  streamed = false;
  const TOptionsInfo& o = settings.page.AdvancedOptions;
  if (file.orientation != 1 || !kResizeStep.isActive(o) || kCropStep.isActive(o) ||
      kAdjustColorsStep.isActive(o) || kFlipRotateStep.isActive(o))
    return false;
  const ResizeParams params = ResizeParamsFrom(o);
  // A reduced decode resizes from the file's size too, so the plan is the same either way.
  const ResizePlan plan = PlanResize(width, height, params);
  if (!plan.resample || !StreamResampler::Streams(params.filter)) return false;
  ResizingSink sink(plan, params.filter);
  bool streams = false;
  const bool ok = LoadJpegRows(bytes.data(), bytes.size(), work, opt, sink, streams, &error);
  streamed = streams;
  if (!ok) return false;
  work.swapPixels(sink.Finish());
  if (!CutToPlan(work, plan)) {
    error = "cannot cut the resized picture";
    return false;
  }
  file.resized = true;
  return true;
}

// The writer's parameters and metadata for a JPEG output of a JPEG input, as EncodeForOutput
// gives them to the encoder in file mode.
bool JpegOutputParams(IOParams& params, int width, int height, const ConvertSettings& settings,
                      const LoadedFile& file, Metadata& meta, std::string& error) {
  const TIOParas& p = settings.page.IOPara;
  if (p.JPEGUseOriginalQuality && file.quality >= 1 && file.quality <= 100)
    params.jpeg.quality = file.quality;
  if (!p.JPEGKeepEXIF) {
    meta = Metadata{};
    return true;
  }
  return JpegOutputMetadata(params, width, height, file.exif, file.iptc, meta, error);
}

// Hands the decoder's rows to the JPEG encoder a batch at a time.
class EncodingSink : public RowSink {
 public:
  EncodingSink(const Image& work, const ConvertSettings& settings, const LoadedFile& file)
      : work_(work), settings_(settings), file_(file) {}
  bool Start(int width, int height) override {
    // The decoder has read the file's parameters into the image by now.
    IOParams params = work_.params;
    ApplyIOParasToWriter(settings_.page.IOPara, settings_.page.OutputFormat, params);
    Metadata meta;
    if (!JpegOutputParams(params, width, height, settings_, file_, meta, error_) ||
        !writer_.Begin(width, height, params, meta, error_)) {
      failed_ = true;
      return false;
    }
    batch_.resize(std::size_t(width) * 3 * kBatch);
    for (int i = 0; i < kBatch; ++i) rows_[i] = batch_.data() + std::size_t(i) * width * 3;
    return true;
  }
  // The decoder asks for at most its batch of 16 rows at a time.
  void NextRows(int count, std::uint8_t** rows) override {
    std::copy(rows_, rows_ + std::min(count, kBatch), rows);
  }
  void RowsFilled(int count) override {
    if (!failed_ && count > 0)
      failed_ = !writer_.WriteRows(rows_, std::min(count, kBatch), error_);
  }
  bool failed() const { return failed_; }
  // The encoded file, once every row is in.
  bool Finish(std::vector<std::uint8_t>& out, std::string& error) {
    if (failed_ || !writer_.Finish(out, error_)) {
      failed_ = true;
      error = error_.empty() ? "cannot encode JPEG" : error_;
      return false;
    }
    return true;
  }

 private:
  static constexpr int kBatch = 16;  // the decoder's batch
  const Image& work_;
  const ConvertSettings& settings_;
  const LoadedFile& file_;
  JpegRowWriter writer_;
  std::vector<std::uint8_t> batch_;
  std::uint8_t* rows_[kBatch] = {};
  bool failed_ = false;
  std::string error_;
};

// A JPEG converted to JPEG with no option step and no turn is encoded as it is decoded: the
// picture never exists whole, which saves its memory and the passes over it.
bool EncodesWhileLoading(const ConvertSettings& settings, const LoadedFile& file) {
  return OutputFormatFromIndex(settings.page.OutputFormat) == OutputFormat::JPEG &&
         file.metadataRead && !file.lossless && file.orientation == 1 &&
         (!settings.page.UseAdvancedOptions || !AnyStepActive(settings.page.AdvancedOptions));
}

bool LoadEncodedJpeg(Image& work, const std::vector<std::uint8_t>& bytes, const LoadOptions& opt,
                     const ConvertSettings& settings, LoadedFile& file, bool& streamed,
                     std::string& error) {
  EncodingSink sink(work, settings, file);
  bool streams = false;
  const bool ok = LoadJpegRows(bytes.data(), bytes.size(), work, opt, sink, streams, &error);
  streamed = streams;
  // A failing encoder fails the conversion, as it would after a whole decode; a failing
  // decoder fails the load.
  if (!sink.failed() && !ok) return false;
  file.encoded = true;
  if (!sink.Finish(file.output, file.encodeError)) {
    if (file.encodeError.empty()) file.encodeError = "cannot encode JPEG";
    file.output.clear();
  }
  return true;
}

// The upright size and the orientation of a JPEG from its headers and Exif block, without
// decoding it.
bool UprightJpegSize(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& exif,
                     int& width, int& height, int& orientation) {
  if (!JpegFrameSize(bytes.data(), bytes.size(), width, height) || width <= 0 || height <= 0)
    return false;
  const int o = ExifOrientationOf(exif);
  orientation = o >= 1 && o <= 8 ? o : 1;
  if (orientation >= 5) std::swap(width, height);
  return true;
}

// A JPEG is read whole once: its headers give its size, which decides how far the decoder may
// reduce it, and the lossless path works on the same bytes.
bool LoadJpegForConversion(Image& work, const std::string& path, const ConvertSettings& settings,
                           bool fileMode, ConvertResult& result, LoadedFile& file,
                           std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, &error)) return false;
  LoadOptions opt;
  opt.autoOrient = true;
  int width = 0, height = 0;
  file.metadataRead = ExtractJpegMetadata(bytes.data(), bytes.size(), file.exif, file.iptc);
  if (settings.page.IOPara.JPEGUseOriginalQuality)
    file.quality = EstimateJpegQuality(bytes.data(), bytes.size());
  if (UprightJpegSize(bytes, file.exif, width, height, file.orientation)) {
    JpegCropFacts facts;
    std::string unused;
    // A file whose sampling the lossless transform cannot crop is converted the ordinary way.
    file.lossless =
        IsLosslessCropCase(settings.page.OutputFormat, settings.page.UseAdvancedOptions, settings.page.AdvancedOptions) &&
        ReadJpegCropFacts(bytes.data(), bytes.size(), facts, unused);
    if (file.lossless) {
      // The pixels are not used: the smallest decode only proves the file is readable.
      opt.minWidth = opt.minHeight = 1;
    } else if (settings.page.UseAdvancedOptions) {
      file.plan = PlanDecodeSize(settings.page.AdvancedOptions, width, height);
      if (file.plan.reduces()) {
        // Both measured on the upright picture, as the loader measures its minimum.
        opt.minWidth = file.plan.minWidth;
        opt.minHeight = file.plan.minHeight;
      }
    }
  }
  bool streamed = false;
  if (settings.page.UseAdvancedOptions && !file.lossless && width > 0 && height > 0 &&
      LoadResizedJpeg(work, bytes, opt, settings, width, height, file, streamed, error)) {
    // Loaded and resized.
  } else if (streamed) {
    return false;  // the file streams but did not decode
  } else if (fileMode && width > 0 && height > 0 && EncodesWhileLoading(settings, file) &&
             LoadEncodedJpeg(work, bytes, opt, settings, file, streamed, error)) {
    // Loaded and encoded.
  } else if (streamed) {
    return false;
  } else if (!LoadImageFromMemory(bytes.data(), bytes.size(), work, opt, &error)) {
    return false;
  }
  // The size as loaded is the file's, whatever size it was decoded at.
  result.loadedWidth = width > 0 ? width : work.width();
  result.loadedHeight = height > 0 ? height : work.height();
  if (file.lossless) file.jpeg.swap(bytes);
  return true;
}

// Steps 1 to 5 of a conversion: reset the working image, load the input (PSD through the
// general picture loader, everything else by content, turned upright), and hand the output
// format parameters to the writer. False when no image format was recognised.
bool LoadForConversion(Image& work, const QString& input, const ConvertSettings& settings,
                       bool fileMode, ConvertResult& result, LoadedFile& file) {
  work.reset();
  const std::string path = NativePath(input);
  std::string error;
  bool loaded = false;
  if (input.toUpper().endsWith(QLatin1String(".PSD"))) {
    loaded = LoadPsdImage(path, work, &error);
  } else if (DetectFileFormat(path) == FileType::JPEG) {
    loaded = LoadJpegForConversion(work, path, settings, fileMode, result, file, error);
  } else {
    LoadOptions opt;
    opt.autoOrient = true;
    loaded = LoadImage(path, work, opt, &error);
  }
  if (!loaded ||
      (!file.encoded && (work.isEmpty() || work.params.fileType == FileType::Unknown))) {
    result.status = ConvertStatus::UnknownFormat;
    result.error = QString::fromStdString(error);
    result.loadedWidth = result.loadedHeight = 0;
    return false;
  }
  if (result.loadedWidth <= 0 || result.loadedHeight <= 0) {
    result.loadedWidth = work.width();
    result.loadedHeight = work.height();
  }
  ApplyIOParasToWriter(settings.page.IOPara, settings.page.OutputFormat, work.params);
  return true;
}

// Step 7, the lossless path: the JPEG cropped without re-encoding, into `bytes`.
bool CropLosslessly(const LoadedFile& file, const ConvertSettings& settings,
                    std::vector<std::uint8_t>& bytes, ConvertResult& result, bool& paperSize,
                    std::string& error) {
  LosslessCropOutput out;
  if (!LosslessCropJpeg(file.jpeg, result.loadedWidth, result.loadedHeight, file.orientation,
                        settings.page.AdvancedOptions, out, error))
    return false;
  bytes.swap(out.jpeg);
  result.stepFailures = std::move(out.failures);
  paperSize = out.paperSize;
  return true;
}

// Steps 8 to 10: option steps, background, and encoding per output format. `fileMode` is off for
// the conversion preview, whose JPEG goes through the plain writer.
bool EncodeForOutput(Image& work, const QString& input, const QString& output,
                     const ConvertSettings& settings, const LoadedFile& file, bool fileMode,
                     std::vector<std::uint8_t>& bytes, ConvertResult& result, std::string& error) {
  if (settings.page.UseAdvancedOptions) {
    StepContext context;
    context.inputPath = input;
    context.outputPath = output;
    context.outputFormat = settings.page.OutputFormat;
    context.resources = settings.resources.get();
    context.resizeBaseWidth = file.plan.resizeBaseWidth;
    context.resizeBaseHeight = file.plan.resizeBaseHeight;
    context.resized = file.resized;
    result.stepFailures = ApplyAdvancedOptions(work, settings.page.AdvancedOptions, context);
  }
  work.background = clWhite;

  const OutputFormat format = OutputFormatFromIndex(settings.page.OutputFormat);
  if (format == OutputFormat::TIFF) {
    // The pixels are upright already; the TIFF writer records orientation 1.
    work.params.meta.orientation = 1;
    if (work.hasAlpha()) work.blendAlphaOnto(clWhite);
  }
  if (format != OutputFormat::JPEG) return EncodeImage(work, format, bytes, &error);

  const std::string inputPath = NativePath(input);
  // A JPEG's headers were read at load; any other input is looked at here.
  const bool jpegSource = work.params.fileType == FileType::JPEG &&
                          (file.metadataRead || DetectFileFormat(inputPath) == FileType::JPEG);
  const TIOParas& p = settings.page.IOPara;
  if (fileMode && jpegSource && file.metadataRead) {
    // The source's Exif block is carried over with orientation 1 (the pixels were turned
    // upright on load) and the output's size and resolution, or no metadata at all.
    Metadata meta;
    return JpegOutputParams(work.params, work.width(), work.height(), settings, file, meta,
                            error) &&
           SaveJpegWithMetadata(work, meta, bytes, error);
  }
  if (p.JPEGUseOriginalQuality && jpegSource) {
    int quality = file.quality;
    std::vector<std::uint8_t> source;
    if (!file.metadataRead && ReadFileBytes(inputPath, source, nullptr))
      quality = EstimateJpegQuality(source.data(), source.size());
    if (quality >= 1 && quality <= 100) work.params.jpeg.quality = quality;
  }
  if (fileMode && jpegSource) {
    if (!p.JPEGKeepEXIF) return SaveJpegWithoutExif(work, bytes, error);
    return SaveJpegKeepingExif(work, inputPath, bytes, error);
  }
  if (!p.JPEGKeepEXIF) work.params.meta.clear();
  return EncodeImage(work, format, bytes, &error);
}

}  // namespace

std::optional<QDateTime> ReadKeptModificationTime(const QString& path) {
  const QDateTime t = StatPath(path).modified;
  if (!t.isValid()) return std::nullopt;
  std::int64_t secs = t.toSecsSinceEpoch();
  // Floor to an even second (local time offsets are whole minutes, so parity is the same).
  secs -= ((secs % 2) + 2) % 2;
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

bool SetModificationTime(const QString& path, const QDateTime& time) {
  return SetFileModificationTime(path, time);
}

ConvertResult ConvertFile(Image& work, const QString& input, const QString& output,
                          const ConvertSettings& settings) {
  ConvertResult result;
  LoadedFile file;
  if (!LoadForConversion(work, input, settings, true, result, file)) return result;

  std::optional<QDateTime> keptTime;
  if (settings.page.KeepOriginalDate) keptTime = ReadKeptModificationTime(input);

  if (file.lossless) {
    // A paper size gives the output the input's time plus 0.00003 day (2.592 s); keeping the
    // original date then overrides it.
    const QDateTime paperTime = StatPath(input).modified.addMSecs(2592);
    std::vector<std::uint8_t> bytes;
    std::string error;
    bool paperSize = false;
    if (!CropLosslessly(file, settings, bytes, result, paperSize, error) ||
        !WriteFileAtomically(NativePath(output), bytes.data(), bytes.size(), &error)) {
      result.status = ConvertStatus::Failed;
      result.error = QString::fromStdString(error);
      return result;
    }
    result.status = ConvertStatus::Written;
    if (paperSize && paperTime.isValid()) SetModificationTime(output, paperTime);
    if (keptTime) SetModificationTime(output, *keptTime);
    return result;
  }

  // The output is written to a temporary file beside the target and renamed over it only when
  // complete, so an earlier file at the output path (the input itself, for an in-place
  // conversion) survives a failed write.
  std::vector<std::uint8_t> bytes;
  std::string error;
  bool encoded = false;
  if (file.encoded) {
    bytes.swap(file.output);
    error = file.encodeError;
    encoded = error.empty();
  } else {
    encoded = EncodeForOutput(work, input, output, settings, file, true, bytes, result, error);
  }
  if (!encoded || !WriteFileAtomically(NativePath(output), bytes.data(), bytes.size(), &error)) {
    result.status = ConvertStatus::Failed;
    result.error = QString::fromStdString(error);
    return result;
  }
  result.status = ConvertStatus::Written;
  if (keptTime) SetModificationTime(output, *keptTime);
  return result;
}

ConvertResult ConvertFile(Image& work, const QString& input, const ConvertSettings& settings,
                          std::vector<std::uint8_t>& stream) {
  ConvertResult result;
  stream.clear();
  LoadedFile file;
  if (LoadForConversion(work, input, settings, false, result, file)) {
    std::string error;
    bool paperSize = false;
    const bool encoded =
        file.lossless
            ? CropLosslessly(file, settings, stream, result, paperSize, error)
            : EncodeForOutput(work, input, QString(), settings, file, false, stream, result, error);
    if (encoded) {
      result.status = ConvertStatus::Written;
    } else {
      result.status = ConvertStatus::Failed;
      result.error = QString::fromStdString(error);
      stream.clear();
    }
  }
  work.reset();
  return result;
}

}  // namespace bv
