#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace bv {

// Paints one cell of the thumbnail view: the picture centred in a framed 100 x 90 box (the item's
// icon while the picture loads, or when it cannot be read) and the name below it. Every cell has
// the same size and sizing never asks for a thumbnail, so only painted items are loaded.
class TThumbnailDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TThumbnailDelegate(QObject* parent = nullptr);

  static QSize Box() { return {100, 90}; }
  // The grid cell: at least 105 x 135, more when the font needs it.
  static QSize CellSize(const QFontMetrics& metrics);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace bv
