#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

#include "engine/FileResult.h"

namespace bv {

// Kilobytes as the progress list shows them: bytes / 1024 rounded toward positive infinity
// (so -1.5 KB gives -1).
std::int64_t KB(std::int64_t bytes);
// KB(bytes) as an integer with the locale's thousands separators and no decimals.
QString FormatKB(std::int64_t bytes, const QLocale& locale = QLocale());

// The cells of one finished row, in column order after "No.".
struct RowCells {
  QString number;       // "No."
  QString input;        // "Input Filename"
  QString output;       // "Output Filename"
  QString information;  // "Information": the outcome word
  QString oldSize;      // "Old Size": "100KB", empty when the size is 0
  QString newSize;      // "New Size"
  QString ratio;        // "Ratio(%)": "40%", empty when either size is 0
  QString save;         // "Save(KB)": "60KB", empty when either size is 0
};

RowCells MakeRowCells(const FileResult& result, const QLocale& locale = QLocale());

// "hh:nn:ss" of a number of seconds; 24 hours and more wrap around.
QString FormatClock(std::int64_t seconds);

// Remaining time of a run after `elapsedMs` with `finished` of `total` files done; none while
// the total is 4 or less, nothing is finished yet or no time has passed.
std::optional<std::int64_t> RemainingMs(std::int64_t elapsedMs, int finished, int total);

// Rounds halves to the even neighbour, as every "round" of the product does.
std::int64_t RoundHalfEven(double value);

// The running totals of one run: only "OK" and "Replaced" files add sizes.
class RunStatistics {
 public:
  explicit RunStatistics(int expectedFiles = 0) : expected_(expectedFiles) {}

  void Add(const FileResult& result);

  int finished() const { return finished_; }
  int expected() const { return expected_; }
  std::int64_t totalOld() const { return totalOld_; }
  std::int64_t totalNew() const { return totalNew_; }

  // Progress percentage, round(finished * 100 / expected); 0 with nothing expected.
  int percent() const;
  // "Old Size:" and "New Size:" labels: "123KB".
  QString totalOldText(const QLocale& locale = QLocale()) const;
  QString totalNewText(const QLocale& locale = QLocale()) const;
  // "Ratio (%):" label: round(total new * 100 / total old); keeps its previous text while the
  // total old size is 0 (initially "0").
  QString ratioText() const { return ratioText_; }
  // "Save (KB):" label, without the "KB" suffix.
  QString saveText(const QLocale& locale = QLocale()) const;
  // "N of M files", the label shown while file N is being processed.
  static QString FilesText(int number, int total);

 private:
  int expected_ = 0;
  int finished_ = 0;
  std::int64_t totalOld_ = 0;
  std::int64_t totalNew_ = 0;
  QString ratioText_ = QStringLiteral("0");
};

}  // namespace bv
