#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/FileResult.h"
#include "engine/RunStatistics.h"

namespace bv {

// Writes the rows and totals of a run to FILE.csv or FILE.json (chosen by the extension, case
// ignored), through a temporary file renamed into place. False, with a message, on failure.
bool WriteRunReport(const QString& path, const std::vector<FileResult>& rows,
                    const RunStatistics& stats, std::int64_t elapsedMs, bool cancelled,
                    QString* error = nullptr);

// True when the path ends in ".csv" or ".json".
bool IsRunReportPath(const QString& path);

}  // namespace bv
