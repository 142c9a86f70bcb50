#pragma once

// The work of both preview windows that runs off the user-interface thread: loading a file for
// viewing, converting one file as a run would, the Before box's thumbnail, and the status texts.
// Nothing here touches a widget.

#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QLocale>
#include <QPromise>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <utility>

#include "engine/ConvertFile.h"
#include "imaging/Image.h"
#include "options/ResizerSettings.h"
#include "ui/common/ZoomImageView.h"

namespace bv {

// Runs `work` on the shared thread pool; the future (watched on the user-interface thread) gets
// its result, or a default T when the work throws (out of memory on a huge picture). Whoever
// stops watching simply drops the result when the work ends.
template <class T, class F>
QFuture<T> RunInBackground(F work) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
    try {
      promise->addResult(work());
    } catch (...) {
      promise->addResult(T{});
    }
    promise->finish();
  });
  return future;
}

// One piece of background work at a time, the newest asked for winning: work asked for while
// another runs waits in place of anything that waited before, and the result of work that has
// been overtaken meanwhile is dropped. `done` gets the result of the work asked for last, on the
// user-interface thread.
template <class T>
class LatestWork {
 public:
  explicit LatestWork(std::function<void(T)> done) : done_(std::move(done)) {
    QObject::connect(&watcher_, &QFutureWatcherBase::finished, [this] { Finished(); });
  }
  LatestWork(const LatestWork&) = delete;
  LatestWork& operator=(const LatestWork&) = delete;
  ~LatestWork() { QObject::disconnect(&watcher_, nullptr, nullptr, nullptr); }

  void Ask(std::function<T()> work) {
    waiting_ = std::move(work);
    if (!running_) Start();
  }
  // True from Ask until `done` has been called for the last work asked for.
  bool busy() const { return running_ || waiting_ != nullptr; }

 private:
  void Start() {
    running_ = true;
    std::function<T()> work = std::move(waiting_);
    waiting_ = nullptr;
    watcher_.setFuture(RunInBackground<T>(std::move(work)));
  }
  void Finished() {
    running_ = false;
    if (waiting_ != nullptr) {
      Start();
      return;
    }
    done_(watcher_.result());
  }

  std::function<void(T)> done_;
  std::function<T()> waiting_;
  QFutureWatcher<T> watcher_;
  bool running_ = false;
};

// A copy of an image for the screen: RGB32, or ARGB32_Premultiplied when it has an alpha plane.
QImage ToDisplayImage(const Image& image);
// The pixels of a screen image back in an Image (alpha kept when the picture has one).
Image FromDisplayImage(const QImage& image);

// Loads a file as the previews show it: ".PSD" through the general picture loader, anything else
// by its content and turned upright; the alpha plane is kept as the file has it.
bool LoadForPreview(const QString& path, Image& image);

// The size a picture is fitted to in a box: the box's width with a proportional height when the
// picture is relatively wider than the box, else the box's height with a proportional width.
QSize FitIntoBox(const QSize& image, const QSize& box);
// The picture fitted into a box with the fast linear filter, taken from its halved copy nearest
// above that size (so that the two-tap filter does not skip pixels). Empty when memory runs out.
Image BoxThumbnail(const ZoomPicture& picture, const QSize& box);

// One file as the conversion preview or the image viewer shows it.
struct PreviewOutcome {
  QString path;
  qint64 sourceBytes = 0;
  int sourceWidth = 0;  // as loaded, before any option
  int sourceHeight = 0;
  int resultWidth = 0;
  int resultHeight = 0;
  qint64 resultBytes = 0;
  // Null when nothing could be shown: the view is cleared.
  std::shared_ptr<const ZoomPicture> picture;
};

// The conversion settings of a preview made from the page record: the record's format, options
// and format parameters. The preview never changes a file's date.
ConvertSettings PreviewSettingsFrom(const TResizerSettings& page);

// Converts one file exactly as the run would, without writing anything the user sees: encoded in
// memory (a JPEG that the options only crop is cropped without re-encoding, as the run does it).
// A JPEG that keeps its source's Exif block is written in file mode to a temporary file of a
// unique name in the system's temporary folder, read back and removed, because the run rewrites
// that block for the output; so the size shown is always that of the file the run writes. Runs
// on a worker thread.
PreviewOutcome ConvertForPreview(const QString& input, const ConvertSettings& settings);

// Loads one file for the image viewer. Runs on a worker thread.
PreviewOutcome LoadForViewing(const QString& path);

// Whole kilobytes rounded up, with the locale's digit grouping: 1536 bytes are "2 KB".
QString KilobyteText(qint64 bytes, const QLocale& locale = QLocale());

// "name.jpg (3000 x 2000    1,234 KB)  --->  PNG Format (1500 x 1000    2,345 KB)".
QString ConversionStatusText(const PreviewOutcome& outcome, int outputFormat,
                             const QLocale& locale = QLocale());
// "name.jpg (3000 x 2000    1,234 KB)  [ 3 / 17 ]".
QString ViewImageStatusText(const PreviewOutcome& outcome, int number, int count,
                            const QLocale& locale = QLocale());

}  // namespace bv
