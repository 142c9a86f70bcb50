#include "ui/formatdialog/IOParameter.h"

// A placeholder until the dialog is built: it edits nothing.

namespace bv {

TIOParameter::TIOParameter(TIOParas& record, QWidget* parent) : QDialog(parent), record_(record) {
  setWindowTitle(QStringLiteral("Output Format Options"));
}

TIOParameter::~TIOParameter() = default;

int TIOParameter::ShowForFormat(int) { return exec(); }

}  // namespace bv
