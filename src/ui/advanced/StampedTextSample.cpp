/*
 * Computes, off the UI thread, the text of the text stamp as a conversion would stamp it on one
 * file. request builds an id from both paths, the file's size and modification time and the stored
 * options of the steps before the text; the same id reuses the cached working image or the load
 * already running, and a new id loads the file and runs those steps on a single-thread pool. With
 * an image at hand, expand runs ExpandTextVariables on the same pool, and a generation counter
 * lets only the latest expansion emit ready. Pool tasks touch no fields: they work on copies and
 * hand results back through queued calls.
 */
#include "ui/advanced/StampedTextSample.h"

#include <QFileInfo>

#include "engine/OptionSteps.h"
#include "engine/TextVariables.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"
#include "options/AdvancedOptionsRules.h"

namespace bv {

namespace {

// The options of the steps that run before the text: the text and colour depth (which comes
// after it) switched off and at their defaults, so that editing the text keeps the loaded file.
TOptionsInfo StepsBeforeText(const TOptionsInfo& o) {
  TOptionsInfo steps = o;
  // Resetting these fields to a default TOptionsInfo keeps them out of the id, so changing only
  // the text or colour depth reuses the loaded image.
  const TOptionsInfo fresh;
  steps.UseText = false;
  steps.Text = fresh.Text;
  steps.TextAlign = fresh.TextAlign;
  steps.TextPosition = fresh.TextPosition;
  steps.TextShadow = fresh.TextShadow;
  steps.TextColor = fresh.TextColor;
  steps.TextX = fresh.TextX;
  steps.TextY = fresh.TextY;
  steps.TextBackground = fresh.TextBackground;
  steps.TextBackgroundColor = fresh.TextBackgroundColor;
  steps.TextRound = fresh.TextRound;
  steps.TextFont = fresh.TextFont;
  steps.TextStyle = fresh.TextStyle;
  steps.TextSize = fresh.TextSize;
  steps.TextTrans = fresh.TextTrans;
  steps.UseColorDepth = false;
  steps.colorDepthIndex = fresh.colorDepthIndex;
  return steps;
}

// The working image as the text step would get it; null when the file cannot be loaded.
std::shared_ptr<const Image> LoadUpToText(const QString& source, const QString& destination,
                                          const TOptionsInfo& steps) {
  auto image = std::make_shared<Image>();
  const std::string path = NativePath(source);
  // The extension is compared in upper case, so ".psd" also goes through LoadPsdImage; every other
  // file goes through LoadImage with default options.
  const bool loaded = source.toUpper().endsWith(QLatin1String(".PSD"))
                          ? LoadPsdImage(path, *image)
                          : LoadImage(path, *image, LoadOptions{});
  // An empty image counts as a failed load.
  if (!loaded || image->isEmpty()) return nullptr;
  StepContext context;
  context.inputPath = source;
  context.outputPath = destination;
  ApplyAdvancedOptions(*image, steps, context);
  return image;
}

}  // namespace

TStampedTextSample::TStampedTextSample(QObject* parent) : QObject(parent) {
  // One thread makes a load and the expansion after it run in order, and lets clear() drop queued
  // tasks that have not started.
  pool_.setMaxThreadCount(1);
}

TStampedTextSample::~TStampedTextSample() {
  // Queued tasks are dropped and the running one is waited for before the members it was started
  // from go away.
  pool_.clear();
  pool_.waitForDone();
}

void TStampedTextSample::request(const QString& source, const QString& destination,
                                 const TOptionsInfo& options) {
  const TOptionsInfo steps = StepsBeforeText(options);
  // The id joins these parts with newlines; a file rewritten on disk gets another size or time and
  // so a new id, which loads it again.
  const QFileInfo info(source);
  // A file changed on disk since it was loaded is loaded again.
  current_.id = source + QLatin1Char('\n') + destination + QLatin1Char('\n') +
                QString::number(info.size()) + QLatin1Char('\n') +
                QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
                QString::fromLatin1(StoreOptionsAside(steps).toBase64());
  current_.source = source;
  current_.destination = destination;
  // The text is not part of the id, so editing it only needs a new expansion.
  current_.text = options.Text;

  // A cached null image means the load failed: the answer is false at once, and the generation is
  // raised so no pending expansion for older text emits after it.
  if (cachedId_ == current_.id) {
    if (cached_) {
      expand(cached_);
    } else {
      ++expandGeneration_;
      emit ready(QString(), false);
    }
    return;
  }
  // The load's completion compares against current_.id, so it answers this request itself.
  if (loadingId_ == current_.id) return;  // answered when that load ends
  loadingId_ = current_.id;
  cached_.reset();
  cachedId_.clear();
  // clear() drops a load or expansion not yet started; one already running finishes, but its
  // result is ignored because loadingId_ no longer matches.
  pool_.clear();
  const QString id = current_.id;
  pool_.start([this, id, source, destination, steps] {
    std::shared_ptr<const Image> image = LoadUpToText(source, destination, steps);
    QMetaObject::invokeMethod(
        this,
        [this, id, image] {
          if (loadingId_ != id) return;
          loadingId_.clear();
          // A failed load is cached too (as null), so the same file is not tried again until its
          // id changes.
          cachedId_ = id;
          cached_ = image;
          // The result stays cached but is not answered when the latest request has another id.
          if (current_.id != id) return;
          if (image) {
            expand(image);
          } else {
            ++expandGeneration_;
            emit ready(QString(), false);
          }
        },
        Qt::QueuedConnection);
  });
}

void TStampedTextSample::expand(const std::shared_ptr<const Image>& image) {
  // Each expansion takes a new generation; only the one still current when it ends emits ready.
  const quint64 generation = ++expandGeneration_;
  // A copy of the request, so later requests do not change the text or paths this task works on.
  const Request r = current_;
  pool_.start([this, generation, r, image] {
    // The shared pointer keeps the image alive even if cached_ is replaced meanwhile.
    const QString text = ExpandTextVariables(r.text, *image, r.source, r.destination);
    QMetaObject::invokeMethod(
        this,
        [this, generation, text] {
          if (generation == expandGeneration_) emit ready(text, true);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace bv
