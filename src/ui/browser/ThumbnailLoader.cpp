/*
 * Decodes thumbnails on a pool of one to four lowered-priority worker threads and hands them back
 * to the loader's own thread. thumbnail() marks a cache entry pending and pushes a request onto
 * the shared stack, and startWorkers() tops up the pool. Each worker pops the newest request,
 * decodes it, appends a result, and queues one deliver() call per batch. Generation numbers drop
 * all work from before a clear(), and serial numbers drop a result that a newer request for the
 * same path has replaced. The mutex guards only Shared; workers never touch cache_ or pending_.
 */
#include "ui/browser/ThumbnailLoader.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "imaging/NativePath.h"
#include "imaging/Thumbnail.h"

namespace bv {

// What the UI thread and the workers share, under one mutex.
struct TThumbnailLoader::Shared {
  // A job for a worker: the path, the generation it was queued under, its serial, and the size in
  // device pixels to decode at.
  struct Request {
    QString path;
    int generation = 0;
    quint64 serial = 0;
    QSize pixels;
  };
  // A decoded image, null when loading failed, carrying its request's generation and serial so
  // deliver() can tell whether it is still wanted.
  struct Result {
    QString path;
    int generation = 0;
    quint64 serial = 0;
    QImage image;
  };

  QMutex mutex;
  std::vector<Request> stack;  // newest last: served first
  std::vector<Result> results;
  // Raised by clear(); any request or result with another generation is dropped.
  int generation = 0;
  // Raised for every request; the cache entry keeps the serial of its latest request, so an older
  // decode of the same path is ignored.
  quint64 serial = 0;
  // Pool tasks started and not yet returned; startWorkers() keeps this at most the pool size and
  // at most the stack size.
  int workers = 0;
  // Set while a deliver() call is queued and not yet run, so a burst of results posts a single
  // call.
  bool deliveryQueued = false;
  // Set by the destructor: workers take no more requests and drop what they finish.
  bool stopping = false;
};

namespace {

// Decoding yields to the window: the workers run at a lower priority than the UI thread, so
// painting and input stay smooth even while every core decodes.
void LowerThisThreadsPriority() {
  // Pool threads are reused across tasks, so the flag lowers each thread only once.
  static thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
#if defined(Q_OS_LINUX)
  // Linux gives SCHED_OTHER threads no priority levels, only a nice value per thread.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
#else
  QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

// Each row is copied on its own because QImage pads its scan lines; a null QImage, e.g. for a zero
// size, comes back unconverted.
QImage ToQImage(const Image& img) {
  QImage out(img.width(), img.height(), QImage::Format_RGB888);
  if (out.isNull()) return out;
  for (int y = 0; y < img.height(); ++y) std::memcpy(out.scanLine(y), img.row(y), img.rowBytes());
  return out.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TThumbnailLoader::TThumbnailLoader(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  // One to four threads whatever the core count: 16 cores give 4, one core gives 1.
  pool_.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
}

// Clearing the stack means waitForDone() waits only for decodes already running, and their results
// are dropped because stopping is set.
TThumbnailLoader::~TThumbnailLoader() {
  {
    QMutexLocker lock(&shared_->mutex);
    shared_->stopping = true;
    shared_->stack.clear();
  }
  pool_.waitForDone();
}

// An unchanged box and ratio keep the cache; a ratio of zero or less is taken as 1. Any change
// clears the cache, whose pixmaps were decoded at the old size.
void TThumbnailLoader::setBox(QSize box, qreal devicePixelRatio) {
  if (box == box_ && qFuzzyCompare(devicePixelRatio, ratio_)) return;
  box_ = box;
  ratio_ = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  clear();
}

// A new entry has size -1 and no date, so it counts as a changed version and is queued.
QPixmap TThumbnailLoader::thumbnail(const QString& path, qint64 size, const QDateTime& modified) {
  Entry& e = cache_[path];
  const bool sameVersion = e.size == size && e.modified == modified;
  // Same version that is loaded, pending or failed: return the cached pixmap, which is null for
  // pending and failed, and queue nothing.
  if (sameVersion && (!e.pixmap.isNull() || e.pending || e.failed)) return e.pixmap;
  // pending_ counts entries, not requests: re-queuing a path that is already pending adds nothing.
  if (!e.pending) ++pending_;
  e.size = size;
  e.modified = modified;
  e.pixmap = QPixmap();
  e.failed = false;
  e.pending = true;
  {
    QMutexLocker lock(&shared_->mutex);
    // Rounded up to whole device pixels: a 100 x 90 box at ratio 1.25 gives 125 x 113.
    const QSize pixels(int(std::ceil(box_.width() * ratio_)),
                       int(std::ceil(box_.height() * ratio_)));
    // An older request for this path stays on the stack and is still decoded, but its result no
    // longer matches the entry's serial.
    shared_->stack.push_back({path, shared_->generation, ++shared_->serial, pixels});
    e.serial = shared_->serial;
  }
  startWorkers();
  return QPixmap();
}

bool TThumbnailLoader::hasFailed(const QString& path) const {
  const auto it = cache_.constFind(path);
  return it != cache_.constEnd() && it->failed;
}

// The stack is emptied and the generation raised under one lock, so running decodes may finish but
// their results are dropped when handed in or delivered.
void TThumbnailLoader::clear() {
  {
    QMutexLocker lock(&shared_->mutex);
    shared_->stack.clear();
    ++shared_->generation;
  }
  cache_.clear();
  pending_ = 0;
}

int TThumbnailLoader::pendingCount() const {
  return pending_;
}

// Each task loops until the stack is empty, so a task may serve many requests. The copied
// shared_ptr keeps Shared alive inside the task.
void TThumbnailLoader::startWorkers() {
  const std::shared_ptr<Shared> shared = shared_;
  QMutexLocker lock(&shared->mutex);
  // With 4 threads, 2 workers and 1 request queued, nothing starts, because 2 is not below 1.
  while (shared->workers < pool_.maxThreadCount() &&
         std::size_t(shared->workers) < shared->stack.size()) {
    ++shared->workers;
    pool_.start([this, shared] {
      LowerThisThreadsPriority();
      for (;;) {
        Shared::Request request;
        {
          QMutexLocker l(&shared->mutex);
          // The worker count is lowered under the lock that startWorkers() checks, so a request
          // pushed after this check always gets a fresh worker.
          if (shared->stopping || shared->stack.empty()) {
            --shared->workers;
            return;
          }
          // Taken from the back, so the newest request is served first.
          request = std::move(shared->stack.back());
          shared->stack.pop_back();
        }
        Image thumb;
        QImage image;
        if (LoadThumbnail(NativePath(request.path), request.pixels.width(), request.pixels.height(),
                          thumb))
          image = ToQImage(thumb);
        bool post = false;
        {
          QMutexLocker l(&shared->mutex);
          // A stale or stopped result is thrown away and the loop moves on to the next request.
          if (request.generation != shared->generation || shared->stopping) continue;
          shared->results.push_back(
              {std::move(request.path), request.generation, request.serial, std::move(image)});
          // Only the first result since the last delivery posts a call; later ones join its batch.
          post = !shared->deliveryQueued;
          shared->deliveryQueued = true;
        }
        // Queued, so deliver() runs on the loader's thread, where cache_ lives.
        if (post)
          QMetaObject::invokeMethod(
              this, [this] { deliver(); }, Qt::QueuedConnection);
      }
    });
  }
}

// The results are swapped out under the lock and then applied without it.
void TThumbnailLoader::deliver() {
  std::vector<Shared::Result> results;
  int generation = 0;
  {
    QMutexLocker lock(&shared_->mutex);
    results.swap(shared_->results);
    shared_->deliveryQueued = false;
    generation = shared_->generation;
  }
  QStringList paths;
  for (Shared::Result& r : results) {
    if (r.generation != generation) continue;
    const auto it = cache_.find(r.path);
    // Skipped when the entry was cleared, is no longer pending, or belongs to a newer request.
    if (it == cache_.end() || !it->pending || it->serial != r.serial) continue;
    it->pending = false;
    --pending_;
    if (r.image.isNull()) {
      it->failed = true;
    } else {
      it->pixmap = QPixmap::fromImage(r.image);
      // At ratio 1.5 a 150 x 135 pixmap then paints as 100 x 90.
      it->pixmap.setDevicePixelRatio(ratio_);
    }
    paths << r.path;
  }
  // Failed paths are reported too.
  if (!paths.isEmpty()) emit thumbnailsReady(paths);
}

}  // namespace bv
