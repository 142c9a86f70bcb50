#pragma once

#include <QString>

class QWidget;

namespace bv {

// A control's hint: its tooltip, which stays up for a minute as the program's hints do.
void SetHint(QWidget* widget, const QString& hint);

}  // namespace bv
