#pragma once

#include <QDateTime>
#include <QString>

namespace bv {

// Date/time values are days since 1899-12-30 00:00 in local time; 0 means "none".
// The integer part counts days and the fraction is the time of day; for days before the
// epoch the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).

// Converts a point in time to its local date/time value.
double ToDateTimeValue(const QDateTime& dt);

// Converts a date/time value back to a local QDateTime (millisecond precision).
QDateTime FromDateTimeValue(double value);

// Builds a date/time value from calendar fields taken as local time; 0 when they are invalid.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second);

// The value written as "yyyymmddhhnnss": four-digit year, then two digits each for month,
// day, 24-hour hour, minute and second. 0 gives "18991230000000".
QString FormatDateTimeDigits(double value);

}  // namespace bv
