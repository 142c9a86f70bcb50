#pragma once

#include <QString>

#include "options/OptionsInfo.h"

namespace bv {

// The messages of loading an options file, shown as error boxes.
inline const QString kOptionsFileMissing = QStringLiteral("File does NOT exist.");
inline const QString kOptionsFileCorrupt =
    QStringLiteral("Cannot read from the file, it may be corrupted.");

// Writes the record as an options file ("*.ccf"): one property stream of class TOptionsInfo.
// The file is written beside the target and renamed over it when complete, so a failed save
// leaves any earlier file as it was. Returns false (with a reason in *error) on failure.
bool SaveOptionsFile(const QString& path, const TOptionsInfo& record, QString* error = nullptr);

// Reads an options file into out. On failure out is unchanged and *message is
// kOptionsFileMissing or kOptionsFileCorrupt.
bool LoadOptionsFile(const QString& path, TOptionsInfo& out, QString* message = nullptr);

}  // namespace bv
