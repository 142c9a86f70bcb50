#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;

namespace bv {

// "Properties" of the source browser's selection: for one item its location, type, size, dates
// and, for a picture, its size in pixels (read on a worker thread); for several items how many
// there are and their total size. Modeless; it deletes itself when closed.
class TPropertiesBox : public QDialog {
  Q_OBJECT

 public:
  TPropertiesBox(const QStringList& paths, QWidget* parent = nullptr);

  // The text of a row by its caption ("Size:"), for the tests.
  QString rowText(const QString& caption) const;

 private:
  QLabel* addRow(const QString& caption, const QString& text);
  void showImageSize(const QString& path);

  QWidget* form_ = nullptr;
};

}  // namespace bv
