#pragma once

#include <QMainWindow>

class QTabWidget;

namespace bv {

// The main window: the "Batch Convert" and "Batch Rename" pages in one tab control.
class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);

 private:
  QTabWidget* pages_ = nullptr;
};

}  // namespace bv
