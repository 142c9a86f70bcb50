#pragma once

#include <QString>

#include "options/ProgramSettings.h"
#include "options/ResizerSettings.h"

namespace bv {

inline const QString kSettingsFileName = QStringLiteral("BrisvaneSettings.db");
inline const QString kPortableMarker = QStringLiteral("Portable.db");

// Where the program lives and where its settings file is written; both end with "/".
struct SettingsFolders {
  QString programFolder;
  QString settingsFolder;
  bool portable = false;
};

// The per-user settings folder, "Quillfen/Brisvane/" under the per-user configuration folder
// (userDataRoot, or the platform's when empty). Empty when the platform names none.
QString UserSettingsFolder(const QString& userDataRoot = {});

// Decides once where settings live: beside the program when a file "Portable.db" is there,
// else the per-user folder (created when missing), else the program folder. programFolder
// defaults to the executable's folder and userDataRoot to the platform's configuration folder;
// tests pass their own.
SettingsFolders ResolveSettingsFolder(const QString& programFolder = {},
                                      const QString& userDataRoot = {});

// Reads BrisvaneSettings.db from the settings folder, or else from the program folder; a missing,
// unreadable or corrupt file gives a record with all defaults. Never fails, reports nothing.
TProgramSettings LoadProgramSettings(const SettingsFolders& folders);

// Writes BrisvaneSettings.db in the settings folder through a temporary file renamed into place,
// so a failed save never leaves a truncated file. Returns false when it could not be written.
bool SaveProgramSettings(const TProgramSettings& settings, const SettingsFolders& folders);

// One settings file read or written as such: the property stream of a TProgramSettings.
// Reading leaves out unchanged on failure.
bool ReadProgramSettingsFile(const QString& path, TProgramSettings& out);
bool WriteProgramSettingsFile(const QString& path, const TProgramSettings& settings,
                              QString* error = nullptr);

// The live page settings from the three page-settings strings; each of the three records falls
// back to its defaults on its own when its text cannot be read (an empty text included). An
// OutputFolder that names no existing folder comes back empty.
TResizerSettings RestorePageRecords(const TProgramSettings& settings);

// Renders the page settings, its output format parameters and its advanced options as the text
// forms of ResizerSettings1, ResizerSettings2 and ResizerSettings3.
void StorePageRecords(const TResizerSettings& page, TProgramSettings& settings);

// OutputFolder as it is stored at close: the typed text trimmed, but empty unless it names an
// existing folder.
QString StoredOutputFolder(const QString& typed);

// LastAccessFolder as it is used at start: kept only when it is an absolute path of an existing
// folder, otherwise cleared.
QString UsableLastAccessFolder(const QString& folder);

// Deletes every non-hidden file directly inside the per-user settings folder; sub-folders, the
// folder itself and the program folder stay. Failures are ignored.
void RemoveUserSettings(const QString& userDataRoot = {});

}  // namespace bv
