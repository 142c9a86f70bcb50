/*
 * Presents the TInputList tree to Qt's item views without copying it. Each index carries a raw
 * pointer to its TInputNode, a row is the node's position in its parent's children (or in the
 * list's top level), and there is one column. Reads come straight from node data, and renames go
 * through the list's rules. ChangeStructure re-points every persistent index to its node's new
 * row, so selection and expansion follow the nodes.
 */
#include "ui/common/InputTreeModel.h"

#include <QHash>

#include "ui/common/Icons.h"

namespace bv {

TInputTreeModel::TInputTreeModel(TInputList& list, QObject* parent)
    : QAbstractItemModel(parent),
      list_(list),
      folderIcon_(ThemedIcon(QStringLiteral("folder"), QStringLiteral("folder"))),
      fileIcon_(ThemedIcon(QStringLiteral("image-x-generic"), QStringLiteral("picture"))) {}

// Top-level nodes have no parent, so their siblings are the list's top level.
const std::vector<std::unique_ptr<TInputNode>>& TInputTreeModel::SiblingsOf(
    const TInputNode* node) const {
  return node->parent != nullptr ? node->parent->children : list_.topLevel();
}

TInputNode* TInputTreeModel::node(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TInputNode*>(index.internalPointer()) : nullptr;
}

// Finds the row by a linear scan of the siblings. Null, or a node missing from its level, gives
// the invalid root index.
QModelIndex TInputTreeModel::indexOf(const TInputNode* node) const {
  if (node == nullptr) return {};
  const auto& siblings = SiblingsOf(node);
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == node) return createIndex(int(i), 0, const_cast<TInputNode*>(node));
  }
  return {};
}

QModelIndex TInputTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const TInputNode* p = node(parent);
  const auto& level = p != nullptr ? p->children : list_.topLevel();
  if (std::size_t(row) >= level.size()) return {};
  return createIndex(row, 0, level[std::size_t(row)].get());
}

// A top-level node's parent is null, and indexOf(nullptr) gives the invalid root index.
QModelIndex TInputTreeModel::parent(const QModelIndex& index) const {
  const TInputNode* n = node(index);
  return n != nullptr ? indexOf(n->parent) : QModelIndex();
}

int TInputTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  const TInputNode* p = node(parent);
  return int(p != nullptr ? p->children.size() : list_.topLevel().size());
}

int TInputTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant TInputTreeModel::data(const QModelIndex& index, int role) const {
  const TInputNode* n = node(index);
  if (n == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return n->data.displayName;
    case Qt::DecorationRole: return n->data.isFolder ? folderIcon_ : fileIcon_;
    case Qt::ToolTipRole: return n->data.fullPath;
    default: return {};
  }
}

// The list decides whether the name is allowed. On refusal renameRefused is emitted and false is
// returned, so the view keeps the old text.
bool TInputTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TInputNode* n = node(index);
  if (n == nullptr || role != Qt::EditRole) return false;
  if (!list_.RenameFolderNode(n, value.toString())) {
    emit renameRefused();
    return false;
  }
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags TInputTreeModel::flags(const QModelIndex& index) const {
  const TInputNode* n = node(index);
  if (n == nullptr) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Editable only when the page enabled folder editing and the list allows this node to be renamed
  // in place.
  if (foldersEditable_ && TInputList::CanRenameInPlace(n)) f |= Qt::ItemIsEditable;
  return f;
}

// Node pointers are read before change() runs, because afterwards the old rows no longer describe
// the nodes. They are only compared as hash keys and never dereferenced, so a deleted node's
// pointer is just a missing key.
void TInputTreeModel::ChangeStructure(const std::function<void()>& change) {
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  QList<const void*> nodes;
  nodes.reserve(before.size());
  for (const QModelIndex& i : before) nodes.append(i.internalPointer());
  change();
  // Where every surviving node stands now; a node that is gone has no place.
  QHash<const void*, int> rows;
  // Records each node's row within its own level. For example, a node moved from row 3 to row 0 of
  // its folder maps to 0.
  std::function<void(const std::vector<std::unique_ptr<TInputNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<TInputNode>>& level) {
        for (std::size_t i = 0; i < level.size(); ++i) {
          rows.insert(level[i].get(), int(i));
          walk(level[i]->children);
        }
      };
  walk(list_.topLevel());
  QModelIndexList after;
  after.reserve(before.size());
  for (const void* n : nodes) {
    const auto it = rows.constFind(n);
    // A node missing from the map was removed, and its persistent index becomes invalid.
    after.append(it == rows.constEnd() ? QModelIndex() : createIndex(*it, 0, const_cast<void*>(n)));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// Uses a reset rather than a layout change, since every node goes and no persistent index can
// survive.
void TInputTreeModel::Clear() {
  beginResetModel();
  list_.Clear();
  endResetModel();
}

}  // namespace bv
