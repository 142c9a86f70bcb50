/*
 * Builds the editable folder combo. showFolder rebuilds the items: a Computer row, each drive, the
 * folders from the drive holding the current folder down to it, and a Home row. Each item carries
 * its path and depth in user roles, which the indenting delegate and the activation handler read.
 * A picked item is reported as folderChosen only after the combo's own activation has returned. A
 * typed path is resolved in commitTypedText and reported as folderChosen or fileChosen. The event
 * filter shows the full path in the edit while it has focus and the short name otherwise, and it
 * creates the completion model on the first real focus.
 */
#include "ui/browser/FolderCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTimer>

#include "ui/browser/BrowserIcons.h"
#include "ui/browser/FolderModel.h"

namespace bv {

namespace {

// Item data roles for drop-down rows: the normalized folder path (empty for the Computer row) and
// the indent level (0 for Computer, 1 for drives and Home, 2 and up for folders below a drive).
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kDepthRole = Qt::UserRole + 2;

// Indents each drop-down row by its depth in the folder tree.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    // The row is painted as usual, but in a rectangle narrowed on the left, so the icon and text
    // move right together.
    o.rect.setLeft(o.rect.left() + Indent(option, index));
    QStyledItemDelegate::paint(painter, o, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The width grows by the same indent, so the popup is wide enough for its deepest row.
    s.rwidth() += Indent(option, index);
    return s;
  }

 private:
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Three quarters of a text line's height per level: with a 16-pixel line, depth 2 is indented
    // 2 * 16 * 3 / 4 = 24 pixels.
    return index.data(kDepthRole).toInt() * option.fontMetrics.height() * 3 / 4;
  }
};

// Returns the last path part. For a root, where fileName is empty, it returns the native path
// without its trailing separator. A root of "/" is one character long and comes back unchanged.
QString FolderName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (!name.isEmpty()) return name;
  QString native = QDir::toNativeSeparators(path);
  if (native.size() > 1 &&
      (native.endsWith(QLatin1Char('\\')) || native.endsWith(QLatin1Char('/'))))
    native.chop(1);
  return native;
}

}  // namespace

TFolderCombo::TFolderCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // NoInsert keeps typed text from ever becoming an item; only showFolder builds the list.
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(28);
  // The width follows a minimum of 8 characters plus the icon, not the longest item, so a long
  // folder name does not widen the combo; Expanding lets the layout give it spare room.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setItemDelegate(new IndentDelegate(this));
  // Keys and focus reach the combo when it has the focus, and the edit when it has; the combo
  // hands keys on to the edit without any filter seeing them, so both are watched.
  lineEdit()->installEventFilter(this);
  installEventFilter(this);
  // Enter reaches the edit by several roads (from the combo, from a completion list), but it
  // always ends in the edit's returnPressed: the typed path is taken there, in place of the
  // combo's own matching of the text against its items.
  disconnect(lineEdit(), SIGNAL(returnPressed()), this, nullptr);
  connect(lineEdit(), &QLineEdit::returnPressed, this, &TFolderCombo::commitTypedText);
  // Rebuilding the list inside the combo's own activation is not safe: take the choice later.
  connect(
      this, &QComboBox::activated, this,
      [this](int i) {
        // The index is checked because the list can be rebuilt between the activation and this
        // queued call. The Computer row has an empty path, so it reports the top level.
        if (i >= 0 && i < count()) emit folderChosen(itemData(i, kPathRole).toString());
      },
      Qt::QueuedConnection);
  // Starts out at the top level, shown as Computer.
  showFolder(QString());
}

void TFolderCombo::addFolderItem(const QString& name, const QString& path, int depth,
                                 const QIcon& icon) {
  addItem(icon, name);
  setItemData(count() - 1, path, kPathRole);
  setItemData(count() - 1, depth, kDepthRole);
  // The tooltip is the native path; the Computer row has no path and shows its name instead.
  setItemData(count() - 1, path.isEmpty() ? name : QDir::toNativeSeparators(path), Qt::ToolTipRole);
}

