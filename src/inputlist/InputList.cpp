/*
 * Maintains a tree of TInputNode records. Each node is owned by a unique_ptr, either in topLevel_
 * or in its parent's children, and fileCount_ and folderCount_ are kept in step with the tree.
 * AddPathsToInputList first settles the target folder. ConfirmDuplicates then resolves name
 * clashes and deletes the replaced nodes, each path becomes a node, ExpandFolder fills folders
 * recursively, and the list is sorted by sortKey. Adopt, Remove, Clear, CreateFolder and
 * RenameFolderNode edit the same tree, and the edits set changed.
 */
#include "inputlist/InputList.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "imaging/FileSystem.h"
#include "inputlist/DateTimeValue.h"
#include "inputlist/FileDateTaken.h"
#include "inputlist/FileNames.h"
#include "inputlist/NaturalCompare.h"
#include "inputlist/Sorting.h"

namespace bv {

namespace {

// Counts the folder and file nodes of a subtree, the root included.
void CountSubtree(const TInputNode* node, int& folders, int& files) {
  // The node itself is counted, so a single file gives files = 1.
  if (node->data.isFolder)
    ++folders;
  else
    ++files;
  for (const auto& c : node->children) CountSubtree(c.get(), folders, files);
}

// A record with its sort key, the upper-cased full path as UTF-8, computed once.
struct KeyedRecord {
  QByteArray key;
  TMyFileObject record;
};

KeyedRecord Keyed(TMyFileObject record) {
  // Computed once per record instead of in every comparison of the sort.
  QByteArray key = record.fullPath.toUpper().toUtf8();
  return {std::move(key), std::move(record)};
}

void SortByUpperPath(std::vector<KeyedRecord>& records) {
  // stable_sort keeps the listing order of records whose keys compare equal.
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return NaturalCompareBytes(a.key, b.key) < 0;
  });
}

QString WithTrailingSlash(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Trims blanks and control characters at both ends.
QString TrimControls(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s.at(b).unicode() <= 32) ++b;
  while (e > b && s.at(e - 1).unicode() <= 32) --e;
  return s.mid(b, e - b);
}

}  // namespace

std::vector<std::unique_ptr<TInputNode>>& TInputList::SiblingsOf(TInputNode* parent) {
  // A null parent stands for the top level.
  return parent != nullptr ? parent->children : topLevel_;
}

TInputNode* TInputList::AppendNode(TInputNode* parent, TMyFileObject record) {
  auto node = std::make_unique<TInputNode>();
  node->data = std::move(record);
  node->parent = parent;
  // The raw pointer stays valid after the push_back: a reallocation moves only the unique_ptr, not
  // the node.
  TInputNode* raw = node.get();
  SiblingsOf(parent).push_back(std::move(node));
  changed = true;
  return raw;
}

void TInputList::DeleteNode(TInputNode* node) {
  auto& siblings = SiblingsOf(node->parent);
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [node](const auto& p) { return p.get() == node; });
  // A node that is not among its parent's children is left alone, and the counters stay untouched.
  if (it == siblings.end()) return;
  int folders = 0;
  int files = 0;
  CountSubtree(node, folders, files);
  // The counters are clamped at 0, so they never go negative.
  folderCount_ = std::max(0, folderCount_ - folders);
  fileCount_ = std::max(0, fileCount_ - files);
  // Erasing the unique_ptr destroys the whole subtree, and any pointer into it dangles from here
  // on.
  siblings.erase(it);
  changed = true;
}

QStringList TInputList::FilterDroppedPaths(const QStringList& names) const {
  QStringList folders;
  QStringList files;
  for (const QString& name : names) {
    // Folders are taken whatever their name, and files only with an accepted extension. Anything
    // else is dropped, and all folders come before all files in the result.
    if (StatPath(name).isDir)
      folders.append(name);
    else if (acceptedExtensions.acceptsFile(name))
      files.append(name);
  }
  return folders + files;
}

QString TInputList::FileCountText() const {
  return QString::number(fileCount_) + QStringLiteral(" Files");
}

TInputNode* TInputList::TargetFor(TInputNode* selected) {
  if (selected == nullptr) return nullptr;
  // A selected file gives its parent folder, which is null for a top-level file.
  return selected->data.isFolder ? selected : selected->parent;
}

