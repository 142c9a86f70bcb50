/*
 * Builds the program's message boxes on QMessageBox and lets tests swap them. Show adds one button
 * per BoxButton in the caller's order, makes the first the default, picks the escape button, runs
 * the box modally and maps the clicked button back. MessageBoxes() returns whatever
 * SetMessageBoxes installed, or else a function-local DialogBoxes.
 */
#include "ui/common/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace bv {

namespace {

// The ampersand marks each caption's keyboard accelerator letter.
QString Caption(BoxButton b) {
  switch (b) {
    case BoxButton::Ok: return QStringLiteral("OK");
    case BoxButton::Yes: return QStringLiteral("&Yes");
    case BoxButton::No: return QStringLiteral("&No");
    case BoxButton::Cancel: return QStringLiteral("Cancel");
    case BoxButton::NoToAll: return QStringLiteral("N&o to All");
    case BoxButton::YesToAll: return QStringLiteral("Yes to &All");
  }
  return {};
}

BoxButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
               const QList<BoxButton>& buttons) {
  QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QList<QPair<QAbstractButton*, BoxButton>> made;
  for (BoxButton b : buttons) {
    // One role for all keeps the buttons in the order the message names them.
    QPushButton* button = box.addButton(Caption(b), QMessageBox::ActionRole);
    made.append({button, b});
  }
  // The button list must not be empty, since its first entry becomes the default.
  box.setDefaultButton(qobject_cast<QPushButton*>(made.first().first));
  QAbstractButton* escape = nullptr;
  for (const auto& [button, b] : made) {
    // Cancel wins wherever it stands, then a lone OK, then the first No. For example, {Yes, No,
    // NoToAll} escapes to No, while {Yes, NoToAll} gets no escape button.
    if (b == BoxButton::Cancel || (b == BoxButton::Ok && buttons.size() == 1)) escape = button;
    if (b == BoxButton::No && escape == nullptr) escape = button;
  }
  if (escape != nullptr) box.setEscapeButton(escape);
  box.exec();
  for (const auto& [button, b] : made)
    if (box.clickedButton() == button) return b;
  // When none of the listed buttons was clicked, the result is Cancel if offered, else No.
  return buttons.contains(BoxButton::Cancel) ? BoxButton::Cancel : BoxButton::No;
}

class DialogBoxes : public IMessageBoxes {
 public:
  void Information(QWidget* parent, const QString& text) override {
    Show(parent, QMessageBox::Information, QStringLiteral("Information"), text, {BoxButton::Ok});
  }
  void Error(QWidget* parent, const QString& text) override {
    Show(parent, QMessageBox::Critical, QStringLiteral("Error"), text, {BoxButton::Ok});
  }
  BoxButton Confirm(QWidget* parent, const QString& text,
                    const QList<BoxButton>& buttons) override {
    return Show(parent, QMessageBox::Question, QStringLiteral("Confirm"), text, buttons);
  }
};

IMessageBoxes* g_boxes = nullptr;

}  // namespace

// The dialog instance is built on the first call and lives until exit. g_boxes is not owned and
// must outlive its use.
IMessageBoxes& MessageBoxes() {
  static DialogBoxes dialogs;
  return g_boxes != nullptr ? *g_boxes : dialogs;
}

void SetMessageBoxes(IMessageBoxes* boxes) {
  g_boxes = boxes;
}

}  // namespace bv
