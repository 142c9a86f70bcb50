/*
 * Builds a placeholder main window: a tab control with a "Batch Convert" page and a "Batch Rename"
 * page, each holding only a centred label that says the page is not built yet.
 */
#include "ui/mainwindow/MainWindow.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace bv {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Brisvane"));
  setObjectName(QStringLiteral("QuillfenResizerMainForm"));
  pages_ = new QTabWidget(this);
  for (const char* caption : {"Batch Convert", "Batch Rename"}) {
    auto* page = new QWidget(pages_);
    auto* layout = new QVBoxLayout(page);
    QString text = QStringLiteral("The %1 page is not built yet.").arg(QString::fromLatin1(caption));
    // The count is still 0 only on the first pass, because addTab comes after this check, so only
    // the Batch Convert page gets the command-line hint.
    if (pages_->count() == 0) {
      text += QStringLiteral("\nMeanwhile brisvane-cli converts from a terminal: "
                             "run \"brisvane-cli --help\".");
    }
    auto* label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    pages_->addTab(page, QString::fromLatin1(caption));
  }
  setCentralWidget(pages_);
  resize(900, 640);
}

}  // namespace bv
