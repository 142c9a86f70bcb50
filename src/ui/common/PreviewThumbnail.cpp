/*
 * Reads one file into what the preview box shows, on the calling (worker) thread. LoadPreview
 * decodes the file: PSD composites go through their own reader, and other formats go through
 * format detection with a minimum size request. It then works out the full dimensions and fills
 * the three label texts through FileInfoTexts. Last, it fits the picture with PreviewFitSize and
 * scales it to device pixels. Failures before the labels are filled return a default
 * PreviewResult; a failed conversion afterwards keeps the labels with shown left false.
 */
#include "ui/common/PreviewThumbnail.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#include "engine/RunStatistics.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/FileDateTaken.h"

namespace bv {

namespace {

// Copies row by row because QImage pads each scan line to a multiple of 4 bytes, so one block copy
// would shear widths that are not a multiple of 4; a null result (allocation failure) is returned
// for the caller to check.
QImage ToQImage(const Image& img) {
  QImage q(img.width(), img.height(), QImage::Format_RGB888);
  if (q.isNull()) return q;
  for (int y = 0; y < img.height(); ++y) std::copy_n(img.row(y), img.rowBytes(), q.scanLine(y));
  return q;
}

}  // namespace

// Example: loaded 100 x 75 (landscape) with a full size of 2048 x 3072 gives 3072 x 2048; loaded
// 75 x 100 with a full size of 3072 x 2048 gives 2048 x 3072.
QSize OrientedFullSize(const QSize& loaded, const QSize& full) {
  const bool landscapeOrSquare = loaded.width() >= loaded.height();
  if ((landscapeOrSquare && full.width() < full.height()) ||
      (!landscapeOrSquare && full.width() >= full.height())) {
    return full.transposed();
  }
  return full;
}

QSize PreviewFitSize(const QSize& loaded, bool psd) {
  // 64-bit sides keep w * kPreviewHeight and h * kPreviewWidth from overflowing for very large
  // pictures.
  const qint64 w = loaded.width(), h = loaded.height();
  if (w <= 0 || h <= 0) return loaded;
  QSize fit = loaded;
  if (w > kPreviewWidth || h > kPreviewHeight) {
    // Example: 400 x 300 gives 1200 < 1200, false, so the width is 100 and the height is 300 * 100
    // / 400 = 75; 300 x 600 gives 900 < 2400, so the height is 75 and the width is 300 * 75 / 600
    // = 37.
    if (w * 3 < h * 4)
      fit = QSize(int(w * kPreviewHeight / h), kPreviewHeight);
    else
      fit = QSize(kPreviewWidth, int(h * kPreviewWidth / w));
  }
  if (psd && (fit.width() <= 1 || fit.height() <= 1))
    fit = QSize(std::max(fit.width(), 5), std::max(fit.height(), 5));
  // A strip one pixel thin whose other side is scaled down can round to 0, and this keeps every
  // side at least 1.
  return QSize(std::max(fit.width(), 1), std::max(fit.height(), 1));
}

std::array<QString, 3> FileInfoTexts(const QString& path, int width, int height,
                                     const QLocale& locale) {
  // An empty path gives three empty strings, which matches the "nothing read" state of
  // PreviewResult.
  if (path.isEmpty()) return {};
  const QFileInfo fi(path);
  // A path that is not a regular file is reported as 0 KB rather than failing.
  const std::int64_t bytes = fi.isFile() ? fi.size() : 0;
  return {QStringLiteral("%1 x %2").arg(width).arg(height),
          locale.toString(qlonglong(KB(bytes))) + QStringLiteral(" KB"),
          FromDateTimeValue(FileDateTaken(path)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
}

// The page's own reader until the shared thumbnail loader arrives: a reduced JPEG decode, the
// other formats read whole.
PreviewResult LoadPreview(const QString& path, qreal dpr) {
  PreviewResult r;
  const std::string file = NativePath(path);
  // PSD is recognised by its suffix alone, case-insensitively.
  const bool psd = QFileInfo(path).suffix().compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0;
  Image img;
  QSize full;
  if (psd) {
    if (!LoadPsdImage(file, img) || img.isEmpty()) return r;
    full = QSize(img.width(), img.height());
  } else {
    const FileType type = DetectFileFormat(file);
    if (type == FileType::Unknown) return r;
    LoadOptions opt;
    // The minimum size is in device pixels, so on a 2x screen the reader is asked for at least 200
    // x 150.
    opt.minWidth = int(kPreviewWidth * dpr);
    opt.minHeight = int(kPreviewHeight * dpr);
    LoadImage(file, img, opt);
    if (img.isEmpty()) return r;
    // A JPEG read at a reduced size gives its full size from its header.
    full = QSize(img.width(), img.height());
    if (type == FileType::JPEG) {
      // QImageReader::size reads only the header, so this does not decode the JPEG a second time.
      const QSize declared = QImageReader(path).size();
      if (declared.isValid()) full = declared;
    }
    full = OrientedFullSize(QSize(img.width(), img.height()), full);
    // BMP and TGA keep their alpha as decoded; every other format with alpha is flattened onto
    // white here.
    if (img.hasAlpha() && img.params.fileType != FileType::BMP &&
        img.params.fileType != FileType::TGA) {
      img.blendAlphaOnto(clWhite);
    }
  }
  r.info = FileInfoTexts(path, full.width(), full.height());
  const QSize fit = PreviewFitSize(QSize(img.width(), img.height()), psd);
  QImage shown = ToQImage(img);
  if (shown.isNull()) return r;
  // Example: fit 100 x 75 at dpr 2 asks for 200 x 150. A decoded 160 x 120 picture bounds that to
  // 160 x 120, so it is never enlarged past its decoded size unless that size is below the fit
  // size.
  const QSize device = (QSizeF(fit) * dpr).toSize().boundedTo(shown.size().expandedTo(fit));
  if (device != shown.size())
    shown = shown.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The ratio makes the image's logical size equal the fit size: 160 / 100 = 1.6 in the example
  // above.
  shown.setDevicePixelRatio(qreal(device.width()) / fit.width());
  r.image = shown;
  r.shown = true;
  return r;
}

}  // namespace bv
