#pragma once

#include <QObject>

class QScrollArea;
class QSplitter;
class QWidget;

namespace bv {

// The frame both pages share: the source browser on the left, the Input List above the page's
// own settings on the right, with splitters between them. The settings keep their natural width
// (the page grows when a control appears among them) and scroll on a low screen.
class TPageFrame : public QObject {
  Q_OBJECT

 public:
  // Lays out `browser`, `list` and `settings` in `page`, which owns them and this frame.
  TPageFrame(QWidget* page, QWidget* browser, QWidget* list, QWidget* settings);

  QSplitter* splitter() const { return splitter_; }
  QScrollArea* settingsScroll() const { return settingsScroll_; }

  // Gives the settings their natural height and the Input List the rest; called once the page
  // is first shown and has its size.
  void SettleHeights();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitSettingsWidth();

  QSplitter* splitter_ = nullptr;
  QSplitter* rightSplitter_ = nullptr;
  QScrollArea* settingsScroll_ = nullptr;
};

}  // namespace bv
