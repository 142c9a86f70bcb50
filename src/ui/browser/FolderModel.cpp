/*
 * Lists one folder into a sorted table model. setFolder empties the rows, watches the folder and
 * calls startListing, which reads and sorts the folder on a pool thread and passes the result back
 * to listed on the main thread. A change seen on disk restarts a 300 ms single-shot timer, so a
 * burst of changes ends in one relist. listed drops replies to older requests and merges the fresh
 * list into entries_ run by run, so views keep their indexes for items that stay. Less defines the
 * single order used by the worker's sort, by merge and by sort(). rows_ is a path-to-row cache,
 * rebuilt lazily whenever rowsDirty_ is set.
 */
#include "ui/browser/FolderModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <numeric>

#include "inputlist/NaturalCompare.h"
#include "ui/browser/BrowserIcons.h"

namespace bv {

namespace {

QString JoinPath(const QString& folder, const QString& name) {
  // Joins without a doubled separator when the folder is a root ending in "/".
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

FolderEntry MakeFolderEntry(const QString& name, const QString& path, FolderEntry::Kind kind,
                            const QString& type) {
  FolderEntry e;
  e.name = name;
  e.path = path;
  e.kind = kind;
  e.type = type;
  // The sort key is computed once per entry rather than at each comparison; setData recomputes it
  // after a rename.
  e.key = name.toUpper().toUtf8();
  return e;
}

// Sizes as the list shows them: whole kilobytes rounded up, with thousands separators.
QString KilobyteText(qint64 bytes) {
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  // Rounds up: 0 bytes show 0 KB, 1 to 1024 bytes show 1 KB, and 1025 bytes show 2 KB. The fixed
  // locale always uses a comma separator, so 1500000 bytes show as "1,465 KB".
  return english.toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

}  // namespace

TFolderModel::TFolderModel(QObject* parent) : QAbstractTableModel(parent) {
  changeTimer_.setSingleShot(true);
  changeTimer_.setInterval(300);
  connect(&changeTimer_, &QTimer::timeout, this, &TFolderModel::relist);
  // Each change restarts the timer, so relist runs 300 ms after the last change of a burst.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { changeTimer_.start(); });
  connect(&thumbnails_, &TThumbnailLoader::thumbnailsReady, this, &TFolderModel::thumbnailsReady);
}

TFolderModel::~TFolderModel() = default;

QString TFolderModel::NormalizeFolder(const QString& folder) {
  // Blank input means the top level. Anything else is made absolute against the working directory
  // and cleaned, with "/" separators: "C:\Photos\..\Pics" becomes "C:/Pics".
  if (folder.trimmed().isEmpty()) return QString();
  return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath());
}

void TFolderModel::setFolder(const QString& folder) {
  // Thumbnails of the old folder are dropped before the rows. The reset tells views that every old
  // index is gone, and rowsDirty_ forces the path cache to rebuild.
  thumbnails_.clear();
  beginResetModel();
  folder_ = NormalizeFolder(folder);
  entries_.clear();
  rowsDirty_ = true;
  endResetModel();
  // The folder is watched before the listing starts, so a change made while it runs still leads to
  // a relist.
  watch();
  startListing();
}

void TFolderModel::relist() {
  // Stops a pending timer, since this listing already covers the change it was waiting for.
  changeTimer_.stop();
  startListing();
}

void TFolderModel::setPatterns(const QStringList& patterns) {
  // Takes effect at the next listing; the current rows are not filtered again.
  patterns_ = patterns;
}

void TFolderModel::watch() {
  // Only one folder is watched at a time, so the previous one is removed first; the top level is
  // not watched at all.
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  if (!folder_.isEmpty()) watcher_.addPath(folder_);
}

// Runs on a pool thread, so it reads only its arguments. When exists comes back false, the empty
// result means a missing folder, not an empty one.
std::vector<FolderEntry> TFolderModel::List(const QString& folder, const QStringList& patterns,
                                            bool& exists) {
  std::vector<FolderEntry> out;
  // The top level is every drive followed by Home, and it always exists.
  if (folder.isEmpty()) {
    exists = true;
    for (const QFileInfo& drive : QDir::drives()) {
      const QString path = drive.absoluteFilePath();
      QString name = QDir::toNativeSeparators(path);
      if (name.size() > 1 && (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/'))))
        name.chop(1);
      out.push_back(MakeFolderEntry(name, path, FolderEntry::Kind::Drive, QStringLiteral("Drive")));
    }
    out.push_back(MakeFolderEntry(QStringLiteral("Home"), QDir::homePath(), FolderEntry::Kind::Home,
                                  QStringLiteral("Folder")));
    return out;
  }
  const QFileInfo info(folder);
  exists = info.isDir();
  if (!exists) return out;

  std::vector<QRegularExpression> filters;
  // Each wildcard becomes a case-insensitive expression, built once per listing rather than once
  // per file, so "*.jpg" matches "A.JPG".
  for (const QString& p : patterns)
    filters.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                         QRegularExpression::CaseInsensitiveOption);
  const QMimeDatabase mimes;
  QHash<QString, QString> typeOfSuffix;
  QDirIterator it(folder, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    const QString name = fi.fileName();
    const QString path = JoinPath(folder, name);
    // Folders are never filtered by the patterns.
    if (fi.isDir()) {
      out.push_back(
          MakeFolderEntry(name, path, FolderEntry::Kind::Folder, QStringLiteral("Folder")));
      continue;
    }
    // With no patterns, every file passes; otherwise a file must match at least one pattern.
    if (!filters.empty() &&
        std::none_of(filters.begin(), filters.end(),
                     [&](const QRegularExpression& re) { return re.match(name).hasMatch(); }))
      continue;
    const QString suffix = fi.suffix().toLower();
    // The type text is looked up once per suffix per listing and kept in typeOfSuffix.
    auto type = typeOfSuffix.find(suffix);
    if (type == typeOfSuffix.end()) {
      QString text = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
      // A file with no suffix, or whose MIME type has no comment, is typed "File", and that
      // fallback is cached for the suffix too.
      if (text.isEmpty() || suffix.isEmpty()) text = QStringLiteral("File");
      type = typeOfSuffix.insert(suffix, text);
    }
    FolderEntry e = MakeFolderEntry(name, path, FolderEntry::Kind::File, *type);
    e.size = fi.size();
    e.modified = fi.lastModified();
    out.push_back(std::move(e));
  }
  return out;
}

bool TFolderModel::Less(const FolderEntry& a, const FolderEntry& b, SortBy by) {
  // Folders, drives and Home sort before files in both directions, because this test comes before
  // the order is applied.
  if (a.isFolder() != b.isFolder()) return a.isFolder();
  int c = 0;
  switch (by.column) {
    case SizeColumn: c = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
    case TypeColumn: c = a.type.compare(b.type, Qt::CaseInsensitive); break;
    case ModifiedColumn:
      c = a.modified < b.modified ? -1 : (b.modified < a.modified ? 1 : 0);
      break;
    default: break;
  }
  // Ties fall back to natural name order and then to the exact path, so only entries with the same
  // path compare equal; merge depends on this to match items.
  if (c == 0) c = NaturalCompareBytes(a.key, b.key);
  if (c == 0) c = a.path.compare(b.path);
  // Descending flips only the result of the chain, not the folders-first rule.
  return by.order == Qt::AscendingOrder ? c < 0 : c > 0;
}

void TFolderModel::startListing() {
  // Each listing gets a new number, and listed ignores replies whose number is no longer the
  // latest, so a slow listing of an earlier folder cannot replace a newer one.
  const quint64 request = ++request_;
  listing_ = true;
  // The worker gets copies of the folder, patterns and order, so it reads no members that the main
  // thread may change.
  const QString folder = folder_;
  const QStringList patterns = patterns_;
  const SortBy by = sort_;
  QPointer<TFolderModel> self(this);
  // The result goes through the application object, which outlives every model: a model closed
  // while its folder is still being listed simply never hears back.
  QThreadPool::globalInstance()->start([=] {
    bool exists = false;
    std::vector<FolderEntry> entries = List(folder, patterns, exists);
    // Sorted on the worker with the order current at the start; listed sorts again in case sort()
    // ran in between.
    std::sort(entries.begin(), entries.end(),
              [by](const FolderEntry& a, const FolderEntry& b) { return Less(a, b, by); });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, request, exists, entries = std::move(entries)]() mutable {
          if (self) self->listed(request, exists, std::move(entries));
        },
        Qt::QueuedConnection);
  });
}

void TFolderModel::listed(quint64 request, bool exists, std::vector<FolderEntry> entries) {
  // A stale reply: a newer listing was started, so this one is dropped and listing_ stays true for
  // the newer one.
  if (request != request_) return;
  listing_ = false;
  // The folder is gone: the rows stay as they were, and populated is not emitted.
  if (!exists) {
    emit folderMissing(folder_);
    return;
  }
  const SortBy by = sort_;
  // Sorted again by sort_ as it is now, since merge needs both lists in the same order.
  std::sort(entries.begin(), entries.end(),
            [by](const FolderEntry& a, const FolderEntry& b) { return Less(a, b, by); });
  merge(std::move(entries));
  emit populated();
}

// Walks the old and the new list side by side (both in the same order): items only in the old
// list are removed, items only in the new one inserted, items in both updated in place. Runs of
// neighbours go in one step, so a first listing is a single insertion.
void TFolderModel::merge(std::vector<FolderEntry> fresh) {
  const SortBy by = sort_;
  std::size_t row = 0, j = 0;
  auto sameItem = [&](const FolderEntry& a, const FolderEntry& b) {
    // Neither entry orders before the other; with the path tie-break, that means the same path.
    return !Less(a, b, by) && !Less(b, a, by);
  };
  while (row < entries_.size() || j < fresh.size()) {
    if (row < entries_.size() && j < fresh.size() && sameItem(entries_[row], fresh[j])) {
      FolderEntry& old = entries_[row];
      const FolderEntry& now = fresh[j];
      // Only size, time or type can differ here, and only a real difference is reported to the
      // views.
      if (old.size != now.size || old.modified != now.modified || old.type != now.type) {
        old = now;
        emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
      }
      ++row;
      ++j;
      continue;
    }
    // A run of removals: old items ordered before the next new one (or all that are left).
    std::size_t end = row;
    while (end < entries_.size() && (j >= fresh.size() || Less(entries_[end], fresh[j], by))) ++end;
    if (end > row) {
      beginRemoveRows(QModelIndex(), int(row), int(end) - 1);
      entries_.erase(entries_.begin() + std::ptrdiff_t(row),
                     entries_.begin() + std::ptrdiff_t(end));
      endRemoveRows();
      rowsDirty_ = true;
      // The loop looks again at the same row, which now holds the next old item.
      continue;
    }
    // A run of insertions: new items ordered before the next old one (or all that are left).
    std::size_t stop = j;
    while (stop < fresh.size() && (row >= entries_.size() || Less(fresh[stop], entries_[row], by)))
      ++stop;
    if (stop > j) {
      // The run goes in at row, so the views see each new item at its final position.
      beginInsertRows(QModelIndex(), int(row), int(row + (stop - j)) - 1);
      entries_.insert(entries_.begin() + std::ptrdiff_t(row),
                      std::make_move_iterator(fresh.begin() + std::ptrdiff_t(j)),
                      std::make_move_iterator(fresh.begin() + std::ptrdiff_t(stop)));
      endInsertRows();
      rowsDirty_ = true;
      // Both cursors move past the inserted run; those items need no comparison with fresh again.
      row += stop - j;
      j = stop;
    }
  }
}

int TFolderModel::folderCount() const {
  // Drives and Home count as folders too, since isFolder is true for every kind except File.
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [](const FolderEntry& e) { return e.isFolder(); }));
}