bool TInputList::AddPathsToInputList(const QStringList& paths, TInputNode* target,
                                     IDuplicateQuestion* question, IProgressSink* progress,
                                     std::vector<TInputNode*>* added) {
  if (target != nullptr && !target->data.isFolder) target = target->parent;
  QStringList list = paths;
  // ConfirmDuplicates may delete existing nodes and shorten the list. Cancel returns false before
  // anything is added.
  if (!ConfirmDuplicates(target, list, question)) return false;
  if (list.isEmpty()) return true;

  if (progress != nullptr) {
    progress->Begin(QStringLiteral("Adding to Input List ..."));
    progress->Pump();
    progress->Pump();
  }
  bool cancelled = false;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString& p = list.at(i);
    TMyFileObject record;
    record.fullPath = p;
    record.displayName = DisplayNameFor(p);
    const FileStatus status = StatPath(p);
    if (status.isDir) {
      record.isFolder = true;
      TInputNode* node = AppendNode(target, std::move(record));
      if (added != nullptr) added->push_back(node);
      // The folder itself is counted after its expansion has counted its contents.
      ExpandFolderNode(node, progress);
      ++folderCount_;
    } else if (status.isFile) {
      record.size = status.size;
      record.modified = ToDateTimeValue(status.modified);
      TInputNode* node = AppendNode(target, std::move(record));
      if (added != nullptr) added->push_back(node);
      ++fileCount_;
    }
    if (progress != nullptr) {
      // The percent is taken before the current path counts: with 4 paths it reports 0, 25, 50 and
      // 75, then 100 after the loop.
      progress->SetPercent(static_cast<int>(i * 100 / list.size()));
      if (progress->Cancelled()) {
        cancelled = true;
        break;
      }
    }
  }
  if (progress != nullptr) progress->SetPercent(100);

  // After a cancel the nodes added so far stay unsorted, and the call still returns true.
  if (!cancelled && sortKey != SortKey::NoSort) SortInputList(*this, sortKey, progress);
  return true;
}

void TInputList::ExpandFolderNode(TInputNode* node, IProgressSink* progress) {
  QStringList chain;
  ExpandFolder(node, progress, chain);
}

void TInputList::ExpandFolder(TInputNode* node, IProgressSink* progress, QStringList& chain) {
  if (node == nullptr) return;
  // The trailing slash lets entry names be appended directly to form child paths.
  const QString folder = WithTrailingSlash(node->data.fullPath);
  if (!StatPath(folder).isDir) return;
  // A folder reached again through a link to one of its ancestors stays empty; expanding it
  // would never end.
  const QString canonical = CanonicalPath(folder);
  // chain holds the canonical paths of the folders on the current recursion path. A link back to
  // any of them ends the descent.
  if (chain.contains(canonical)) return;
  if (progress != nullptr) progress->Pump();

  // Listed through the file-system layer, so that a name which is not UTF-8 is kept as it is
  // and converted like any other instead of vanishing.
  std::vector<FolderEntry> entries;
  ListFolder(folder, entries);
  std::vector<KeyedRecord> folders;
  std::vector<KeyedRecord> files;
  for (const FolderEntry& entry : entries) {
    TMyFileObject record;
    record.fullPath = folder + entry.name;
    record.displayName = entry.name;
    if (entry.status.isDir) {
      record.isFolder = true;
      // Subfolders are taken whatever their name; only files are filtered by extension.
      folders.push_back(Keyed(std::move(record)));
    } else if (entry.status.isFile && acceptedExtensions.acceptsFile(entry.name)) {
      record.size = entry.status.size;
      record.modified = ToDateTimeValue(entry.status.modified);
      files.push_back(Keyed(std::move(record)));
    }
  }
  SortByUpperPath(folders);
  SortByUpperPath(files);

  // The folder is pushed only while its subfolders expand. So the same folder reached through two
  // links that are not ancestors is expanded twice.
  chain.append(canonical);
  for (auto& keyed : folders) {
    // A cancel stops both loops, leaving this folder partly filled; nodes added so far stay.
    if (progress != nullptr && progress->Cancelled()) break;
    TInputNode* child = AppendNode(node, std::move(keyed.record));
    ExpandFolder(child, progress, chain);
    // As at the top level, a subfolder is counted after its own contents.
    ++folderCount_;
  }
  // Popped before the files, since files never recurse.
  chain.removeLast();
  for (auto& keyed : files) {
    if (progress != nullptr && progress->Cancelled()) break;
    AppendNode(node, std::move(keyed.record));
    ++fileCount_;
  }
}

