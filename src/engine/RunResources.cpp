#include "engine/RunResources.h"

#include <QFileInfo>
#include <string>

#include "imaging/NativePath.h"
#include "imaging/Watermark.h"

namespace bv {

WatermarkSource::WatermarkSource(QString path) : path_(std::move(path)) {}

std::shared_ptr<const Image> WatermarkSource::Current(QString* error) const {
  // Stat before taking the lock: workers on other files only wait while a load runs.
  const QFileInfo info(path_);
  const bool exists = info.exists() && info.isFile();
  const qint64 size = exists ? info.size() : -1;
  const QDateTime modified = exists ? info.lastModified() : QDateTime();

  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_ || size != size_ || modified != modified_) {
    image_.reset();
    error_.clear();
    if (!exists) {
      error_ = QStringLiteral("the watermark file does not exist");
    } else {
      auto image = std::make_shared<Image>();
      std::string message;
      if (LoadWatermark(NativePath(path_), *image, &message))
        image_ = std::move(image);
      else
        error_ =
            QStringLiteral("cannot read the watermark file: ") + QString::fromStdString(message);
    }
    // Remembered from before the load: a change made while it ran shows at the next file.
    loaded_ = true;
    size_ = size;
    modified_ = modified;
  }
  if (!image_ && error) *error = error_;
  return image_;
}

std::shared_ptr<const RunResources> PrepareRunResources(const TOptionsInfo& options) {
  auto resources = std::make_shared<RunResources>();
  if (options.UseWatermark) {
    auto source = std::make_unique<WatermarkSource>(options.ImageFilename);
    source->Current();  // decoded now, before the first file
    resources->watermark = std::move(source);
  }
  return resources;
}

}  // namespace bv
