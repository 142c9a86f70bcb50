#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "imaging/Image.h"

namespace bv::test {

// A gradient test image with distinct corners, so that any flip or turn is visible.
Image MakeGradient(int width, int height, bool withAlpha = false);

// Writes a whole file (the test fails when it cannot) and reads one back (empty when missing).
void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// Runs brisvane-cli with arguments; returns its exit status and collects stdout/stderr.
int RunCli(const QStringList& args, QString* out = nullptr, QString* err = nullptr);

}  // namespace bv::test
