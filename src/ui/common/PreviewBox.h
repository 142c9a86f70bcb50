#pragma once

#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <array>

class QFrame;
class QLabel;

namespace bv {

class TInputTreeView;
class TSourceBrowser;
struct PreviewResult;

// The preview of both pages: a small white box with two views, one for the file selected in
// the Input List (slot 1) and one for the file focused in the source browser (slot 2), and the
// three file information labels under it (size in pixels, size in KB, date taken). Pictures are
// read on a worker thread; a newer click makes an older read pointless.
class TPreviewBox : public QWidget {
  Q_OBJECT

 public:
  TPreviewBox(TSourceBrowser* browser, TInputTreeView* tree, QWidget* parent = nullptr);
  ~TPreviewBox() override;

  // The page's "Preview" box changed to `on`: shows the focused browser file or the selected
  // Input List file when one of them has the focus, or hides both views; the labels are shown
  // exactly while the preview is on.
  void ChkPreviewClick(bool on);
  // A click or key navigation on the Input List: its selected file, or nothing.
  void TreeViewClick(bool on);
  // A click or key navigation on the source browser: its focused file, when it alone is
  // selected, or nothing.
  void ShellListClick(bool on);
  // Shows a file in a slot; the same path again puts back its labels without reading it again.
  void LoadPreviewThumbnail(const QString& path, int slot);

  // Forgets what the views show: after a run the files may have other names.
  void Clear();
  void SetLabelsVisible(bool visible);
  std::array<QString, 3> fileInfoTexts() const;

 private:
  struct Slot {
    QString path;
    std::array<QString, 3> info;
    QLabel* view = nullptr;
  };

  void ApplyPreview(int slot, quint64 generation, const PreviewResult& result);
  void ShowFileInfo(const std::array<QString, 3>& texts);
  void HideViews();
  QString SelectedNodePath() const;

  TSourceBrowser* browser_;
  TInputTreeView* tree_;
  QFrame* box_ = nullptr;
  std::array<QLabel*, 3> fileInfo_{};
  std::array<Slot, 2> slots_{};
  QThreadPool pool_;
  quint64 generation_ = 0;
};

}  // namespace bv
