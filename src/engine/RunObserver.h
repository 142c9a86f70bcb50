#pragma once

#include <QString>

#include "engine/FileResult.h"

namespace bv {

// The answers of the overwrite question.
enum class OverwriteAnswer { Yes, No, Cancel, NoToAll, YesToAll };

// The user's side of a conversion run: the progress dialog, the command line and the tests each
// implement it. The driver calls it from its own thread, one call at a time, rows in walk order;
// the question and the error box block the driver until they are answered (a window answers
// them on its UI thread while the conversion workers go on with the files already admitted).
class IRunObserver {
 public:
  virtual ~IRunObserver() = default;

  // A file's "Processing" row; `number` is the count of finished rows + 1.
  virtual void RowStarted(int number, const QString& input, const QString& output) = 0;
  // The same row, finished with its outcome and sizes.
  virtual void RowFinished(const FileResult& result) = 0;
  // "<output>" alreay exists , overwrite?  (buttons Yes, No, Cancel, No to All, Yes to All)
  virtual OverwriteAnswer AskOverwrite(const QString& outputPath, const QString& question) = 0;
  // An error box with one OK button.
  virtual void ShowError(const QString& message) = 0;
  // Called after each file that went through conversion (written or failed): the place where a
  // window keeps the machine awake.
  virtual void FileConverted() {}
};

}  // namespace bv
