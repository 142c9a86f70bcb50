/*
 * Adds folder-path completion to a line edit. A file system model lists folders and drives only,
 * without "." and "..", and feeds a case-sensitive popup completer. One Tab filter is installed on
 * both the edit and the popup, so Tab is caught whichever of them receives the key.
 */
#include "ui/common/FolderCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>

namespace bv {

namespace {

// Tab in the edit box takes the highlighted (or first) completion instead of moving on.
class TabTakesCompletion : public QObject {
 public:
  TabTakesCompletion(QLineEdit* edit, QCompleter* completer)
      : QObject(edit), edit_(edit), completer_(completer) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Tab and other modified Tabs pass through unchanged.
    if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier) return false;
    QAbstractItemView* popup = completer_->popup();
    // Without a visible popup, Tab moves focus as usual.
    if (popup == nullptr || !popup->isVisible()) return false;
    QModelIndex i = popup->currentIndex();
    // With no highlighted row, row 0 of the completions is taken.
    if (!i.isValid()) i = completer_->completionModel()->index(0, 0);
    if (i.isValid()) edit_->setText(completer_->pathFromIndex(i));
    popup->hide();
    (void)watched;
    // Consumed, so focus stays in the edit.
    return true;
  }

 private:
  QLineEdit* edit_;
  QCompleter* completer_;
};

}  // namespace

void InstallFolderCompletion(QLineEdit* edit) {
  auto* model = new QFileSystemModel(edit);
  model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
  // An empty root path lists from the top of the file system, so any typed absolute path can
  // complete.
  model->setRootPath(QString());
  auto* completer = new QCompleter(model, edit);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setCaseSensitivity(Qt::CaseSensitive);
  edit->setCompleter(completer);
  auto* tab = new TabTakesCompletion(edit, completer);
  edit->installEventFilter(tab);
  if (completer->popup() != nullptr) completer->popup()->installEventFilter(tab);
}

}  // namespace bv
