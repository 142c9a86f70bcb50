#include "ui/convertpage/ConvertRowsModel.h"

namespace bv {

namespace {

const QString& Cell(const RowCells& r, int column) {
  switch (column) {
    case 0: return r.number;
    case 1: return r.input;
    case 2: return r.output;
    case 3: return r.information;
    case 4: return r.oldSize;
    case 5: return r.newSize;
    case 6: return r.ratio;
    default: return r.save;
  }
}

}  // namespace

TConvertRowsModel::TConvertRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

QStringList TConvertRowsModel::Headers() {
  return {QStringLiteral("No."),
          QStringLiteral("Input Filename"),
          QStringLiteral("Output Filename"),
          QStringLiteral("Information"),
          QStringLiteral("Old Size"),
          QStringLiteral("New Size"),
          QStringLiteral("Ratio(%)"),
          QStringLiteral("Save(KB)")};
}

void TConvertRowsModel::Append(std::vector<RowCells> rows) {
  if (rows.empty()) return;
  const int first = int(rows_.size());
  beginInsertRows({}, first, first + int(rows.size()) - 1);
  for (auto& r : rows) rows_.push_back(std::move(r));
  endInsertRows();
}

void TConvertRowsModel::Update(int row, const RowCells& cells) {
  if (row < 0 || std::size_t(row) >= rows_.size()) return;
  rows_[std::size_t(row)] = cells;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TConvertRowsModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int TConvertRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int TConvertRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 8;
}

QVariant TConvertRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) return {};
  const RowCells& r = rows_[std::size_t(index.row())];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    if (role == Qt::ToolTipRole && index.column() != 1 && index.column() != 2) return {};
    return Cell(r, index.column());
  }
  if (role == Qt::TextAlignmentRole) {
    const int c = index.column();
    return int((c == 0 || c >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  return {};
}

QVariant TConvertRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Headers().value(section);
}

}  // namespace bv
