/*
 * Decides where the settings file lives, reads and writes it, and moves the page settings in and
 * out of the stored program settings. ResolveSettingsFolder is meant to run first, and
 * LoadProgramSettings and SaveProgramSettings then find the one settings file by name inside the
 * SettingsFolders it returns. RestorePageRecords and StorePageRecords turn the page settings, its
 * output format parameters and its advanced options into three text fields of the program settings
 * and back. The folder helpers decide which stored folders are still used, and RemoveUserSettings
 * empties the per-user folder.
 */
#include "app/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "imaging/AtomicWrite.h"
#include "options/RecordIO.h"

namespace bv {

namespace {

// A settings file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxSettingsFileSize = 64 * 1024 * 1024;

// Adds a trailing "/" only when it is missing, so "/home/u/.config" and "/home/u/.config/" both
// become "/home/u/.config/" and names can be joined by plain concatenation.
QString WithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString UserSettingsFolder(const QString& userDataRoot) {
  const QString root = userDataRoot.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           : userDataRoot;
  // No explicit root and no platform location leaves nothing to build on, so callers get an empty
  // string rather than a relative path.
  if (root.isEmpty()) return {};
  return WithSlash(QDir::fromNativeSeparators(root)) + QStringLiteral("Quillfen/Brisvane/");
}

SettingsFolders ResolveSettingsFolder(const QString& programFolder, const QString& userDataRoot) {
  SettingsFolders f;
  f.programFolder = WithSlash(QDir::fromNativeSeparators(
      programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder));
  f.settingsFolder = f.programFolder;
  // Only a regular file counts as the marker; a folder of that name leaves the program
  // non-portable.
  if (QFileInfo(f.programFolder + kPortableMarker).isFile()) {
    f.portable = true;
    return f;
  }
  const QString candidate = UserSettingsFolder(userDataRoot);
  // Without a per-user folder, and likewise when it cannot be created below, settings stay in the
  // program folder set above.
  if (candidate.isEmpty()) return f;
  // The per-user configuration folder itself may not exist yet on a fresh account; it is made
  // along with ours, as the desktop's conventions expect.
  if (QFileInfo(candidate).isDir() || (QDir().mkpath(candidate) && QFileInfo(candidate).isDir()))
    f.settingsFolder = candidate;
  return f;
}

bool ReadProgramSettingsFile(const QString& path, TProgramSettings& out) {
  QFile file(path);
  // The size is checked after opening but before readAll, so an oversized file is never loaded
  // into memory and is treated as unreadable.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsFileSize) return false;
  return ReadRecord(file.readAll(), out);
}

bool WriteProgramSettingsFile(const QString& path, const TProgramSettings& settings,
                              QString* error) {
  QByteArray bytes;
  WriteRecord(settings, bytes);
  return WriteFileAtomically(path, bytes, error);
}

TProgramSettings LoadProgramSettings(const SettingsFolders& folders) {
  TProgramSettings settings;
  QString path = folders.settingsFolder + kSettingsFileName;
  // A settings folder without the file falls back to a copy beside the program, while saving
  // always writes to the settings folder, so the next load finds that saved copy first.
  if (!QFileInfo(path).isFile()) path = folders.programFolder + kSettingsFileName;
  if (QFileInfo(path).isFile()) ReadProgramSettingsFile(path, settings);
  return settings;
}

bool SaveProgramSettings(const TProgramSettings& settings, const SettingsFolders& folders) {
  return WriteProgramSettingsFile(folders.settingsFolder + kSettingsFileName, settings);
}

TResizerSettings RestorePageRecords(const TProgramSettings& settings) {
  TResizerSettings page;
  TextToRecord(settings.ResizerSettings1, page);
  TIOParas io;
  TextToRecord(settings.ResizerSettings2, io);
  TOptionsInfo options;
  TextToRecord(settings.ResizerSettings3, options);
  page.IOPara = io;
  page.AdvancedOptions = options;
  // A stored output folder that no longer exists is not taken up: the user chooses again
  // rather than have it created behind their back.
  if (!page.OutputFolder.isEmpty() && !QFileInfo(page.OutputFolder).isDir())
    page.OutputFolder.clear();
  return page;
}

void StorePageRecords(const TResizerSettings& page, TProgramSettings& settings) {
  settings.ResizerSettings1 = RecordToText(page);
  settings.ResizerSettings2 = RecordToText(page.IOPara);
  settings.ResizerSettings3 = RecordToText(page.AdvancedOptions);
}

QString StoredOutputFolder(const QString& typed) {
  const QString folder = typed.trimmed();
  // Unlike UsableLastAccessFolder, a relative path is accepted here; QFileInfo resolves it against
  // the current folder, so " out " is kept as "out" only while ./out exists.
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString UsableLastAccessFolder(const QString& folder) {
  return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir() ? folder
                                                                                        : QString();
}

void RemoveUserSettings(const QString& userDataRoot) {
  const QString folder = UserSettingsFolder(userDataRoot);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  // Hidden and special files are not listed, so they stay, as do sub-folders.
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
  // The result of each removal is not checked, so one file that cannot be removed does not stop
  // the rest.
  for (const QFileInfo& fi : files) QFile::remove(fi.absoluteFilePath());
}

}  // namespace bv
