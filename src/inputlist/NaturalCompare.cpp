#include "inputlist/NaturalCompare.h"

namespace bv {

namespace {

// Byte at i, or the terminating 0 past the end.
unsigned char ByteAt(const QByteArray& s, qsizetype i) {
  return i < s.size() ? static_cast<unsigned char>(s.at(i)) : 0;
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Compares two runs of significant digits: the longer run wins; between runs of equal
// length the first differing digit decides. The callers' positions do not move.
int CompareDigitRuns(const QByteArray& a, qsizetype pa, const QByteArray& b, qsizetype pb) {
  int bias = 0;
  for (;; ++pa, ++pb) {
    const unsigned char ca = ByteAt(a, pa);
    const unsigned char cb = ByteAt(b, pb);
    if (!IsDigit(ca) && !IsDigit(cb)) return bias;
    if (!IsDigit(ca)) return -1;
    if (!IsDigit(cb)) return +1;
    if (bias == 0) {
      if (ca < cb)
        bias = -1;
      else if (ca > cb)
        bias = +1;
    }
  }
}

// "." maps to byte 1 so that it sorts before everything but the end; "_" then maps to ".".
unsigned char Mapped(unsigned char c) {
  if (c == '.') return 1;
  if (c == '_') return '.';
  return c;
}

}  // namespace

int NaturalCompareBytes(const QByteArray& a, const QByteArray& b) {
  qsizetype pa = 0;
  qsizetype pb = 0;
  for (;;) {
    if (IsDigit(ByteAt(a, pa)) && IsDigit(ByteAt(b, pb))) {
      while (ByteAt(a, pa) == '0') ++pa;
      while (ByteAt(b, pb) == '0') ++pb;
      const int r = CompareDigitRuns(a, pa, b, pb);
      if (r != 0) return r;
    }
    const unsigned char ca = Mapped(ByteAt(a, pa));
    const unsigned char cb = Mapped(ByteAt(b, pb));
    if (ca == 0 && cb == 0) return 0;
    if (ca < cb) return -1;
    if (ca > cb) return +1;
    ++pa;
    ++pb;
  }
}

int NaturalCompare(const QString& a, const QString& b) {
  return NaturalCompareBytes(a.toUtf8(), b.toUtf8());
}

int NaturalCompare(const QString& a, const QString& b, bool /*foldCase*/) {
  return NaturalCompare(a, b);
}

}  // namespace bv
