#pragma once

#include <QLocale>

namespace bv {

// The locale the whole program formats and parses numbers with: the user's own as long as its
// decimal separator is "."; a locale with another decimal separator gives way to one that writes
// "." and groups with ",", because every decimal number the program shows and reads uses ".".
// Sizes in kilobytes, which have no decimals, are grouped with QLocale::system() itself.
QLocale DecimalPointLocale(const QLocale& system = QLocale::system());

}  // namespace bv
