#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "inputlist/InputList.h"

namespace bv {

// What a walk over the Input List tells the run that drives it.
class IInputListVisitor {
 public:
  virtual ~IInputListVisitor() = default;

  // Asked before every node; once true, the walk stops without visiting anything more.
  virtual bool Cancelled() { return false; }
  // A folder node is reached, before its children and before the counter is reset for them.
  // `relPath` is the folder's place below the top level, display names joined by "/"
  // ("A", "A/B").
  virtual void EnterFolder(const TInputNode& folder, const QString& relPath) {
    (void)folder;
    (void)relPath;
  }
  // The walk has returned from a folder's children (also when it was cancelled inside them).
  virtual void LeaveFolder(const TInputNode& folder, const QString& relPath) {
    (void)folder;
    (void)relPath;
  }
  // A file node. `relFolder` is the place of its folder node ("" at the top level); `sequence`
  // is the run's counter, which naming a file advances (ExpandRenamePattern).
  virtual void VisitFile(const TInputNode& file, const QString& relFolder, int& sequence) = 0;
};

// How a run numbers the files it names.
struct WalkNumbering {
  int startNumber = 1;
  // Set the counter back to the start at every folder node, before its children and again
  // after them, so that each folder, and the files that follow a folder among its siblings,
  // count from the start again. The rename run does so unless numbering is continuous; the
  // conversion run only when it mirrors the folders and numbering is not continuous.
  bool resetAtFolders = true;
};

// Visits the Input List depth-first in tree order, as both runs do: at each level the nodes in
// their order, a folder's children where the folder stands. The counter starts at
// startNumber - 1. Folder nodes are entered even when empty; nothing is read from disk.
void WalkInputList(const std::vector<std::unique_ptr<TInputNode>>& topLevel,
                   const WalkNumbering& numbering, IInputListVisitor& visitor);

// The number of file nodes at all depths.
int CountFileNodes(const std::vector<std::unique_ptr<TInputNode>>& nodes);

}  // namespace bv
