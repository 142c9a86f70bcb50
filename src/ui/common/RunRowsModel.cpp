/*
 * Table model of string rows for a run's progress list, plus optional per-row tooltips.
 * AppendRows, UpdateRow and Clear emit the signals attached views need. data() picks the display
 * text, the tooltip (the full cell for path columns, else the row's tip) and the alignment.
 * ConfigureRunTable binds a view to the model with fixed row heights and per-column widths.
 */
#include "ui/common/RunRowsModel.h"

#include <QHeaderView>
#include <QTableView>

namespace bv {

TRunRowsModel::TRunRowsModel(QStringList headers, QSet<int> rightAligned, QSet<int> pathColumns,
                             QObject* parent)
    : QAbstractTableModel(parent),
      headers_(std::move(headers)),
      rightAligned_(std::move(rightAligned)),
      pathColumns_(std::move(pathColumns)) {}

void TRunRowsModel::AppendRows(std::vector<QStringList> rows) {
  // An empty batch returns without signalling, since beginInsertRows needs last >= first.
  if (rows.empty()) return;
  const int first = int(rows_.size());
  // Example: with 3 rows present, appending 2 announces rows 3 to 4 in one insert.
  beginInsertRows({}, first, first + int(rows.size()) - 1);
  for (auto& r : rows) rows_.push_back(std::move(r));
  endInsertRows();
}

void TRunRowsModel::UpdateRow(int row, QStringList cells) {
  // Rows outside 0..size-1 are ignored quietly.
  if (row < 0 || std::size_t(row) >= rows_.size()) return;
  rows_[std::size_t(row)] = std::move(cells);
  // One signal covers all the row's columns; a cell list shorter than the headers just shows empty
  // cells, as data() uses value().
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Tips are keyed by row index, and UpdateRow leaves them in place; only an empty tip or Clear
// removes them.
void TRunRowsModel::SetRowTip(int row, const QString& tip) {
  if (tip.isEmpty())
    tips_.remove(row);
  else
    tips_.insert(row, tip);
}

void TRunRowsModel::Clear() {
  beginResetModel();
  rows_.clear();
  tips_.clear();
  endResetModel();
}

int TRunRowsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : int(rows_.size());
}

int TRunRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TRunRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) return {};
  const QStringList& r = rows_[std::size_t(index.row())];
  const int c = index.column();
  // QStringList::value returns an empty string for a column the row has no cell for.
  if (role == Qt::DisplayRole) return r.value(c);
  if (role == Qt::ToolTipRole) {
    // Path columns always show the full path and never the row's tip.
    if (pathColumns_.contains(c)) return r.value(c);
    const auto tip = tips_.constFind(index.row());
    return tip != tips_.cend() ? QVariant(*tip) : QVariant();
  }
  if (role == Qt::TextAlignmentRole)
    return int((rightAligned_.contains(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

QVariant TRunRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return headers_.value(section);
}

void ConfigureRunTable(QTableView* view, TRunRowsModel* model,
                       const std::function<int(int column)>& width) {
  view->setModel(model);
  view->setShowGrid(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->setTextElideMode(Qt::ElideMiddle);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row gets the same fixed height, one text line plus 6 pixels, so the view never measures
  // rows as they arrive.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  QHeaderView* h = view->horizontalHeader();
  h->setHighlightSections(false);
  h->setStretchLastSection(false);
  for (int c = 0; c < model->columnCount(); ++c) {
    const int w = width(c);
    // A width of 0 or less makes the column stretch over the space the fixed columns leave.
    if (w <= 0) {
      h->setSectionResizeMode(c, QHeaderView::Stretch);
    } else {
      h->setSectionResizeMode(c, QHeaderView::Interactive);
      h->resizeSection(c, w);
    }
  }
}

}  // namespace bv
