/*
 * Small Qt widget subclasses for the advanced options dialog: a decimal spin box whose text goes
 * through DecimalText and DecimalTextValue, an opacity slider moved by whole wheel notches, a tab
 * bar that ignores trailing blanks in captions and trims tab padding under an application style
 * sheet, and a label that elides its full text when painting. Each class only overrides Qt
 * virtuals and keeps at most one field of its own, so the classes share no state.
 */
#include "ui/advanced/AdvancedWidgets.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QWheelEvent>

#include "options/OptionsInfo.h"

namespace bv {

TDecimalSpinBox::TDecimalSpinBox(double minimum, double maximum, int decimals, QWidget* parent)
    : QDoubleSpinBox(parent) {
  // The C locale keeps "." as the separator whatever the system locale, which matches validate,
  // since validate also parses with QLocale::c().
  setLocale(QLocale::c());
  setDecimals(decimals);
  setRange(minimum, maximum);
  setSingleStep(1.0);
}

QString TDecimalSpinBox::textFromValue(double value) const {
  return DecimalText(value);
}

double TDecimalSpinBox::valueFromText(const QString& text) const {
  return DecimalTextValue(text);
}

// Text below minimum stays Intermediate so the user can keep typing (with a minimum of 5, typing
// "1" on the way to "12" is not refused); a lone "-" or "." is Intermediate for the same reason.
QValidator::State TDecimalSpinBox::validate(QString& text, int&) const {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("."))
    return QValidator::Intermediate;
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok) return QValidator::Invalid;
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  // Counts the digits after the dot: with 3 decimals, "33.3333" has size 7 and dot 2, so 7 - 2 - 1
  // = 4 > 3 and the text is Invalid.
  if (dot >= 0 && t.size() - dot - 1 > decimals()) return QValidator::Invalid;
  if (v > maximum()) return QValidator::Invalid;
  return v < minimum() ? QValidator::Intermediate : QValidator::Acceptable;
}

TOpacitySlider::TOpacitySlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 100);
  setSingleStep(1);
  setPageStep(10);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumWidth(fontMetrics().averageCharWidth() * 18);
}

void TOpacitySlider::enterEvent(QEnterEvent* event) {
  // Taking focus on hover lets the arrow keys act on the slider as soon as the mouse is over it.
  setFocus(Qt::MouseFocusReason);
  QSlider::enterEvent(event);
}

void TOpacitySlider::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels send parts of a notch: the slider moves per whole notch.
  wheelRest_ += event->angleDelta().y();
  // 120 is one standard notch of angleDelta, and integer division truncates toward zero, so the
  // rest keeps its sign: deltas 60 then 90 give 150, one notch and a rest of 30. Wheel up is
  // positive, so the value drops by 10 per notch.
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches != 0) setValue(value() - notches * 10);
  // Accepted even when no notch completed, so partial deltas do not reach the parent widget.
  event->accept();
}

TCaptionTabBar::TCaptionTabBar(QWidget* parent) : QTabBar(parent) {
  followSkin();
}

void TCaptionTabBar::followSkin() {
  // Only under an application style sheet does the bar set its own narrow padding; with none it
  // clears its sheet so the native style measures the tabs.
  const QString sheet =
      qApp->styleSheet().isEmpty()
          ? QString()
          : QStringLiteral(
                "QTabBar::tab { min-width: 0px; padding-left: 4px; padding-right: 3px; }");
  // Comparing first avoids restyling the bar when nothing changed, since changeEvent calls this on
  // every StyleChange.
  if (styleSheet() != sheet) setStyleSheet(sheet);
}

bool TCaptionTabBar::event(QEvent* event) {
  const bool handled = QTabBar::event(event);
  if (event->type() == QEvent::Polish) {
    // The tab sizes measured before polishing followed the skin's general rules, not these.
    QEvent styleChange(QEvent::StyleChange);
    // Calls the base changeEvent directly, not this class's, so followSkin does not run again
    // while the base lays out the tabs afresh.
    QTabBar::changeEvent(&styleChange);
  }
  return handled;
}

void TCaptionTabBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) followSkin();
  QTabBar::changeEvent(event);
}

void TCaptionTabBar::initStyleOption(QStyleOptionTab* option, int index) const {
  QTabBar::initStyleOption(option, index);
  // Only the drawn text loses its trailing blanks; tabText still returns the caption with them.
  qsizetype n = option->text.size();
  while (n > 0 && option->text[n - 1] == QLatin1Char(' ')) --n;
  option->text.truncate(n);
}

QSize TCaptionTabBar::tabSizeHint(int index) const {
  const QString text = tabText(index);
  qsizetype blanks = 0;
  while (blanks < text.size() && text[text.size() - 1 - blanks] == QLatin1Char(' ')) ++blanks;
  // The style lays out the label with 4 pixels between icon and text that its size leaves out.
  const int iconGap = tabIcon(index).isNull() ? 0 : 4;
  // Removes the advance of the trailing blanks, then adds back 4 pixels when there is an icon: a
  // caption with two blanks of 4 pixels each and an icon shrinks by 8 - 4 = 4 pixels.
  return QTabBar::tabSizeHint(index) -
         QSize(fontMetrics().horizontalAdvance(QString(blanks, QLatin1Char(' '))) - iconGap, 0);
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
  // An Ignored horizontal policy lets layouts shrink the label below its text width; paintEvent
  // then elides.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TElidedLabel::setFullText(const QString& text) {
  full_ = text;
  // setText keeps QLabel's size hints following the full text, while painting draws full_ and
  // never text().
  setText(text);
  update();
}

QSize TElidedLabel::minimumSizeHint() const {
  // Zero width, so the label can be squeezed to nothing; the height follows QLabel's.
  return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = contentsRect();
  // Elides to the contents width, then draws through the style so alignment, enabled state and
  // palette role still apply.
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, r.width());
  style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

}  // namespace bv
