#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace bv {

// The main window, which dialogs centre on and bring forward; set by the main window itself.
QWidget* MainWindowWidget();
void SetMainWindowWidget(QWidget* window);

// Where a form of `form` size stands in the middle of `monitor`, 12 to 13 pixels above the exact
// centre: halves rounded to the nearest integer, ties to even.
QPoint CentredTopLeft(const QRect& monitor, const QSize& form);
// Puts a dialog in the middle of the monitor that holds the main window (the primary screen
// when there is none).
void CentreOnMainMonitor(QWidget* form);
// Makes the form's client area exactly width x height.
void SetClientSize(QWidget* form, int width, int height);
// Restores a minimised window and brings it to the front; true when it is active afterwards.
bool ForceForeground(QWidget* window);

}  // namespace bv
