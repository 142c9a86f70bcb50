#pragma once

#include <QDialog>

#include "options/IOParas.h"

namespace bv {

// "Output Format Options": one tab per output format, editing the page's live TIOParas in place
// (written back only on "OK"). The page creates it once and keeps it.
class TIOParameter : public QDialog {
  Q_OBJECT

 public:
  TIOParameter(TIOParas& record, QWidget* parent = nullptr);
  ~TIOParameter() override;

  // Shows only the tab of the output format (index clamped to 0..5), loads every control from the
  // record and runs the dialog modally. Returns QDialog::Accepted after "OK".
  int ShowForFormat(int outputFormat);

 private:
  TIOParas& record_;
};

}  // namespace bv
