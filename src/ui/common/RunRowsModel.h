#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

class QTableView;

namespace bv {

// The rows of a run's progress list (conversion or rename): one row of cells per file. Rows
// arrive in batches, so a run of thousands of files never lays the view out per row.
class TRunRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `rightAligned`: the columns of numbers. `pathColumns`: columns whose cells are paths,
  // shown whole in their tooltip.
  TRunRowsModel(QStringList headers, QSet<int> rightAligned, QSet<int> pathColumns,
                QObject* parent = nullptr);

  const QStringList& headers() const { return headers_; }
  // Appends rows at the end.
  void AppendRows(std::vector<QStringList> rows);
  // Replaces the cells of row `row` (0-based).
  void UpdateRow(int row, QStringList cells);
  // A tooltip for one row (the reason a file failed), shown over all its cells but the paths.
  void SetRowTip(int row, const QString& tip);
  void Clear();
  const QStringList& cells(int row) const { return rows_[std::size_t(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QStringList headers_;
  QSet<int> rightAligned_;
  QSet<int> pathColumns_;
  std::vector<QStringList> rows_;
  QHash<int, QString> tips_;
};

// Sets up the list of a progress dialog: grid lines, whole rows selected, no editing, fixed row
// heights and column widths so that appending rows never measures them. `width` gives a
// column's width in pixels, or 0 for a column that shares the width left (the paths).
void ConfigureRunTable(QTableView* view, TRunRowsModel* model,
                       const std::function<int(int column)>& width);

}  // namespace bv
