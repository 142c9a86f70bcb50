#pragma once

#include <QString>
#include <cstdint>

#include "engine/Outcome.h"

namespace bv {

// One finished file of a conversion run: feeds the progress list, the command line rows, the
// totals and the reports.
struct FileResult {
  int number = 0;  // the row's "No.", counted from 1 in walk order
  Outcome outcome = Outcome::Processing;
  QString input;
  QString output;
  // Sizes in bytes; both 0 unless the outcome carries sizes. -1 when the size could not be read.
  std::int64_t oldSize = 0;
  std::int64_t newSize = 0;
  QString message;  // why a file failed or was not recognised (for logs and reports)
};

}  // namespace bv
