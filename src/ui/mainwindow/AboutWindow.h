#pragma once

#include <QDialog>

namespace bv {

// "About": the program's name and version, the web site and support addresses, "Visit Home
// Page" and "Close". Enter or Esc closes it.
class TAboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutWindow(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

// Opens the maker's home page in the default browser.
void OpenHomePage();

}  // namespace bv
