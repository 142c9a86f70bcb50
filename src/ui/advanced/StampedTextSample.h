#pragma once

#include <QObject>
#include <QThreadPool>
#include <memory>

#include "imaging/Image.h"
#include "options/OptionsInfo.h"

namespace bv {

// The text of the text stamp as a conversion would stamp it on one file: the file is loaded and
// the option steps before the text step run on it (off the UI thread, once per file and
// options), then the variables are expanded as the run expands them. Only the latest request is
// answered.
class TStampedTextSample : public QObject {
  Q_OBJECT

 public:
  explicit TStampedTextSample(QObject* parent = nullptr);
  ~TStampedTextSample() override;

  // Asks for options.Text as stamped on `source`, whose output would be `destination` (empty
  // when not known). The answer comes with `ready`.
  void request(const QString& source, const QString& destination, const TOptionsInfo& options);

 signals:
  // The expanded text, or ok false when the file could not be loaded.
  void ready(const QString& text, bool ok);

 private:
  struct Request {
    QString id;  // file, destination and the options of the steps before the text
    QString source;
    QString destination;
    QString text;
  };

  void expand(const std::shared_ptr<const Image>& image);

  QThreadPool pool_;
  Request current_;
  QString loadingId_;
  QString cachedId_;
  std::shared_ptr<const Image> cached_;
  quint64 expandGeneration_ = 0;
};

}  // namespace bv
