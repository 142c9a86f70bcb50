#pragma once

#include <QString>
#include <QStringList>

#include "options/ResizerSettings.h"

namespace bv {

// Builds the page settings of a command-line run on top of s: first the page records of each
// settings file (settingsFiles, as the program restores them at start), then each options file
// into s.AdvancedOptions, then each "NAME=VALUE" of setArgs in order. On the first failure it
// stops with *error naming the file or argument at fault; s may then hold the steps before it.
bool ApplyPageSettingsArgs(const QStringList& optionsFiles, const QStringList& settingsFiles,
                           const QStringList& setArgs, TResizerSettings& s, QString* error);

}  // namespace bv
