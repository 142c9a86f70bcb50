#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "inputlist/InputList.h"
#include "inputlist/SortKey.h"

namespace bv {

// Comparators of the sort keys; each returns negative, 0 or positive. Names compare as
// upper-cased full paths by NaturalCompare, so files order by folder first.
int CompareByName(const TMyFileObject& a, const TMyFileObject& b);
int CompareBySize(const TMyFileObject& a, const TMyFileObject& b);       // then name
int CompareByDateTaken(const TMyFileObject& a, const TMyFileObject& b);  // then name
int CompareByType(const TMyFileObject& a, const TMyFileObject& b);  // extension+path, then name
// The comparator of any key; a key in parentheses applies its plain comparator to (b, a).
// NoSort compares everything equal.
int CompareRecords(SortKey key, const TMyFileObject& a, const TMyFileObject& b);

// Fills a file record's date taken for the date keys, once: the date the picture was taken,
// else its modified value. Thread-safe for distinct records.
void FillDateTaken(TMyFileObject& record);

// Reorders the file nodes of every level among the positions file nodes already hold;
// folder nodes never move. The date keys fill each record's date taken once. Does nothing
// when the list has no files or the key is NoSort. With a progress, shows "Sorting files by
// " and the key's text, and stops at a cancel, leaving the levels not yet sorted as they
// were. Returns false when cancelled.
bool SortInputList(TInputList& list, SortKey key, IProgressSink* progress = nullptr);

// The key's text in the "Sort Files By:" list ("No Sort", "Name", ..., "(Type)").
QString SortKeyText(SortKey key);
// The texts of all keys by index.
QStringList SortKeyTexts();
// The key at a list index; nullopt outside 0..8.
std::optional<SortKey> SortKeyFromIndex(int index);

// Command-line words: "none", "name", "size", "date", "type", and "name-desc", "size-desc",
// "date-desc", "type-desc" for the reversed keys. Also taken, without regard to case: the
// list texts ("Date Taken", "(Name)") and the index digits "0" to "8".
std::optional<SortKey> ParseSortKey(const QString& word);
QString SortKeyWord(SortKey key);

}  // namespace bv
