/*
 * Turns conversion rows into the table's eight text columns, in the order of Headers(), and hands
 * them to the base row model to append or update.
 */
#include "ui/convertpage/ConvertRowsModel.h"

namespace bv {

namespace {

// The order must match Headers(), one string per column.
QStringList Cells(const RowCells& r) {
  return {r.number, r.input, r.output, r.information, r.oldSize, r.newSize, r.ratio, r.save};
}

}  // namespace

TConvertRowsModel::TConvertRowsModel(QObject* parent)
    : TRunRowsModel(Headers(), {0, 4, 5, 6, 7}, {1, 2}, parent) {}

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
  std::vector<QStringList> cells;
  cells.reserve(rows.size());
  for (const RowCells& r : rows) cells.push_back(Cells(r));
  AppendRows(std::move(cells));
}

void TConvertRowsModel::Update(int row, const RowCells& cells) {
  UpdateRow(row, Cells(cells));
}

}  // namespace bv
