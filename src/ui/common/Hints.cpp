/*
 * Sets the tooltip and keeps it shown for 60000 milliseconds.
 */
#include "ui/common/Hints.h"

#include <QWidget>

namespace bv {

void SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(hint);
  widget->setToolTipDuration(60000);
}

}  // namespace bv
