#include "engine/ConvertFile.h"

#include "engine/OutputPaths.h"
#include "engine/WriterParams.h"
#include "imaging/FileSystem.h"
#include "imaging/ImageIO.h"
#include "imaging/Metadata.h"
#include "imaging/NativePath.h"

namespace bv {

namespace {

// Steps 1 to 5 of a conversion: reset the working image, load the input (PSD through the
// general picture loader, everything else by content, turned upright), and hand the output
// format parameters to the writer. False when no image format was recognised.
bool LoadForConversion(Image& work, const QString& input, const ConvertSettings& settings,
                       ConvertResult& result) {
  work.reset();
  const std::string path = NativePath(input);
  std::string error;
  bool loaded = false;
  if (input.toUpper().endsWith(QLatin1String(".PSD"))) {
    loaded = LoadPsdImage(path, work, &error);
  } else {
    LoadOptions opt;
    opt.autoOrient = true;
    loaded = LoadImage(path, work, opt, &error);
  }
  if (!loaded || work.isEmpty() || work.params.fileType == FileType::Unknown) {
    result.status = ConvertStatus::UnknownFormat;
    result.error = QString::fromStdString(error);
    return false;
  }
  result.loadedWidth = work.width();
  result.loadedHeight = work.height();
  ApplyIOParasToWriter(settings.page.IOPara, settings.page.OutputFormat, work.params);
  return true;
}

// Steps 8 to 10: option steps, background, and encoding per output format. `fileMode` is off for
// the conversion preview, whose JPEG goes through the plain writer.
bool EncodeForOutput(Image& work, const QString& input, const QString& output,
                     const ConvertSettings& settings, bool fileMode,
                     std::vector<std::uint8_t>& bytes, ConvertResult& result, std::string& error) {
  if (settings.page.UseAdvancedOptions) {
    StepContext context;
    context.inputPath = input;
    context.outputPath = output;
    context.outputFormat = settings.page.OutputFormat;
    context.resources = settings.resources.get();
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
  const bool jpegSource =
      work.params.fileType == FileType::JPEG && DetectFileFormat(inputPath) == FileType::JPEG;
  const TIOParas& p = settings.page.IOPara;
  if (p.JPEGUseOriginalQuality && jpegSource) {
    std::vector<std::uint8_t> source;
    if (ReadFileBytes(inputPath, source, nullptr)) {
      const int quality = EstimateJpegQuality(source.data(), source.size());
      if (quality >= 1 && quality <= 100) work.params.jpeg.quality = quality;
    }
  }
  if (fileMode && jpegSource) {
    // The source's Exif block is carried over with orientation 1 (the pixels were turned
    // upright on load) and the output's size and resolution, or no metadata at all.
    return p.JPEGKeepEXIF ? SaveJpegKeepingExif(work, inputPath, bytes, error)
                          : SaveJpegWithoutExif(work, bytes, error);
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
  if (!LoadForConversion(work, input, settings, result)) return result;

  std::optional<QDateTime> keptTime;
  if (settings.page.KeepOriginalDate) keptTime = ReadKeptModificationTime(input);

  // The output is written to a temporary file beside the target and renamed over it only when
  // complete, so an earlier file at the output path (the input itself, for an in-place
  // conversion) survives a failed write.
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!EncodeForOutput(work, input, output, settings, true, bytes, result, error) ||
      !WriteFileAtomically(NativePath(output), bytes.data(), bytes.size(), &error)) {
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
  if (LoadForConversion(work, input, settings, result)) {
    std::string error;
    if (EncodeForOutput(work, input, QString(), settings, false, stream, result, error)) {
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
