#pragma once

class QLineEdit;

namespace bv {

// Completes folder paths in an edit box as they are typed (folders only); Tab takes the
// highlighted completion.
void InstallFolderCompletion(QLineEdit* edit);

}  // namespace bv
