#pragma once

#include <QByteArray>
#include <QString>

namespace bv {

// Natural-order comparison: digit runs compare by numeric value (leading zeros ignored),
// "." sorts before every other byte and "_" sorts like "." in plain byte order. No case
// folding: callers upper-case both sides first. Returns -1, 0 or +1.
int NaturalCompareBytes(const QByteArray& a, const QByteArray& b);

// The same on text, compared as its UTF-8 bytes.
int NaturalCompare(const QString& a, const QString& b);

// The second entry point with a case-folding switch, which is ignored.
int NaturalCompare(const QString& a, const QString& b, bool foldCase);

}  // namespace bv
