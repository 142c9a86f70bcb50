#pragma once

#include <QImage>
#include <QLocale>
#include <QSize>
#include <QString>
#include <array>

namespace bv {

// The preview box of the pages: 100 x 75 pixels.
inline constexpr int kPreviewWidth = 100;
inline constexpr int kPreviewHeight = 75;

// What the preview box shows for one file.
struct PreviewResult {
  bool shown = false;           // an image was read
  QImage image;                 // fitted to the box, in device pixels
  std::array<QString, 3> info;  // FileInfo1..3; all empty when nothing was read
};

// The full dimensions as the labels give them: swapped when they do not follow the orientation
// of the loaded preview (landscape or square preview with a taller full size, or portrait preview
// with a full width at least the full height).
QSize OrientedFullSize(const QSize& loaded, const QSize& full);

// The size a loaded preview is fitted to: unchanged while it fits the box, else height 75 when
// width x 3 < height x 4 and width 100 otherwise, keeping the aspect ratio. A PSD composite
// reduced to a line is brought to at least 5 pixels a side.
QSize PreviewFitSize(const QSize& loaded, bool psd);

// "3072 x 2048", the size in KB rounded up with the user's digit grouping and " KB", and the
// date taken as "yyyy-mm-dd hh:nn:ss".
std::array<QString, 3> FileInfoTexts(const QString& path, int width, int height,
                                     const QLocale& locale = QLocale::system());

// Reads the preview of a file, fitted to the box at device pixel ratio `dpr`, with its three
// label texts. Runs on a worker thread.
PreviewResult LoadPreview(const QString& path, qreal dpr);

}  // namespace bv
