/*
 * Converts between QDateTime or calendar fields and day-count doubles. Decode splits a value into
 * a calendar date and milliseconds since midnight, and Encode does the reverse. Both count days
 * from Epoch. The four public functions only validate input and convert through these two helpers.
 */
#include "inputlist/DateTimeValue.h"

#include <cmath>

namespace bv {

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

QDate Epoch() {
  return QDate(1899, 12, 30);
}

// Splits a value into its calendar date and its milliseconds since midnight.
void Decode(double value, QDate& date, qint64& msecs) {
  double days = std::trunc(value);
  double fraction = std::fabs(value - days);
  // Rounding to the nearest millisecond can reach a whole day: 2.99999999999 gives 86400000, which
  // the next lines turn into 0 ms on day 3.
  msecs = std::llround(fraction * static_cast<double>(kMsecsPerDay));
  if (msecs >= kMsecsPerDay) {
    msecs -= kMsecsPerDay;
    days += value < 0 ? -1 : 1;
  }
  // std::trunc moves toward zero, so -1.25 gives day -1 (1899-12-29), with the fraction 0.25 read
  // forward as 06:00.
  date = Epoch().addDays(static_cast<qint64>(days));
}

double Encode(const QDate& date, qint64 msecs) {
  const auto days = static_cast<double>(Epoch().daysTo(date));
  const double fraction = static_cast<double>(msecs) / static_cast<double>(kMsecsPerDay);
  // Before the epoch the fraction is subtracted, so the magnitude grows: 1899-12-29 06:00 gives -1
  // - 0.25 = -1.25, which Decode reads back as the same moment.
  return days >= 0 ? days + fraction : days - fraction;
}

}  // namespace

double ToDateTimeValue(const QDateTime& dt) {
  // An invalid input returns 0, the same value as 1899-12-30 00:00 itself.
  if (!dt.isValid()) return 0;
  const QDateTime local = dt.toLocalTime();
  return Encode(local.date(), local.time().msecsSinceStartOfDay());
}

QDateTime FromDateTimeValue(double value) {
  QDate date;
  qint64 msecs = 0;
  Decode(value, date, msecs);
  // Decode leaves msecs below kMsecsPerDay, so the cast to int cannot overflow.
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::LocalTime);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  // Out-of-range fields such as day 30 of month 2 or hour 24 give 0 instead of a shifted date.
  if (!date.isValid() || !time.isValid()) return 0;
  return Encode(date, time.msecsSinceStartOfDay());
}

QString FormatDateTimeDigits(double value) {
  QDate date;
  qint64 msecs = 0;
  Decode(value, date, msecs);
  const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
  // Each field is zero-padded to its width, so year 987 prints as "0987".
  return QStringLiteral("%1%2%3%4%5%6")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.second(), 2, 10, QLatin1Char('0'));
}

}  // namespace bv