bool TInputList::ConfirmDuplicates(TInputNode* target, QStringList& paths,
                                   IDuplicateQuestion* question) {
  QHash<QString, TInputNode*> names;
  for (const auto& child : SiblingsOf(target)) {
    // When existing siblings share a name ignoring case, only the first is matched.
    const QString key = child->data.displayName.toUpper();
    if (!names.contains(key)) names.insert(key, child.get());
  }

  std::vector<TInputNode*> doomed;
  QSet<TInputNode*> doomedSet;
  QStringList kept;
  bool yesToAll = false;
  for (const QString& p : paths) {
    const QString name = DisplayNameFor(p);
    TInputNode* existing = names.value(name.toUpper(), nullptr);
    if (existing == nullptr) {
      kept.append(p);
      continue;
    }
    // With no question object, or after "Yes to all", every clash is replaced without asking.
    DuplicateAnswer answer = DuplicateAnswer::YesToAll;
    if (!yesToAll && question != nullptr) {
      answer = question->Ask(QLatin1Char('"') + name +
                             QStringLiteral("\" is already in the Input List, replace ?"));
    }
    switch (answer) {
      case DuplicateAnswer::Cancel: return false;
      // "No" leaves the existing node in place and drops this path from the list.
      case DuplicateAnswer::No: continue;
      case DuplicateAnswer::YesToAll: yesToAll = true; break;
      case DuplicateAnswer::Yes: break;
    }
    // Two incoming paths with the same name hit the same node, which is queued for deletion once.
    if (!doomedSet.contains(existing)) {
      doomedSet.insert(existing);
      doomed.push_back(existing);
    }
    kept.append(p);
  }

  paths = kept;
  // Deleting only after the loop means a Cancel partway through leaves both the tree and paths
  // unchanged.
  for (TInputNode* node : doomed) DeleteNode(node);
  return true;
}

std::vector<TInputNode*> TInputList::Adopt(TInputList& staged, TInputNode* target) {
  // Adopt moves every top-level node of staged under the resolved target. Ownership and the file
  // and folder counts pass from staged to this list, and staged ends up empty.
  target = TargetFor(target);
  std::vector<TInputNode*> moved;
  auto& siblings = SiblingsOf(target);
  for (auto& node : staged.topLevel_) {
    node->parent = target;
    moved.push_back(node.get());
    siblings.push_back(std::move(node));
  }
  if (!moved.empty()) changed = true;
  fileCount_ += staged.fileCount_;
  folderCount_ += staged.folderCount_;
  // The moved-from unique_ptrs are null; clearing removes them.
  staged.topLevel_.clear();
  staged.fileCount_ = 0;
  staged.folderCount_ = 0;
  return moved;
}

void TInputList::Remove(TInputNode* node) {
  if (node != nullptr) DeleteNode(node);
}

void TInputList::Remove(const std::vector<TInputNode*>& nodes) {
  // A node whose ancestor is also listed is skipped. Deleting the ancestor destroys it, and
  // deleting it again afterwards would touch freed memory.
  const QSet<TInputNode*> listed(nodes.begin(), nodes.end());
  std::vector<TInputNode*> roots;
  for (TInputNode* node : nodes) {
    if (node == nullptr) continue;
    bool insideListed = false;
    for (TInputNode* p = node->parent; p != nullptr; p = p->parent) {
      if (listed.contains(p)) {
        insideListed = true;
        break;
      }
    }
    if (!insideListed && std::find(roots.begin(), roots.end(), node) == roots.end()) {
      roots.push_back(node);
    }
  }
  // Only roots are deleted, each one together with its whole subtree.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) DeleteNode(*it);
}

void TInputList::Clear() {
  if (!topLevel_.empty()) changed = true;
  topLevel_.clear();
  fileCount_ = 0;
  folderCount_ = 0;
}

TInputNode* TInputList::CreateFolder(TInputNode* target) {
  target = TargetFor(target);
  QSet<QString> taken;
  for (const auto& child : SiblingsOf(target)) taken.insert(child->data.displayName.toUpper());
  QString name = QStringLiteral("New Folder");
  // Name clashes are checked ignoring case: with "NEW FOLDER" and "New Folder(1)" present, the
  // result is "New Folder(2)".
  for (int n = 1; taken.contains(name.toUpper()); ++n) {
    name = QStringLiteral("New Folder(%1)").arg(n);
  }
  TMyFileObject record;
  // No folder is made on disk here; fullPath holds just the name.
  record.fullPath = name;
  record.displayName = name;
  record.isFolder = true;
  TInputNode* node = AppendNode(target, std::move(record));
  ++folderCount_;
  return node;
}

bool TInputList::CanRenameInPlace(const TInputNode* node) {
  return node != nullptr && node->data.isFolder;
}

bool TInputList::RenameFolderNode(TInputNode* node, const QString& newName) {
  if (!CanRenameInPlace(node)) return false;
  if (TrimControls(newName).isEmpty()) return false;
  if (newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\'))) return false;
  // The extension must stay the same ignoring case: "Trip.2020" may become "Holiday.2020" but not
  // "Holiday".
  if (ExtensionOf(newName).compare(ExtensionOf(node->data.displayName), Qt::CaseInsensitive) != 0) {
    return false;
  }
  // Only other siblings count, so a folder may be renamed to its own name in a different case.
  for (const auto& sibling : SiblingsOf(node->parent)) {
    if (sibling.get() != node &&
        sibling->data.displayName.compare(newName, Qt::CaseInsensitive) == 0) {
      return false;
    }
  }
  // Only the shown name changes; fullPath keeps its old value.
  node->data.displayName = newName;
  changed = true;
  return true;
}

}  // namespace bv
