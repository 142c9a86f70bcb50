#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "engine/RunStatistics.h"

namespace bv {

// The rows of the progress list: one per file, "Processing" until it is finished. Rows arrive
// in batches, so a run of thousands of files never lays the view out per row.
class TConvertRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TConvertRowsModel(QObject* parent = nullptr);

  // "No.", "Input Filename", "Output Filename", "Information", "Old Size", "New Size",
  // "Ratio(%)", "Save(KB)".
  static QStringList Headers();

  // Appends rows at the end.
  void Append(std::vector<RowCells> rows);
  // Replaces the cells of row `row` (0-based).
  void Update(int row, const RowCells& cells);
  void Clear();
  const RowCells& row(int i) const { return rows_[std::size_t(i)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<RowCells> rows_;
};

}  // namespace bv
