#pragma once

#include <vector>

#include "engine/RunStatistics.h"
#include "ui/common/RunRowsModel.h"

namespace bv {

// The rows of the conversion progress list: one per file, "Processing" until it is finished.
class TConvertRowsModel : public TRunRowsModel {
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
};

}  // namespace bv
