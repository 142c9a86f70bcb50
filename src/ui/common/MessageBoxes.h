#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace bv {

// The buttons of the program's message boxes.
enum class BoxButton { Ok, Yes, No, Cancel, NoToAll, YesToAll };

// The three kinds of message box the program shows, with their exact texts and buttons. The
// window shows them as dialogs; tests put a scripted answerer in their place.
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Information with one OK button.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  // Error with one OK button.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // A confirmation with these buttons, in this order; returns the one pressed (Esc or closing
  // the box gives Cancel when offered, else No).
  virtual BoxButton Confirm(QWidget* parent, const QString& text,
                            const QList<BoxButton>& buttons) = 0;
};

// The boxes in use; dialogs unless a test has put its own in place.
IMessageBoxes& MessageBoxes();
// Puts other boxes in place (nullptr: the dialogs again). The caller keeps ownership.
void SetMessageBoxes(IMessageBoxes* boxes);

}  // namespace bv
