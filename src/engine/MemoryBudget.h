#pragma once

#include <QString>
#include <cstdint>

namespace bv {

// A run lets files into its worker pool against one memory budget for the whole run, not per
// worker: a file whose conversion would not fit beside those already running waits for them,
// so that several huge pictures are converted one after the other instead of together. A file
// larger than the whole budget still runs, alone.

// The budget when none is given: half of the physical memory (2 GB when it cannot be found).
std::int64_t DefaultMemoryBudget();

// The memory one file's conversion is reckoned to take, from its header alone (no decoding):
// the file read whole, the decoded picture with an alpha plane, and one more picture's worth
// for an operation's result or the encoder. A file whose header names no size counts its bytes.
std::int64_t EstimateConversionMemory(const QString& input);

}  // namespace bv
