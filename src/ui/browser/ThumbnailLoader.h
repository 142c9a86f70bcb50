#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <memory>

namespace bv {

// Loads the thumbnails of the folder on show on worker threads and keeps them while that folder
// is shown. Requests are served newest first, so the items the user is looking at come before
// those scrolled past; clear() drops the cache and every request not yet started, and results of
// an earlier folder are thrown away when they arrive. The UI thread never waits for a decode.
class TThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  explicit TThumbnailLoader(QObject* parent = nullptr);
  ~TThumbnailLoader() override;

  // The box the thumbnails are fitted into, in device-independent pixels, and the screen's pixel
  // ratio (a thumbnail is decoded at box x ratio so it stays sharp at any scale). A change
  // empties the cache.
  void setBox(QSize box, qreal devicePixelRatio);
  QSize box() const { return box_; }

  // The cached thumbnail of a file, or a null pixmap after queuing it (once) for loading. The
  // file's size and modification time identify its version: a changed file is loaded again. A
  // file that cannot be read stays null and is not tried again until it changes.
  QPixmap thumbnail(const QString& path, qint64 size, const QDateTime& modified);
  bool hasFailed(const QString& path) const;

  // Forgets every thumbnail and cancels the requests not yet started (the folder changed).
  void clear();
  // Number of requests queued or being decoded.
  int pendingCount() const;

 signals:
  // Thumbnails of these files are now in the cache (or failed for good).
  void thumbnailsReady(const QStringList& paths);

 private:
  struct Shared;
  struct Entry {
    qint64 size = -1;
    QDateTime modified;
    QPixmap pixmap;
    bool pending = false;
    bool failed = false;
    quint64 serial = 0;
  };

  void deliver();
  void startWorkers();

  std::shared_ptr<Shared> shared_;
  QThreadPool pool_;
  QHash<QString, Entry> cache_;
  QSize box_{100, 90};
  qreal ratio_ = 1.0;
  int pending_ = 0;
};

}  // namespace bv