int TFolderModel::fileCount() const {
  return int(entries_.size()) - folderCount();
}

int TFolderModel::rowOfPath(const QString& path) const {
  // The path map is rebuilt only on the first lookup after the rows change, so a batch of
  // thumbnail notices costs one rebuild.
  if (rowsDirty_) {
    rows_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) rows_.insert(entries_[i].path, int(i));
    rowsDirty_ = false;
  }
  return rows_.value(path, -1);
}

void TFolderModel::thumbnailsReady(const QStringList& paths) {
  for (const QString& p : paths) {
    const int row = rowOfPath(p);
    // Paths no longer listed are skipped; for the rest, only the name cell's thumbnail role is
    // reported changed.
    if (row >= 0) emit dataChanged(index(row, 0), index(row, 0), {ThumbnailRole});
  }
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no item has children.
  return parent.isValid() ? 0 : int(entries_.size());
}

int TFolderModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(entries_.size())) return QVariant();
  const FolderEntry& e = entries_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (index.column()) {
        case NameColumn: return e.name;
        // Folders, drives and Home have no size text.
        case SizeColumn: return e.isFolder() ? QString() : KilobyteText(e.size);
        case TypeColumn: return e.type;
        case ModifiedColumn:
          // Entries without a time, such as drives and Home, show an empty date.
          return e.modified.isValid() ? e.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                      : QString();
        default: return QVariant();
      }
    case Qt::DecorationRole:
      if (index.column() != NameColumn) return QVariant();
      switch (e.kind) {
        case FolderEntry::Kind::Folder: return BrowserIconOf(BrowserIcon::Folder);
        case FolderEntry::Kind::Drive: return BrowserIconOf(BrowserIcon::Drive);
        case FolderEntry::Kind::Home: return BrowserIconOf(BrowserIcon::Home);
        // Every file gets the same image-file icon; the picture itself comes through
        // ThumbnailRole.
        case FolderEntry::Kind::File: return BrowserIconOf(BrowserIcon::ImageFile);
      }
      return QVariant();
    case Qt::ToolTipRole: return QDir::toNativeSeparators(e.path);
    case Qt::TextAlignmentRole:
      if (index.column() == SizeColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    case PathRole: return e.path;
    case IsFolderRole: return e.isFolder();
    case ThumbnailRole:
      if (e.isFolder()) return QVariant();
      // Files ask the loader, passing the size and modification time along with the path; folders
      // have no thumbnail.
      return thumbnails_.thumbnail(e.path, e.size, e.modified);
    case ThumbnailFailedRole: return !e.isFolder() && thumbnails_.hasFailed(e.path);
    default: return QVariant();
  }
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QVariant();
  if (role == Qt::DisplayRole) {
    switch (section) {
      case NameColumn: return QStringLiteral("Name");
      case SizeColumn: return QStringLiteral("Size");
      case TypeColumn: return QStringLiteral("Type");
      case ModifiedColumn: return QStringLiteral("Date Modified");
      default: return QVariant();
    }
  }
  if (role == Qt::TextAlignmentRole && section == SizeColumn)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return QVariant();
}

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid item can be selected and dragged.
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
  const FolderEntry& e = entries_[std::size_t(index.row())];
  // Only the name of a real file or folder is editable, and never at the top level, where the rows
  // are drives and Home.
  if (index.column() == NameColumn && !folder_.isEmpty() &&
      (e.kind == FolderEntry::Kind::File || e.kind == FolderEntry::Kind::Folder))
    f |= Qt::ItemIsEditable;
  return f;
}

