/*
 * Shows a properties dialog for one or more paths. A single path gets its name, location, type or
 * size, dates and, for a file, its picture size. Several paths get a count of folders and files,
 * the location of the first path and the total size of the files. addRow adds a caption and a
 * selectable value to the form; rowText finds a value by its caption; showImageSize fills its row
 * later from a pool thread. The dialog deletes itself when closed.
 */
#include "ui/browser/PropertiesBox.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "imaging/NativePath.h"
#include "imaging/Thumbnail.h"

namespace bv {

namespace {

QString SizeText(qint64 bytes) {
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  // Gives both rounded-up kilobytes and exact bytes: 1500 bytes show as "2 KB (1,500 bytes)".
  return QStringLiteral("%1 KB (%2 bytes)")
      .arg(english.toString((bytes + 1023) / 1024), english.toString(bytes));
}

QString DateText(const QDateTime& t) {
  return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

}  // namespace

TPropertiesBox::TPropertiesBox(const QStringList& paths, QWidget* parent) : QDialog(parent) {
  // The dialog is deleted on close, which is why showImageSize's reply checks that its label still
  // exists.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Properties"));
  auto* layout = new QVBoxLayout(this);
  form_ = new QWidget(this);
  auto* formLayout = new QFormLayout(form_);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  layout->addWidget(form_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  if (paths.size() == 1) {
    const QFileInfo info(paths.front());
    // A root has no file name, so the native path is shown instead.
    addRow(QStringLiteral("Name:"),
           info.fileName().isEmpty() ? QDir::toNativeSeparators(paths.front()) : info.fileName());
    addRow(QStringLiteral("Location:"), QDir::toNativeSeparators(info.absolutePath()));
    if (info.isDir()) {
      addRow(QStringLiteral("Type:"), QStringLiteral("Folder"));
    } else {
      addRow(QStringLiteral("Size:"), SizeText(info.size()));
    }
    addRow(QStringLiteral("Modified:"), DateText(info.lastModified()));
    // Created appears only where the file system reports a birth time.
    if (info.birthTime().isValid()) addRow(QStringLiteral("Created:"), DateText(info.birthTime()));
    // Only files get a picture-size row.
    if (info.isFile()) showImageSize(info.absoluteFilePath());
  } else {
    // Anything that is not a directory counts as a file and adds its size to the total; a path
    // that no longer exists adds 0.
    int folders = 0, files = 0;
    qint64 total = 0;
    for (const QString& p : paths) {
      const QFileInfo info(p);
      if (info.isDir()) {
        ++folders;
      } else {
        ++files;
        total += info.size();
      }
    }
    addRow(QStringLiteral("Selected:"),
           QStringLiteral("%1 Folders, %2 Files").arg(folders).arg(files));
    // The location is taken from the first path only.
    addRow(QStringLiteral("Location:"),
           QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath()));
    addRow(QStringLiteral("Size of files:"), SizeText(total));
  }
  // At least 48 average characters wide; SetMinimumSize keeps the dialog from shrinking below its
  // contents.
  setMinimumWidth(fontMetrics().averageCharWidth() * 48);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  adjustSize();
}

QLabel* TPropertiesBox::addRow(const QString& caption, const QString& text) {
  auto* label = new QLabel(text, form_);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Paths may be long; the other values are short.
  label->setWordWrap(caption == QLatin1String("Location:") || caption == QLatin1String("Name:"));
  // form_'s layout is the QFormLayout made in the constructor; the caption becomes the row's
  // label.
  static_cast<QFormLayout*>(form_->layout())->addRow(caption, label);
  return label;
}

QString TPropertiesBox::rowText(const QString& caption) const {
  auto* form = static_cast<QFormLayout*>(form_->layout());
  for (int r = 0; r < form->rowCount(); ++r) {
    // Rows are matched by caption text, so the first match wins; an unknown caption returns an
    // empty string.
    auto* c = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
    auto* f = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
    if (c && f && c->text() == caption) return f->text();
  }
  return QString();
}

// The size in pixels needs a decode for most formats: it is read on a worker and filled in when
// it arrives (through the application object, so a box closed meanwhile is simply skipped).
void TPropertiesBox::showImageSize(const QString& path) {
  // The row shows a placeholder before the worker starts; the QPointer goes null if the label is
  // deleted along with the dialog.
  QPointer<QLabel> label = addRow(QStringLiteral("Image size:"), QStringLiteral("Reading ..."));
  QThreadPool::globalInstance()->start([label, path] {
    Image thumb;
    ThumbnailInfo info;
    // Asks for a 1 by 1 thumbnail; only the full size and file type reported in info are used.
    const bool ok = LoadThumbnail(NativePath(path), 1, 1, thumb, &info);
    const QString text = ok ? QStringLiteral("%1 x %2 (%3)")
                                  .arg(info.fullWidth)
                                  .arg(info.fullHeight)
                                  .arg(QString::fromLatin1(FileTypeName(info.fileType)))
                            : QStringLiteral("not a readable picture");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [label, text] {
          if (label) label->setText(text);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace bv
