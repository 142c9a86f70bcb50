/*
 * Keeps one process-wide table that maps cursor numbers to cursors drawn from SVG resources.
 * RegisterCursors fills the table and AppCursor reads it, so any lookup made before registration
 * gets the arrow.
 */
#include "ui/mainwindow/Cursors.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QScreen>

namespace bv {

namespace {

// A function-local static, built on first use and shared by RegisterCursors and AppCursor.
QHash<int, QCursor>& Table() {
  static QHash<int, QCursor> table;
  return table;
}

QCursor Drawn(const QString& name, int hotX, int hotY) {
  const QIcon icon(QStringLiteral(":/cursors/") + name + QStringLiteral(".svg"));
  const qreal dpr = QGuiApplication::primaryScreen() != nullptr
                        ? QGuiApplication::primaryScreen()->devicePixelRatio()
                        : 1.0;
  // The 32x32 logical size is rendered at the primary screen's device pixel ratio, so on a ratio
  // of 2 the pixmap holds 64x64 device pixels.
  const QPixmap pixmap = icon.pixmap(QSize(32, 32), dpr);
  // A missing or unrenderable resource gives the plain arrow instead of an empty cursor.
  if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(pixmap, hotX, hotY);
}

}  // namespace

void RegisterCursors() {
  QHash<int, QCursor>& t = Table();
  t.insert(crMyOpenHand, Drawn(QStringLiteral("open-hand"), 14, 14));
  t.insert(crMyCloseHand, Drawn(QStringLiteral("close-hand"), 15, 16));
  t.insert(crMyManifier, Drawn(QStringLiteral("magnifier"), 12, 12));
  // Both magnifier numbers get the same picture and hot spot.
  t.insert(crMyManifier2, Drawn(QStringLiteral("magnifier"), 12, 12));
  t.insert(crMyCross, Drawn(QStringLiteral("cross"), 16, 16));
  t.insert(crMyZoom, Drawn(QStringLiteral("zoom"), 12, 12));
}

QCursor AppCursor(int number) {
  // Unregistered numbers, and every number before RegisterCursors has run, give the arrow.
  return Table().value(number, QCursor(Qt::ArrowCursor));
}

}  // namespace bv
