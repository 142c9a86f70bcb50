#pragma once

#include <QString>

namespace bv {

// Moves a file or folder to the user's trash, from where the desktop can restore it. False, with
// the item left where it was, when it cannot go there; nothing is ever deleted for good.
bool MoveToTrash(const QString& path);

}  // namespace bv
