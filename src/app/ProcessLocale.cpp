#include "app/ProcessLocale.h"

namespace bv {

QLocale DecimalPointLocale(const QLocale& system) {
  if (system.decimalPoint() == QStringLiteral(".")) return system;
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::DefaultNumberOptions);  // the C locale omits grouping by default
  return c;
}

}  // namespace bv
