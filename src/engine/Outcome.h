#pragma once

#include <QString>

namespace bv {

// How one file of a conversion run ended. The display text of each value is defined once, in
// OutcomeText; the progress list, the command line and the reports all show that text.
enum class Outcome {
  Processing,     // row added, not finished yet
  NotExist,       // no regular file at the input path
  Skipped,        // output existed and the overwrite answer was No / No to All
  Canceled,       // the overwrite question was answered Cancel
  UnknownFormat,  // no image format recognised; nothing written
  Failed,         // writing the output failed; any earlier file at the output path is intact
  Replaced,       // written over a file that existed before
  OK,             // written, no file existed before
};

// The outcome word as the progress list shows it.
QString OutcomeText(Outcome outcome);

// Only files that were written carry sizes and count into the totals.
constexpr bool OutcomeCarriesSizes(Outcome outcome) {
  return outcome == Outcome::OK || outcome == Outcome::Replaced;
}

// A run "succeeded" for a file when it was written or deliberately left alone.
constexpr bool OutcomeIsSuccess(Outcome outcome) {
  return outcome == Outcome::OK || outcome == Outcome::Replaced || outcome == Outcome::Skipped;
}

}  // namespace bv
