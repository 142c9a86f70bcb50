#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "inputlist/ExtensionList.h"
#include "inputlist/InputListInterfaces.h"
#include "inputlist/SortKey.h"

namespace bv {

// The record every Input List node carries.
struct TMyFileObject {
  QString fullPath;     // files: full path; folders from disk: full path; made folders: name
  QString displayName;  // the node's text
  bool isFolder = false;
  std::int64_t size = 0;  // bytes as the directory listing reports them; 0 for folders
  double modified = 0;    // last-write time, days since 1899-12-30 local time; 0 for folders
  double dateTaken = 0;   // filled on demand by the "Date Taken" sort
};

// A node of the Input List tree: a folder's children are its sub-folders, then its files.
struct TInputNode {
  TMyFileObject data;
  TInputNode* parent = nullptr;
  std::vector<std::unique_ptr<TInputNode>> children;
};

// The Input List of a page: an ordered tree of folder and file nodes with its counts, the
// accepted extension list and the chosen sort key. Runs walk it depth-first in tree order.
class TInputList {
 public:
  std::vector<std::unique_ptr<TInputNode>>& topLevel() { return topLevel_; }
  const std::vector<std::unique_ptr<TInputNode>>& topLevel() const { return topLevel_; }

  // Numbers of file nodes and of folder nodes at all depths.
  int fileCount() const { return fileCount_; }
  int folderCount() const { return folderCount_; }
  bool empty() const { return topLevel_.empty(); }

  // Adds files and folders as the last children of target (nullptr: the top level), folders
  // expanded recursively with the accepted extensions; paths that name nothing are skipped.
  // Explicit files are not checked against the accepted extensions. Returns false when
  // ConfirmDuplicates cancelled the addition (nothing added). A null question answers Yes.
  // `added`, when given, receives the nodes made for the paths themselves. A cancel in the
  // progress stops after the current path and skips the re-sort by `sortKey`.
  bool AddPathsToInputList(const QStringList& paths, TInputNode* target = nullptr,
                           IDuplicateQuestion* question = nullptr,
                           IProgressSink* progress = nullptr,
                           std::vector<TInputNode*>* added = nullptr);

  // Fills a folder node from disk, recursively: sub-folders first, then accepted files,
  // each group in natural order of the upper-cased full paths. Hidden files are included.
  void ExpandFolderNode(TInputNode* node, IProgressSink* progress = nullptr);

  // Asks about names of `paths` already present among target's children (the top level for
  // nullptr): Yes and Yes to All delete the old node, No drops the path, Cancel returns
  // false having changed nothing. Names compare without regard to case.
  bool ConfirmDuplicates(TInputNode* target, QStringList& paths, IDuplicateQuestion* question);

  // Moves every top-level node of `staged` (a list filled elsewhere, for instance on a worker
  // thread) to the end of target's children (nullptr: the top level, a file: its parent),
  // counts included; `staged` is left empty. Returns the moved nodes in order.
  std::vector<TInputNode*> Adopt(TInputList& staged, TInputNode* target);

  // Deletes a node with its subtree; the counts drop by the subtree's nodes.
  void Remove(TInputNode* node);
  // Deletes several nodes; nodes inside another listed node go with it.
  void Remove(const std::vector<TInputNode*>& nodes);
  void Clear();

  // Adds a folder node named "New Folder" (or "New Folder(1)", ... when taken) as the last
  // child of target (nullptr: top level, a file: its parent) and returns it.
  TInputNode* CreateFolder(TInputNode* target);

  // Only folder nodes may be renamed in place.
  static bool CanRenameInPlace(const TInputNode* node);
  // Renames a folder node in place; false (name unchanged) when refused, see the message.
  bool RenameFolderNode(TInputNode* node, const QString& newName);

  // The paths of an external drop that are to be added: first the existing folders, then the
  // other names whose extension is accepted, each group in drop order.
  QStringList FilterDroppedPaths(const QStringList& names) const;

  // The count label: the file count followed by " Files".
  QString FileCountText() const;

  // The folder that receives an addition when `selected` is the selected node.
  static TInputNode* TargetFor(TInputNode* selected);

  // Calls f for every node in depth-first tree order.
  template <class F>
  void ForEachNode(F&& f) const {
    for (const auto& n : topLevel_) VisitNode(n.get(), f);
  }

  ExtensionList acceptedExtensions;
  // The key that additions re-sort by; NoSort leaves the order as added.
  SortKey sortKey = SortKey::NoSort;
  // Set whenever a node is added, deleted or renamed in place, or the list is sorted.
  bool changed = false;

 private:
  template <class F>
  static void VisitNode(TInputNode* n, F& f) {
    f(n);
    for (const auto& c : n->children) VisitNode(c.get(), f);
  }

  std::vector<std::unique_ptr<TInputNode>>& SiblingsOf(TInputNode* parent);
  TInputNode* AppendNode(TInputNode* parent, TMyFileObject record);
  void DeleteNode(TInputNode* node);
  void ExpandFolder(TInputNode* node, IProgressSink* progress, QStringList& chain);

  std::vector<std::unique_ptr<TInputNode>> topLevel_;
  int fileCount_ = 0;
  int folderCount_ = 0;
};

inline constexpr const char* kNameChangeFailedMessage =
    "Name failed to change. It cannot contain \"/\" \"\\\", it must be unque and its file "
    "extension cannot be changed.";

}  // namespace bv
