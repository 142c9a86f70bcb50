#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/OptionSteps.h"
#include "engine/RunResources.h"
#include "imaging/Image.h"
#include "options/ResizerSettings.h"

namespace bv {

// What one conversion reads besides the two paths; fixed for a whole run.
struct ConvertSettings {
  // The page settings the run was started with. A conversion reads its OutputFormat,
  // UseAdvancedOptions, KeepOriginalDate (file mode only), IOPara and AdvancedOptions.
  TResizerSettings page;
  // Made once per run from the options and shared by every file; null makes each step load
  // what it needs for itself.
  std::shared_ptr<const RunResources> resources;
};

enum class ConvertStatus {
  UnknownFormat,  // no image format recognised (or the file could not be read); nothing written
  Failed,         // encoding or writing failed; an earlier file at the output path is intact
  Written,
};

struct ConvertResult {
  ConvertStatus status = ConvertStatus::UnknownFormat;
  QString error;
  // The image as loaded, before any option step (shown by the conversion preview).
  int loadedWidth = 0;
  int loadedHeight = 0;
  // Option steps that failed; the file was converted without their effect.
  std::vector<StepFailure> stepFailures;
};

// File mode: the conversion proper of one admitted file. Loads `input` into the working image
// `work`, hands the output format parameters to the writer, encodes and writes `output` through
// a temporary file that is renamed into place, and gives the output the input's modification
// time when that is asked for. `work` is reused from file to file; each call resets it. A JPEG
// that the options only crop (IsLosslessCropCase) is cropped without re-encoding instead.
ConvertResult ConvertFile(Image& work, const QString& input, const QString& output,
                          const ConvertSettings& settings);

// Stream mode (the conversion preview): the same conversion into `stream`; nothing is written
// to disk, no date is changed. The working image is cleared afterwards.
ConvertResult ConvertFile(Image& work, const QString& input, const ConvertSettings& settings,
                          std::vector<std::uint8_t>& stream);

// The last-modification time of a file as kept by "Keep original date / time attributes": at
// two-second resolution (odd seconds are truncated), none when it cannot be read.
std::optional<QDateTime> ReadKeptModificationTime(const QString& path);
// Sets a file's last-modification time (creation and access times are left alone).
bool SetModificationTime(const QString& path, const QDateTime& time);

}  // namespace bv
