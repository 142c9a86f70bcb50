/*
 * Converts pictures between the engine's Image (three bytes per pixel, with a separate alpha
 * plane) and Qt screen images, and does the file work behind the preview and viewer windows.
 * ConvertForPreview either encodes in memory or, when the JPEG output keeps the source's Exif
 * block, writes a temporary file and reads it back. Either way the bytes are decoded upright into
 * a ZoomPicture, and the sizes are recorded in a PreviewOutcome. LoadForViewing fills the same
 * record from a plain load. The status-text functions format a finished PreviewOutcome into one
 * line.
 */
#include "ui/preview/PreviewWork.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/OutputPaths.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"
#include "imaging/Resample.h"

namespace bv {

namespace {

// Format names of the status text, by output format.
constexpr std::array<const char*, 6> kStatusFormatNames = {"JPEG", "BMP", "GIF",
                                                           "PNG",  "JP2", "TIFF"};

bool IsJpegFile(const QString& path) {
  return DetectFileFormat(NativePath(path)) == FileType::JPEG;
}

// A JPEG written from a JPEG source with "Keep EXIF" carries the source's Exif block rewritten
// for the output (size, resolution, orientation), which the in-memory encoding leaves out.
bool PreviewKeepsExif(const ConvertSettings& settings, const QString& input) {
  // All three must hold; any other case takes the in-memory path of ConvertForPreview.
  return OutputFormatFromIndex(settings.page.OutputFormat) == OutputFormat::JPEG &&
         settings.page.IOPara.JPEGKeepEXIF && IsJpegFile(input);
}

// The image a conversion produced, decoded for the view and turned upright: a re-encoded result
// carries orientation 1, a losslessly cropped JPEG the orientation of its stored pixels.
std::shared_ptr<const ZoomPicture> DecodeResult(const std::vector<std::uint8_t>& bytes,
                                                PreviewOutcome& outcome) {
  // Empty bytes mean the conversion or the read-back failed, and the null result clears the view.
  Image result;
  LoadOptions opt;
  opt.autoOrient = true;
  if (bytes.empty() || !LoadImageFromMemory(bytes.data(), bytes.size(), result, opt) ||
      result.isEmpty())
    return nullptr;
  // The result size is taken after autoOrient, so it is the size of the picture as it appears on
  // screen.
  outcome.resultWidth = result.width();
  outcome.resultHeight = result.height();
  QImage shown = ToDisplayImage(result);
  // Frees the decoded pixels before the ZoomPicture is built, so only the display copy stays alive
  // alongside it.
  result = Image();
  return std::make_shared<const ZoomPicture>(std::move(shown));
}

}  // namespace

QImage ToDisplayImage(const Image& image) {
  if (image.isEmpty()) return {};
  const bool alpha = image.hasAlpha();
  QImage out(image.width(), image.height(),
             alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // A null QImage here means the allocation failed on a huge picture; the caller gets it as it is.
  if (out.isNull()) return out;
  const int w = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* p = image.row(y);
    auto* q = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    if (!alpha) {
      for (int x = 0; x < w; ++x, p += 3)
        q[x] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    } else {
      const std::uint8_t* a = image.alphaRow(y);
      // Premultiplies for Format_ARGB32_Premultiplied; (200, 100, 50) at alpha 128 is stored as
      // about (100, 50, 25, 128).
      for (int x = 0; x < w; ++x, p += 3) q[x] = qPremultiply(qRgba(p[0], p[1], p[2], a[x]));
    }
  }
  return out;
}

Image FromDisplayImage(const QImage& image) {
  Image out;
  if (image.isNull()) return out;
  const bool alpha = image.hasAlphaChannel();
  // Converts to straight ARGB32, not premultiplied, so the stored RGB values are un-premultiplied.
  const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // If allocation fails, an empty Image is returned.
  if (!out.allocate(src.width(), src.height(), alpha)) return out;
  for (int y = 0; y < src.height(); ++y) {
    const auto* q = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    std::uint8_t* p = out.row(y);
    std::uint8_t* a = alpha ? out.alphaRow(y) : nullptr;
    for (int x = 0; x < src.width(); ++x, p += 3) {
      p[0] = std::uint8_t(qRed(q[x]));
      p[1] = std::uint8_t(qGreen(q[x]));
      p[2] = std::uint8_t(qBlue(q[x]));
      if (a != nullptr) a[x] = std::uint8_t(qAlpha(q[x]));
    }
  }
  return out;
}

bool LoadForPreview(const QString& path, Image& image) {
  // Reset first, so a failed load always leaves an empty image.
  image.reset();
  const std::string file = NativePath(path);
  bool loaded = false;
  // The extension test ignores case through toUpper, so "a.psd" matches as well.
  if (path.toUpper().endsWith(QLatin1String(".PSD"))) {
    loaded = LoadPsdImage(file, image);
  } else {
    LoadOptions opt;
    opt.autoOrient = true;
    opt.keepAlpha = true;
    loaded = LoadImage(file, image, opt);
  }
  return loaded && !image.isEmpty();
}

QSize FitIntoBox(const QSize& image, const QSize& box) {
  if (image.isEmpty() || box.isEmpty()) return {};
  const double w = image.width(), h = image.height();
  // Compares how many box widths against box heights the picture spans. For 3000x2000 in 200x200,
  // 15 >= 10 gives 200x133 (lround of 2000*200/3000).
  if (w / box.width() >= h / box.height())
    return {box.width(), std::max(1, int(std::lround(h * box.width() / w)))};
  return {std::max(1, int(std::lround(w * box.height() / h))), box.height()};
}

Image BoxThumbnail(const ZoomPicture& picture, const QSize& box) {
  const QSize full = picture.size();
  const QSize size = FitIntoBox(full, box);
  if (size.isEmpty()) return {};
  double lx = 1, ly = 1;
  // The level is chosen by the smaller of the two scale factors. The lx and ly outputs are not
  // used here.
  const QImage& level = picture.levelFor(
      std::min(double(size.width()) / full.width(), double(size.height()) / full.height()), lx, ly);
  Image thumbnail = FromDisplayImage(level);
  // A Resample failure yields an empty Image, as the header promises when memory runs out.
  if (!Resample(thumbnail, size.width(), size.height(), ResampleFilter::FastLinear)) return {};
  return thumbnail;
}

ConvertSettings PreviewSettingsFrom(const TResizerSettings& page) {
  ConvertSettings s;
  s.page = page;
  s.page.KeepOriginalDate = false;
  // The run resources are prepared once per settings object and reused by every ConvertForPreview
  // call made with it.
  s.resources = PrepareRunResources(page.AdvancedOptions);
  return s;
}

PreviewOutcome ConvertForPreview(const QString& input, const ConvertSettings& settings) {
  PreviewOutcome outcome;
  outcome.path = input;
  outcome.sourceBytes = QFileInfo(input).size();

  Image work;
  ConvertResult result;
  std::vector<std::uint8_t> bytes;
  if (PreviewKeepsExif(settings, input)) {
    // File mode into a unique name that no other program or preview can be using; the file goes
    // with `file` whatever happens below.
    QTemporaryFile file(
        QDir(QDir::tempPath()).filePath(QStringLiteral("brisvane-preview-XXXXXX.jpg")));
    // If the temporary file cannot be created, bytes stays empty and the outcome carries no
    // picture.
    if (file.open()) {
      const QString path = file.fileName();
      // Closed so that ConvertFile can write to the path by name. QTemporaryFile still deletes the
      // file when `file` is destroyed.
      file.close();
      result = ConvertFile(work, input, path, settings);
      work.reset();
      // Any status other than Written, or a failed read, discards the bytes, so no partial file is
      // shown or counted.
      if (result.status != ConvertStatus::Written ||
          !ReadFileBytes(NativePath(path), bytes, nullptr))
        bytes.clear();
    }
  } else {
    result = ConvertFile(work, input, settings, bytes);
  }
  outcome.sourceWidth = result.loadedWidth;
  outcome.sourceHeight = result.loadedHeight;
  // On the Exif path this is the size of the written file, as the run would produce it.
  outcome.resultBytes = qint64(bytes.size());
  outcome.picture = DecodeResult(bytes, outcome);
  return outcome;
}

PreviewOutcome LoadForViewing(const QString& path) {
  PreviewOutcome outcome;
  outcome.path = path;
  outcome.sourceBytes = QFileInfo(path).size();
  Image image;
  if (LoadForPreview(path, image)) {
    outcome.sourceWidth = image.width();
    outcome.sourceHeight = image.height();
    QImage shown = ToDisplayImage(image);
    // Releases the loaded pixels before the ZoomPicture is made. The result fields stay zero for a
    // viewed file.
    image = Image();
    outcome.picture = std::make_shared<const ZoomPicture>(std::move(shown));
  }
  return outcome;
}

QString KilobyteText(qint64 bytes, const QLocale& locale) {
  // Rounds up to whole kilobytes: 1 byte gives 1 KB, 1024 bytes give 1 KB, 1025 bytes give 2 KB,
  // and zero or negative gives 0 KB.
  const qint64 kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
  return locale.toString(kb) + QStringLiteral(" KB");
}

namespace {

QString SizeText(const QString& name, int width, int height, qint64 bytes, const QLocale& locale) {
  return QStringLiteral("%1 (%2 x %3    %4)")
      .arg(name, QString::number(width), QString::number(height), KilobyteText(bytes, locale));
}

}  // namespace

QString ConversionStatusText(const PreviewOutcome& o, int outputFormat, const QLocale& locale) {
  // The enum's value indexes kStatusFormatNames, so the OutputFormat order must match the array's
  // six entries.
  const auto format = std::size_t(OutputFormatFromIndex(outputFormat));
  return SizeText(QFileInfo(o.path).fileName(), o.sourceWidth, o.sourceHeight, o.sourceBytes,
                  locale) +
         QStringLiteral("  --->  ") +
         SizeText(QString::fromLatin1(kStatusFormatNames[format]) + QStringLiteral(" Format"),
                  o.resultWidth, o.resultHeight, o.resultBytes, locale);
}

QString ViewImageStatusText(const PreviewOutcome& o, int number, int count, const QLocale& locale) {
  return SizeText(QFileInfo(o.path).fileName(), o.sourceWidth, o.sourceHeight, o.sourceBytes,
                  locale) +
         QStringLiteral("  [ %1 / %2 ]").arg(number).arg(count);
}

}  // namespace bv
