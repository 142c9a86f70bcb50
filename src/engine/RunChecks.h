#pragma once

#include <QString>

namespace bv {

// The messages of the checks made before a conversion run.
inline constexpr const char* kInputListEmptyMessage = "Input List is empty.";
inline constexpr const char* kOutputFolderNotSpecifiedMessage = "Output folder is not specified.";
inline constexpr const char* kFailedToCreateFolderMessage = "Failed to create the folder.";

// Where a refused check sends the keyboard focus.
enum class CheckFocus { None, OutputFolder, Pattern };
// The kind of message box a refusal shows.
enum class CheckMessageKind { Information, Error };

// What "Convert" checks, as read from the page or the command line.
struct ConvertCheckInput {
  int fileCount = 0;
  QString outputFolderText;  // as typed
  // A relative output folder is taken from here when it names an existing folder, else from
  // the current folder.
  QString baseFolder;
  bool useRename = false;
  QString pattern;
  // The command line checks the pattern before it makes the output folder, so that a usage
  // error leaves nothing behind; the page asks about the folder first.
  bool patternBeforeFolder = false;
};

struct ConvertCheckResult {
  bool ok = false;
  // The refusal's message; empty when all checks passed or when the user declined to create
  // the output folder (nothing more is said then).
  QString message;
  CheckMessageKind kind = CheckMessageKind::Information;
  CheckFocus focus = CheckFocus::None;
  // The output folder made absolute and normalised, in native separators; set as soon as it is
  // known, also when a later check failed, so that the page can write it back into its box.
  QString outputFolder;
};

// Asks whether a missing output folder is to be created (Yes and No).
class IFolderCreationQuestion {
 public:
  virtual ~IFolderCreationQuestion() = default;
  virtual bool ConfirmCreate(const QString& question) = 0;
};

// "Output folder "F" does NOT exist.", two line breaks, "Do you want to create it?".
QString MissingFolderQuestion(const QString& folder);

// The checks "Convert" makes, in order; the first that fails stops and says why:
// 1. no file in the Input List; 2. a blank output folder; 3. the folder is made absolute
// (relative to baseFolder) and normalised; 4. a missing folder is created with its parents
// when the user agrees; 5. with "Rename", a pattern without "#" and "*".
ConvertCheckResult CheckConvertStart(const ConvertCheckInput& in,
                                     IFolderCreationQuestion& question);

// What "Rename" checks before it asks for confirmation: 1. no file in the Input List (a list of
// folders only counts as empty); 2. a pattern without "#" and "*", which sends the focus to the
// pattern box.
struct RenameCheckResult {
  bool ok = false;
  QString message;
  CheckFocus focus = CheckFocus::None;
};
RenameCheckResult CheckRenameStart(int fileCount, const QString& pattern);

}  // namespace bv
