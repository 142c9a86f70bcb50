/*
 * Turns finished file results into the texts of the progress list and its total labels.
 * MakeRowCells formats one row, while RunStatistics gathers running totals through Add, called
 * once per finished file, which its text getters then read. KB and RoundHalfEven give every size
 * and percentage its rounding.
 */
#include "engine/RunStatistics.h"

#include <cmath>

namespace bv {

// C++ division truncates toward zero, so only a positive remainder needs the step up: 1536 gives 1
// then 2, while -1536 gives -1 with remainder -512 and stays -1.
std::int64_t KB(std::int64_t bytes) {
  // Ceiling division that is also right for negative differences.
  std::int64_t q = bytes / 1024;
  if (bytes % 1024 > 0) ++q;
  return q;
}

QString FormatKB(std::int64_t bytes, const QLocale& locale) {
  return locale.toString(qlonglong(KB(bytes)));
}

std::int64_t RoundHalfEven(double value) {
  const double f = std::floor(value);
  const double diff = value - f;
  if (diff < 0.5) return std::int64_t(f);
  if (diff > 0.5) return std::int64_t(f) + 1;
  // An exact half: an even floor stays and an odd one goes up, so 2.5 gives 2, 3.5 gives 4 and
  // -2.5 (floor -3) gives -2.
  return std::fmod(f, 2.0) == 0.0 ? std::int64_t(f) : std::int64_t(f) + 1;
}

RowCells MakeRowCells(const FileResult& result, const QLocale& locale) {
  RowCells cells;
  cells.number = QString::number(result.number);
  cells.input = result.input;
  cells.output = result.output;
  cells.information = OutcomeText(result.outcome);
  std::int64_t oldSize = 0, newSize = 0;
  if (OutcomeCarriesSizes(result.outcome)) {
    oldSize = result.oldSize;
    newSize = result.newSize;
  }
  if (oldSize != 0) cells.oldSize = FormatKB(oldSize, locale) + QStringLiteral("KB");
  if (newSize != 0) cells.newSize = FormatKB(newSize, locale) + QStringLiteral("KB");
  // Both sizes must be nonzero, so the ratio never divides by zero: old 100000 and new 40000 bytes
  // give "40%" and a save of 59KB. The save is negative when the file grew.
  if (oldSize != 0 && newSize != 0) {
    cells.ratio = QString::number(RoundHalfEven(double(newSize) * 100.0 / double(oldSize))) +
                  QLatin1Char('%');
    cells.save = FormatKB(oldSize - newSize, locale) + QStringLiteral("KB");
  }
  return cells;
}

QString FormatClock(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  seconds %= 24 * 3600;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> RemainingMs(std::int64_t elapsedMs, int finished, int total) {
  if (total <= 4 || finished <= 0 || elapsedMs <= 0) return std::nullopt;
  const int left = total > finished ? total - finished : 0;
  // The average time per finished file, times the files left: 4 of 10 done in 8000 ms gives 12000.
  return std::int64_t(double(elapsedMs) / finished * left);
}

void RunStatistics::Add(const FileResult& result) {
  ++finished_;
  if (!OutcomeCarriesSizes(result.outcome)) return;
  totalOld_ += result.oldSize;
  totalNew_ += result.newSize;
  if (totalOld_ > 0)
    ratioText_ = QString::number(RoundHalfEven(double(totalNew_) * 100.0 / double(totalOld_)));
}

int RunStatistics::percent() const {
  if (expected_ <= 0) return 0;
  return int(RoundHalfEven(double(finished_) * 100.0 / expected_));
}

QString RunStatistics::totalOldText(const QLocale& locale) const {
  return FormatKB(totalOld_, locale) + QStringLiteral("KB");
}

QString RunStatistics::totalNewText(const QLocale& locale) const {
  return FormatKB(totalNew_, locale) + QStringLiteral("KB");
}

QString RunStatistics::saveText(const QLocale& locale) const {
  return FormatKB(totalOld_ - totalNew_, locale);
}

QString RunStatistics::FilesText(int number, int total) {
  return QStringLiteral("%1 of %2 files").arg(number).arg(total);
}

}  // namespace bv
