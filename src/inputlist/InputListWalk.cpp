/*
 * Walks the Input List depth-first for a run: each file goes to the visitor with the shared
 * sequence counter, each folder is entered, descended into and left, and Reset puts the counter
 * back at folder boundaries when numbering resets.
 */
#include "inputlist/InputListWalk.h"

namespace bv {

namespace {

class Walker {
 public:
  // The counter starts one below startNumber because naming a file advances it before use, so with
  // startNumber 1 the first file gets 1.
  Walker(const WalkNumbering& numbering, IInputListVisitor& visitor)
      : numbering_(numbering), visitor_(visitor), sequence_(numbering.startNumber - 1) {}

  // Returns false once the visitor has asked to stop.
  bool Level(const std::vector<std::unique_ptr<TInputNode>>& nodes, const QString& rel) {
    for (const auto& node : nodes) {
      if (visitor_.Cancelled()) return false;
      if (!node->data.isFolder) {
        visitor_.VisitFile(*node, rel, sequence_);
        continue;
      }
      const QString path =
          rel.isEmpty() ? node->data.displayName : rel + QLatin1Char('/') + node->data.displayName;
      visitor_.EnterFolder(*node, path);
      Reset();
      const bool go = Level(node->children, path);
      Reset();
      visitor_.LeaveFolder(*node, path);
      // LeaveFolder runs before a stop inside the children is passed upward, so every entered
      // folder is also left.
      if (!go) return false;
    }
    return true;
  }

 private:
  void Reset() {
    if (numbering_.resetAtFolders) sequence_ = numbering_.startNumber - 1;
  }

  const WalkNumbering& numbering_;
  IInputListVisitor& visitor_;
  int sequence_;
};

}  // namespace

void WalkInputList(const std::vector<std::unique_ptr<TInputNode>>& topLevel,
                   const WalkNumbering& numbering, IInputListVisitor& visitor) {
  Walker(numbering, visitor).Level(topLevel, QString());
}

int CountFileNodes(const std::vector<std::unique_ptr<TInputNode>>& nodes) {
  int n = 0;
  // Folders count only their files: a folder holding two files and an empty folder gives 2.
  for (const auto& node : nodes) n += node->data.isFolder ? CountFileNodes(node->children) : 1;
  return n;
}

}  // namespace bv
