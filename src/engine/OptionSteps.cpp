/*
 * Runs the advanced options as one pipeline built on a single ordered table of rows.
 * ApplyAdvancedOptions walks the table to change the image, and AnyStepActive and
 * UnbuiltActiveSteps walk it to ask which steps the options switch on. StepFailureText joins the
 * failures collected on the way into one row message.
 */
#include "engine/OptionSteps.h"

#include <QStringList>
#include <exception>
#include <new>

namespace bv {

std::span<const OptionStep> OptionSteps() {
  // Built on first use, after every row (a constant of another file) is initialised.
  static const OptionStep kSteps[] = {
      kCropStep,       kAdjustColorsStep, kFlipRotateStep, kResizeStep, kCanvasStep,
      kResolutionStep, kBorderStep,       kWatermarkStep,  kTextStep,   kColorDepthStep,
  };
  // The span points into the function-local static array, so it stays valid for the rest of the
  // program.
  return kSteps;
}

QString StepFailureText(const std::vector<StepFailure>& failures) {
  QStringList parts;
  for (const StepFailure& f : failures) {
    QString part = QString::fromStdString(f.step);
    if (!f.message.empty()) part += QStringLiteral(" (%1)").arg(QString::fromStdString(f.message));
    parts << part;
  }
  // No failures give an empty string rather than the bare prefix, so a caller can test the result
  // for emptiness.
  return parts.isEmpty() ? QString()
                         : QStringLiteral("not applied: ") + parts.join(QStringLiteral(", "));
}

std::vector<StepFailure> ApplyAdvancedOptions(Image& image, const TOptionsInfo& options,
                                              const StepContext& context) {
  std::vector<StepFailure> failures;
  for (const OptionStep& step : OptionSteps()) {
    // A row without an operation is skipped before its isActive is asked; such rows are reported
    // through UnbuiltActiveSteps instead.
    if (step.apply == nullptr || !step.isActive(options)) continue;
    try {
      if (!step.apply(image, options, context)) failures.push_back({step.name, {}});
    } catch (const std::bad_alloc&) {
      failures.push_back({step.name, "not enough memory"});
    } catch (const std::exception& e) {
      failures.push_back({step.name, e.what()});
    } catch (...) {
      failures.push_back({step.name, {}});
    }
  }
  return failures;
}

bool AnyStepActive(const TOptionsInfo& options) {
  for (const OptionStep& step : OptionSteps())
    if (step.isActive(options)) return true;
  return false;
}

std::vector<std::string> UnbuiltActiveSteps(const TOptionsInfo& options) {
  std::vector<std::string> names;
  for (const OptionStep& step : OptionSteps()) {
    if (step.apply == nullptr && step.isActive(options)) names.emplace_back(step.name);
  }
  return names;
}

}  // namespace bv