// Renames the item on disk within its folder. Never replaces another item: an existing name is
// refused.
bool TFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
    return false;
  FolderEntry& e = entries_[std::size_t(index.row())];
  const QString name = value.toString().trimmed();
  // An unchanged name counts as success and leaves the disk untouched.
  if (name == e.name) return true;
  static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|]"));
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(bad)) {
    emit renameFailed(
        QStringLiteral("A name cannot be empty or contain any of these characters: "
                       "/ \\ : * ? \" < > |"));
    return false;
  }
  const QString target = JoinPath(folder_, name);
  // A name that differs only in letter case is the same item on a case-blind file system.
  if (QFileInfo::exists(target) && target.compare(e.path, Qt::CaseInsensitive) != 0) {
    emit renameFailed(QStringLiteral("\"%1\" already exists in this folder.").arg(name));
    return false;
  }
  // Folders are renamed through QDir and files through QFile.
  const bool ok = e.isFolder() ? QDir().rename(e.path, target) : QFile::rename(e.path, target);
  if (!ok) {
    emit renameFailed(QStringLiteral("\"%1\" could not be renamed.").arg(e.name));
    return false;
  }
  // The entry changes only after the disk rename succeeded; the sort key is recomputed, and the
  // path cache is marked stale.
  e.name = name;
  e.path = target;
  e.key = name.toUpper().toUtf8();
  rowsDirty_ = true;
  emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
  // Re-sorting moves the renamed item to its new place, and persistent indexes follow it.
  sort(sort_.column, sort_.order);
  return true;
}