void TFolderCombo::showFolder(const QString& folder) {
  // Normalizing puts the folder in the same form as the drive roots below (absolute, cleaned, "/"
  // separators), so the comparisons work.
  folder_ = TFolderModel::NormalizeFolder(folder);
  // clear, addItem and setCurrentIndex all change the current index; blocking keeps the rebuild
  // from reaching listeners as if it were the user's choice.
  const QSignalBlocker block(this);
  clear();
  // Stays 0 (Computer) unless a drive contains the folder.
  int current = 0;
  addFolderItem(QStringLiteral("Computer"), QString(), 0, BrowserIconOf(BrowserIcon::Computer));
  for (const QFileInfo& drive : QDir::drives()) {
    const QString root = drive.absoluteFilePath();
    addFolderItem(FolderName(root), TFolderModel::NormalizeFolder(root), 1,
                  BrowserIconOf(BrowserIcon::Drive));
    const QString rootPath = TFolderModel::NormalizeFolder(root);
    // Only the drive holding the folder gets sub-rows. Both sides end in a slash, so the prefix
    // test matches whole path parts, ignoring case. "C:/Photos/" starts with "C:/", but
    // "/database/" does not start with "/data/".
    if (folder_.isEmpty() ||
        !(folder_ + QLatin1Char('/'))
             .startsWith(
                 rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/'),
                 Qt::CaseInsensitive))
      continue;
    // The folder is the drive root itself: the drive row becomes current, with no folder rows
    // under it.
    if (folder_.compare(rootPath, Qt::CaseInsensitive) == 0) {
      current = count() - 1;
      continue;
    }
    // The folders between the drive and the current folder, one row each.
    const QStringList parts =
        folder_.mid(rootPath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = rootPath;
    int depth = 2;
    for (const QString& part : parts) {
      // Joins without doubling the slash when the path so far is a root ending in one.
      path = path.endsWith(QLatin1Char('/')) ? path + part : path + QLatin1Char('/') + part;
      addFolderItem(part, path, depth++, BrowserIconOf(BrowserIcon::Folder));
    }
    // The deepest row added is the current folder.
    current = count() - 1;
  }
  // Home is always the last row, and it is never made current, even when the folder is the home
  // folder.
  addFolderItem(QStringLiteral("Home"), QDir::cleanPath(QDir::homePath()), 1,
                BrowserIconOf(BrowserIcon::Home));
  setCurrentIndex(current);
  setToolTip(folder_.isEmpty() ? QStringLiteral("Computer") : QDir::toNativeSeparators(folder_));
  // With focus, the edit gets the full native path, ready to change; without focus, it gets the
  // short name from displayText.
  lineEdit()->setText(lineEdit()->hasFocus() ? QDir::toNativeSeparators(folder_) : displayText());
}

QString TFolderCombo::displayText() const {
  return folder_.isEmpty() ? QStringLiteral("Computer") : FolderName(folder_);
}

bool TFolderCombo::eventFilter(QObject* watched, QEvent* event) {
  // Both the edit and the combo itself are watched; events for any other object go straight to the
  // base class.
  if (watched == lineEdit() || watched == this) {
    // A completion list or the drop-down opening or closing moves the focus only for show:
    // the edit keeps what is being typed.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
      return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
      case QEvent::FocusIn:
        // A repeated FocusIn, such as the edit gaining focus after the combo, finds the full path
        // already shown and leaves the text and selection alone.
        if (lineEdit()->text() == QDir::toNativeSeparators(folder_)) break;
        // Built on the first real focus only. An empty root path lets the model cover every drive;
        // only folders are offered, matched without regard to case.
        if (!completionModel_) {
          completionModel_ = new QFileSystemModel(this);
          completionModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
          completionModel_->setRootPath(QString());
          auto* completer = new QCompleter(completionModel_, this);
          completer->setCaseSensitivity(Qt::CaseInsensitive);
          setCompleter(completer);
        }
        lineEdit()->setText(QDir::toNativeSeparators(folder_));
        // Select-all waits until the focus event has been fully handled.
        QTimer::singleShot(0, lineEdit(), &QLineEdit::selectAll);
        break;
      // Leaving restores the short name and drops any text typed but not committed.
      case QEvent::FocusOut: lineEdit()->setText(displayText()); break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes Escape, so the combo does not act on it as well.
        if (key == Qt::Key_Escape) {
          lineEdit()->setText(QDir::toNativeSeparators(folder_));
          lineEdit()->selectAll();
          return true;
        }
        break;
      }
      default: break;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void TFolderCombo::commitTypedText() {
  QString text = lineEdit()->text().trimmed();
  // Empty text or the unchanged current path only restores the edit; nothing is emitted.
  if (text.isEmpty() || text == QDir::toNativeSeparators(folder_)) {
    lineEdit()->setText(QDir::toNativeSeparators(folder_));
    lineEdit()->selectAll();
    return;
  }
  text = QDir::fromNativeSeparators(text);
  // "~" alone or "~/x" is taken from the home folder: "~/Pictures" becomes the home path plus
  // "/Pictures".
  if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
    text = QDir::homePath() + text.mid(1);
  // Relative text resolves against the current folder, or against home at the top level: "2020"
  // typed in "C:/Photos" becomes "C:/Photos/2020".
  const QString base = folder_.isEmpty() ? QDir::homePath() : folder_;
  const QFileInfo info(QDir::isAbsolutePath(text) ? text : QDir(base).filePath(text));
  if (info.isDir()) {
    // Folders are emitted in the model's normalized form; a file path is only cleaned.
    emit folderChosen(TFolderModel::NormalizeFolder(info.absoluteFilePath()));
  } else if (info.isFile()) {
    emit fileChosen(QDir::cleanPath(info.absoluteFilePath()));
  } else {
    // Neither a folder nor a file: the warning names the resolved absolute path, and the text
    // stays selected for retyping.
    QMessageBox::warning(window(), QApplication::applicationDisplayName(),
                         QStringLiteral("The folder \"%1\" does not exist.")
                             .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    lineEdit()->selectAll();
  }
}

}  // namespace bv
