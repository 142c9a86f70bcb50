#pragma once

#include <QStringList>

// Each sub-command of brisvane-cli: takes the arguments after its name, returns the exit
// status (0 success, 1 some file failed, 2 usage error).
namespace bv::cli {

int CmdInfo(const QStringList& args);
int CmdConvert(const QStringList& args);
int CmdRename(const QStringList& args);
int CmdOptions(const QStringList& args);
int CmdSettings(const QStringList& args);

// Prints a usage error on stderr and returns 2.
int UsageError(const QString& message);

}  // namespace bv::cli