// Reorders in place; persistent indexes (selection, focus) follow their items.
void TFolderModel::sort(int column, Qt::SortOrder order) {
  // Stored so that later listings and merges use the same order.
  sort_ = {column, order};
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> perm(entries_.size());
  std::iota(perm.begin(), perm.end(), 0);
  const SortBy by = sort_;
  // perm[i] is the old row that lands at new row i.
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    return Less(entries_[std::size_t(a)], entries_[std::size_t(b)], by);
  });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries_.size());
  std::vector<int> newRow(entries_.size());
  for (std::size_t i = 0; i < perm.size(); ++i) {
    // newRow inverts perm, mapping old row to new row: perm 2, 0, 1 gives newRow 1, 2, 0.
    newRow[std::size_t(perm[i])] = int(i);
    sorted.push_back(std::move(entries_[std::size_t(perm[i])]));
  }
  entries_.swap(sorted);
  rowsDirty_ = true;
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  // Each persistent index moves to its item's new row, in the same column.
  for (const QModelIndex& i : from) to << index(newRow[std::size_t(i.row())], i.column());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList TFolderModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

// The dragged items as file addresses, once each, in list order.
QMimeData* TFolderModel::mimeData(const QModelIndexList& indexes) const {
  // Several cells of one row give several indexes; sorting and unique leave each row once.
  std::vector<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QList<QUrl> urls;
  for (int r : rows) urls << QUrl::fromLocalFile(entries_[std::size_t(r)].path);
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

Qt::DropActions TFolderModel::supportedDragActions() const {
  // Dragged items are offered for copying only.
  return Qt::CopyAction;
}

}  // namespace bv
