/*
 * Draws each cell of the thumbnail view: a frame centred at the top holding the model's
 * ThumbnailRole pixmap, or the item's icon when there is none, and the name below it on up to two
 * lines. CellSize fixes the cell from Box and the font's line spacing, and sizeHint returns it for
 * every index, so the layout never needs the picture itself. NameLines picks where a long name
 * breaks and elides what still does not fit.
 */
#include "ui/browser/ThumbnailDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "ui/browser/FolderModel.h"

namespace bv {

namespace {

// A name on at most two lines. The first line ends where the name fits, preferably after a
// space, "_" or "-" or before the extension's "."; what does not fit the second line is cut from
// its middle, so the extension stays in view.
QStringList NameLines(const QString& text, const QFont& font, int width) {
  const QFontMetrics fm(font);
  // A name that fits the width stays on one line.
  if (fm.horizontalAdvance(text) <= width) return {text};
  qsizetype fit = text.size() - 1;
  while (fit > 1 && fm.horizontalAdvance(text.left(fit)) > width) --fit;
  qsizetype cut = fit;
  // Looks back from the fitting length only down to a third of it, so a break is not accepted if
  // it would leave a very short first line; with fit 18, positions 18 down to 7 are tried. If none
  // matches, the line breaks at fit.
  for (qsizetype p = fit; p > fit / 3; --p) {
    const QChar before = text.at(p - 1);
    if (before == QLatin1Char(' ') || before == QLatin1Char('_') || before == QLatin1Char('-') ||
        text.at(p) == QLatin1Char('.')) {
      cut = p;
      break;
    }
  }
  // trimmed drops the space the break came after.
  return {text.left(cut), fm.elidedText(text.mid(cut).trimmed(), Qt::ElideMiddle, width)};
}

}  // namespace

TThumbnailDelegate::TThumbnailDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize TThumbnailDelegate::CellSize(const QFontMetrics& metrics) {
  // Cells are at least 105 by 135 pixels; a larger Box gives 10 pixels more width, and a height of
  // 14 pixels plus two text lines.
  return {std::max(105, Box().width() + 10),
          std::max(135, Box().height() + 14 + 2 * metrics.lineSpacing())};
}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The index is ignored, so every cell is the same size, matching setUniformItemSizes in the
  // browser.
  return CellSize(option.fontMetrics);
}

void TThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  const QPalette& pal = opt.palette;
  const bool selected = opt.state & QStyle::State_Selected;
  const QRect cell = opt.rect;
  const QSize box = Box();
  // The frame is the box plus 3 pixels on each side, centred across the cell and 3 pixels from its
  // top.
  const QRect frame(cell.x() + (cell.width() - box.width() - 6) / 2, cell.y() + 3, box.width() + 6,
                    box.height() + 6);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  if (selected) {
    QColor fill = pal.color(QPalette::Highlight);
    fill.setAlpha(60);
    painter->fillRect(frame, fill);
  }
  painter->setPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
  // Shrunk by a pixel because the pen's outline extends one pixel past the rectangle on the right
  // and bottom.
  painter->drawRect(frame.adjusted(0, 0, -1, -1));

  const QRect inner = frame.adjusted(3, 3, -3, -3);
  const QPixmap thumb = index.data(TFolderModel::ThumbnailRole).value<QPixmap>();
  if (!thumb.isNull()) {
    // deviceIndependentSize draws a high-DPI pixmap at its logical size, centred in the frame.
    const QSize s = thumb.deviceIndependentSize().toSize();
    painter->drawPixmap(QRect(inner.x() + (inner.width() - s.width()) / 2,
                              inner.y() + (inner.height() - s.height()) / 2, s.width(), s.height()),
                        thumb);
  } else {
    // A folder, a picture on its way, or one that cannot be read: the item's icon.
    const bool folder = index.data(TFolderModel::IsFolderRole).toBool();
    const int side = folder ? 56 : 32;
    const QRect r(inner.x() + (inner.width() - side) / 2, inner.y() + (inner.height() - side) / 2,
                  side, side);
    opt.icon.paint(painter, r, Qt::AlignCenter, QIcon::Normal);
  }

  // The text area runs from 4 pixels below the frame to the cell's bottom, with 2 pixels of margin
  // on each side.
  const QRect textRect(cell.x() + 2, frame.bottom() + 4, cell.width() - 4,
                       cell.bottom() - frame.bottom() - 4);
  const QStringList lines = NameLines(opt.text, opt.font, textRect.width());
  const QFontMetrics& fm = opt.fontMetrics;
  int textWidth = 0;
  for (const QString& l : lines) textWidth = std::max(textWidth, fm.horizontalAdvance(l));
  // The highlight band is as wide as the widest line plus 2 pixels on each side, as tall as the
  // lines drawn, and clipped to the text area.
  const QRect used = QRect(textRect.x() + (textRect.width() - textWidth) / 2 - 2, textRect.y(),
                           textWidth + 4, fm.lineSpacing() * int(lines.size()))
                         .intersected(textRect);
  if (selected) painter->fillRect(used, pal.color(QPalette::Highlight));
  painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
  for (int i = 0; i < lines.size(); ++i)
    painter->drawText(QRect(textRect.x(), textRect.y() + i * fm.lineSpacing(), textRect.width(),
                            fm.lineSpacing()),
                      Qt::AlignHCenter | Qt::AlignTop, lines[i]);
  if (opt.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // The focus rectangle surrounds the name's band, not the whole cell.
    focus.rect = used;
    focus.state = opt.state;
    focus.backgroundColor = pal.color(selected ? QPalette::Highlight : QPalette::Base);
    const QWidget* w = opt.widget;
    (w ? w->style() : QApplication::style())
        ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
  }
  // Undoes the render hint and pen set above, so the painter is left as it was handed in.
  painter->restore();
}

}  // namespace bv
