#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>

#include "imaging/Image.h"
#include "options/OptionsInfo.h"

namespace bv {

// The watermark file of a run, decoded once and shared by every worker. Each file's step asks
// for it; a stat of the file tells whether it changed since it was decoded (size or modification
// time), in which case it is decoded again, so that a run gives the result of reading the
// watermark for each file. A file that has gone, or no longer decodes, gives no watermark.
class WatermarkSource {
 public:
  explicit WatermarkSource(QString path);

  // The watermark as the file is now; null when it is missing or unreadable (`error` says why).
  std::shared_ptr<const Image> Current(QString* error = nullptr) const;

 private:
  const QString path_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;  // the fields below describe a load of the file
  mutable qint64 size_ = -1;
  mutable QDateTime modified_;
  mutable std::shared_ptr<const Image> image_;
  mutable QString error_;
};

// Read-only resources made once per run (or per preview) from the options and shared by every
// file and worker of it, so that nothing the steps need is read again for each file.
struct RunResources {
  // The watermark, when the options stamp one.
  std::unique_ptr<const WatermarkSource> watermark;
};

// Makes the resources a run with these options needs.
std::shared_ptr<const RunResources> PrepareRunResources(const TOptionsInfo& options);

}  // namespace bv
