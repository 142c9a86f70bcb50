#include "inputlist/Sorting.h"

#include <algorithm>

#include "inputlist/FileDateTaken.h"
#include "inputlist/FileNames.h"
#include "inputlist/NaturalCompare.h"
#include "options/Choices.h"

namespace bv {

namespace {

bool IsDateKey(SortKey key) {
  return key == SortKey::DateTaken || key == SortKey::DateTakenDesc;
}

// Walks one level: recurses into folders as they come, gathers the file nodes, then deals
// the sorted records back into the positions files held. A cancel seen at a file leaves this
// level as it was; a cancel inside a sub-folder does not end the walk of this level, so a level
// whose files were all gathered before it is still sorted, and the later sub-folders each stop
// at their first file.
void SortLevel(std::vector<std::unique_ptr<TInputNode>>& level, SortKey key,
               IProgressSink* progress, int fileCount, int& processed, bool& cancelled) {
  std::vector<std::size_t> positions;
  std::vector<std::unique_ptr<TInputNode>> files;
  for (std::size_t i = 0; i < level.size(); ++i) {
    TInputNode* node = level[i].get();
    if (node->data.isFolder) {
      SortLevel(node->children, key, progress, fileCount, processed, cancelled);
      continue;
    }
    positions.push_back(i);
    TMyFileObject& record = node->data;
    if (IsDateKey(key)) FillDateTaken(record);
    ++processed;
    if (progress != nullptr) {
      progress->Pump();
      if (fileCount > 0) progress->SetPercent(processed * 100 / fileCount);
      if (progress->Cancelled()) {
        cancelled = true;
        return;
      }
    }
  }
  if (positions.size() < 2) return;

  for (std::size_t pos : positions) files.push_back(std::move(level[pos]));
  std::stable_sort(files.begin(), files.end(), [key](const auto& a, const auto& b) {
    return CompareRecords(key, a->data, b->data) < 0;
  });
  for (std::size_t i = 0; i < positions.size(); ++i) level[positions[i]] = std::move(files[i]);
}

int Sign(std::int64_t v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

void FillDateTaken(TMyFileObject& record) {
  if (record.isFolder || record.dateTaken > 0) return;
  if (IsExistingFile(record.fullPath)) record.dateTaken = FileDateTaken(record.fullPath);
  if (!(record.dateTaken > 0)) record.dateTaken = record.modified;
}

int CompareByName(const TMyFileObject& a, const TMyFileObject& b) {
  return NaturalCompare(a.fullPath.toUpper(), b.fullPath.toUpper());
}

int CompareBySize(const TMyFileObject& a, const TMyFileObject& b) {
  // Sizes are compared as 64-bit values: a 32-bit difference overflows for large files.
  const int r = Sign(a.size - b.size);
  return r != 0 ? r : CompareByName(a, b);
}

int CompareByDateTaken(const TMyFileObject& a, const TMyFileObject& b) {
  if (a.dateTaken > b.dateTaken) return 1;
  if (a.dateTaken < b.dateTaken) return -1;
  return CompareByName(a, b);
}

int CompareByType(const TMyFileObject& a, const TMyFileObject& b) {
  const int r = NaturalCompare((ExtensionOf(a.fullPath) + a.fullPath).toUpper(),
                               (ExtensionOf(b.fullPath) + b.fullPath).toUpper());
  return r != 0 ? r : CompareByName(a, b);
}

int CompareRecords(SortKey key, const TMyFileObject& a, const TMyFileObject& b) {
  switch (key) {
    case SortKey::NoSort: return 0;
    case SortKey::Name: return CompareByName(a, b);
    case SortKey::Size: return CompareBySize(a, b);
    case SortKey::DateTaken: return CompareByDateTaken(a, b);
    case SortKey::Type: return CompareByType(a, b);
    case SortKey::NameDesc: return CompareByName(b, a);
    case SortKey::SizeDesc: return CompareBySize(b, a);
    case SortKey::DateTakenDesc: return CompareByDateTaken(b, a);
    case SortKey::TypeDesc: return CompareByType(b, a);
  }
  return 0;
}

bool SortInputList(TInputList& list, SortKey key, IProgressSink* progress) {
  if (list.fileCount() <= 0 || key == SortKey::NoSort) return true;
  if (progress != nullptr) {
    progress->Begin(QStringLiteral("Sorting files by ") + SortKeyText(key));
    progress->Pump();
    progress->Pump();
  }
  int processed = 0;
  bool cancelled = false;
  SortLevel(list.topLevel(), key, progress, list.fileCount(), processed, cancelled);
  // The order is part of what copies of the list (the adjustments preview's tree) must follow.
  list.changed = true;
  if (progress != nullptr) progress->SetPercent(100);
  return !cancelled;
}

QString SortKeyText(SortKey key) {
  const Choice* c = FindChoice(SortChoices(), int(key));
  return c != nullptr ? QString::fromLatin1(c->caption) : QString();
}

QStringList SortKeyTexts() {
  QStringList texts;
  for (const Choice& c : SortChoices()) texts.append(QString::fromLatin1(c.caption));
  return texts;
}

std::optional<SortKey> SortKeyFromIndex(int index) {
  if (FindChoice(SortChoices(), index) == nullptr) return std::nullopt;
  return static_cast<SortKey>(index);
}

std::optional<SortKey> ParseSortKey(const QString& word) {
  const QString w = word.trimmed();
  for (const Choice& c : SortChoices()) {
    if (w.compare(QLatin1String(c.word), Qt::CaseInsensitive) == 0 ||
        w.compare(QLatin1String(c.caption), Qt::CaseInsensitive) == 0) {
      return static_cast<SortKey>(c.value);
    }
  }
  bool ok = false;
  const int index = w.toInt(&ok);
  if (ok && w.size() == 1) return SortKeyFromIndex(index);
  return std::nullopt;
}

QString SortKeyWord(SortKey key) {
  const Choice* c = FindChoice(SortChoices(), int(key));
  return c != nullptr ? QString::fromLatin1(c->word) : QString();
}

}  // namespace bv
