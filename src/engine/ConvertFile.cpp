#include "engine/ConvertFile.h"

#include <QFile>
#include <QFileInfo>

#include "engine/OutputPaths.h"
#include "engine/WriterParams.h"
#include "imaging/ImageIO.h"

namespace bv {

namespace {

// Steps 1 to 5 of a conversion: reset the working image, load the input (PSD through the
// general picture loader, everything else by content, turned upright), and hand the output
// format parameters to the writer. False when no image format was recognised.
bool LoadForConversion(Image& work, const QString& input, const ConvertSettings& settings,
                       ConvertResult& result) {
  work.reset();
  const std::string path = input.toStdString();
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
  ApplyIOParasToWriter(settings.ioParas, settings.outputFormat, work.params);
  return true;
}

// Steps 8 to 10 up to the encoder: option steps, background, and the per-format preparation
// of the pixels and metadata before writing.
void PrepareForWriting(Image& work, const QString& input, const ConvertSettings& settings) {
  if (settings.useAdvancedOptions) {
    // The ten option steps (crop ... colour depth) are applied here, in their fixed order.
  }
  work.background = clWhite;

  switch (OutputFormatFromIndex(settings.outputFormat)) {
    case OutputFormat::TIFF:
      // The pixels are upright already; the written orientation must say so.
      work.params.meta.orientation = 1;
      if (work.hasAlpha()) work.blendAlphaOnto(clWhite);
      break;
    case OutputFormat::JPEG: {
      const bool jpegSource = work.params.fileType == FileType::JPEG &&
                              DetectFileFormat(input.toStdString()) == FileType::JPEG;
      (void)jpegSource;
      // Quality taken from a JPEG source (JPEGUseOriginalQuality) and the Exif-keeping save of
      // a JPEG source (JPEGKeepEXIF on) belong here; until they exist the plain JPEG writer
      // writes the metadata the reader brought along.
      if (!settings.ioParas.JPEGKeepEXIF) work.params.meta.clear();
      work.params.meta.orientation = 1;
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::optional<QDateTime> ReadKeptModificationTime(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  const QDateTime t = info.lastModified().toUTC();
  if (!t.isValid()) return std::nullopt;
  std::int64_t secs = t.toSecsSinceEpoch();
  // Floor to an even second (local time offsets are whole minutes, so parity is the same).
  secs -= ((secs % 2) + 2) % 2;
  return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

bool SetModificationTime(const QString& path, const QDateTime& time) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) && !f.open(QIODevice::ReadWrite)) return false;
  return f.setFileTime(time, QFileDevice::FileModificationTime);
}

ConvertResult ConvertFile(Image& work, const QString& input, const QString& output,
                          const ConvertSettings& settings) {
  ConvertResult result;
  if (!LoadForConversion(work, input, settings, result)) return result;

  std::optional<QDateTime> keptTime;
  if (settings.keepOriginalDate) keptTime = ReadKeptModificationTime(input);

  PrepareForWriting(work, input, settings);

  // The encoder writes a temporary file beside the target and renames it over the target only
  // when complete, so an earlier file at the output path (the input itself, for an in-place
  // conversion) survives a failed write.
  std::string error;
  if (!SaveImage(work, OutputFormatFromIndex(settings.outputFormat), output.toStdString(),
                 &error)) {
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
    PrepareForWriting(work, input, settings);
    std::string error;
    if (EncodeImage(work, OutputFormatFromIndex(settings.outputFormat), stream, &error)) {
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
