#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "ui/browser/ThumbnailLoader.h"

namespace bv {

// One item of the listed folder.
struct FolderEntry {
  enum class Kind { File, Folder, Drive, Home };
  QString name;    // as shown
  QString path;    // full path, "/" separators
  QString type;    // the "Type" column's text
  QByteArray key;  // upper-cased name as UTF-8: the natural-order sort key
  qint64 size = 0;
  QDateTime modified;
  Kind kind = Kind::File;
  bool isFolder() const { return kind != Kind::File; }
};

// The source browser's list: the sub-folders and the files matching the filter mask of one
// folder (or, at the top level, the drives and the home folder), folders first, in natural name
// order unless a column says otherwise. Folders are listed on a worker thread; a new listing of
// the same folder (a refresh, or a change seen on disk) is merged in, so the selection, the
// focus and the scroll position of the items that stay are kept. Thumbnails come from a
// TThumbnailLoader and are only asked for by the thumbnail view's painting.
class TFolderModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };
  enum Role { PathRole = Qt::UserRole + 1, IsFolderRole, ThumbnailRole, ThumbnailFailedRole };

  explicit TFolderModel(QObject* parent = nullptr);
  ~TFolderModel() override;

  // The listed folder, "" at the top level. Setting it empties the list and lists it anew.
  QString folder() const { return folder_; }
  void setFolder(const QString& folder);
  // Lists the same folder again.
  void relist();
  bool isListing() const { return listing_; }
  // The wildcard patterns files must match ("*.jpg", ...); folders are always listed.
  void setPatterns(const QStringList& patterns);

  int folderCount() const;
  int fileCount() const;
  int rowOfPath(const QString& path) const;
  const FolderEntry& entryAt(int row) const { return entries_[std::size_t(row)]; }
  TThumbnailLoader* thumbnails() { return &thumbnails_; }

  // A folder path in the form the list uses: absolute, cleaned, "/" separators; "" stays "".
  static QString NormalizeFolder(const QString& folder);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

 signals:
  // A listing has been merged in: the counts are those of the folder now.
  void populated();
  // The listed folder no longer exists.
  void folderMissing(const QString& folder);
  // A rename in place was refused or failed; the message says why.
  void renameFailed(const QString& message);

 private:
  struct SortBy {
    int column = NameColumn;
    Qt::SortOrder order = Qt::AscendingOrder;
  };
  static bool Less(const FolderEntry& a, const FolderEntry& b, SortBy by);
  static std::vector<FolderEntry> List(const QString& folder, const QStringList& patterns,
                                       bool& exists);

  void startListing();
  void listed(quint64 request, bool exists, std::vector<FolderEntry> entries);
  void merge(std::vector<FolderEntry> fresh);
  void thumbnailsReady(const QStringList& paths);
  void watch();

  QString folder_;
  QStringList patterns_;
  std::vector<FolderEntry> entries_;
  mutable QHash<QString, int> rows_;
  mutable bool rowsDirty_ = true;
  SortBy sort_;
  quint64 request_ = 0;
  bool listing_ = false;
  QFileSystemWatcher watcher_;
  QTimer changeTimer_;
  // Asked for thumbnails while painting, through the const data().
  mutable TThumbnailLoader thumbnails_;
};

}  // namespace bv
