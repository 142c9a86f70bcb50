#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>

#include "inputlist/InputList.h"

namespace bv {

// The Input List as the tree view shows it: one row per node, the node's display name with a
// folder or picture icon. The list itself stays the model of record; every change to its shape
// goes through ChangeStructure so that the view keeps its expanded folders and selection.
class TInputTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TInputTreeModel(TInputList& list, QObject* parent = nullptr);

  TInputList& list() { return list_; }
  TInputNode* node(const QModelIndex& index) const;
  QModelIndex indexOf(const TInputNode* node) const;

  // Folder names may be edited in place (the Batch Convert page).
  void setFoldersEditable(bool editable) { foldersEditable_ = editable; }

  // Runs a change of the list's shape (nodes added, deleted or reordered); nodes that survive
  // keep their place in the view's selection and expansion.
  void ChangeStructure(const std::function<void()>& change);
  // Empties the list.
  void Clear();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // An in-place rename was refused by the list's rules; the node keeps its old name.
  void renameRefused();

 private:
  const std::vector<std::unique_ptr<TInputNode>>& SiblingsOf(const TInputNode* node) const;

  TInputList& list_;
  bool foldersEditable_ = false;
  QIcon folderIcon_;
  QIcon fileIcon_;
};

}  // namespace bv
