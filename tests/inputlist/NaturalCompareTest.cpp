/*
 * Checks NaturalCompare, the order used to sort names, against a table of rules. Every row is run
 * both ways, so the sign must flip when the arguments swap. Text compares byte by byte with case
 * kept, except that runs of digits compare by value with leading zeros ignored. The last two tests
 * show that the optional third argument does not fold case and that NaturalCompareBytes agrees on
 * raw bytes.
 */
#include <gtest/gtest.h>

#include "inputlist/NaturalCompare.h"

namespace bv {
namespace {

struct CompareRow {
  const char* a;
  const char* b;
  // Exactly -1, 0 or 1, not just any value of that sign.
  int expected;
  const char* rule;
};

// One row per rule of the natural-order comparison.
const CompareRow kRows[] = {
    {"", "", 0, "two empty strings are equal"},
    {"A", "A", 0, "equal text"},
    {"A", "A0", -1, "the end of the string sorts before a digit"},
    {"A00", "A0", 0, "leading zeros do not count, even for a run of zeros only"},
    {"A0B", "A5B", -1, "a run of only zeros is the shorter run"},
    {"A.B", "A B", -1, "\".\" sorts before the blank"},
    {"img007", "img7", 0, "leading zeros are skipped on each side independently"},
    {"img9", "img10", -1, "the longer run of significant digits wins"},
    {"img0", "img5", -1, "zero is less than five"},
    {"img1.5", "img1.10", -1, "\".\" between digits is no decimal point"},
    {"img123", "img124", -1, "equal-length runs: first differing digit decides"},
    {"img129", "img131", -1, "equal-length runs: a later larger digit does not matter"},
    {"X.JPG", "X (1).JPG", -1, "\".\" sorts before \" \""},
    {"X.JPG", "X-1.JPG", -1, "\".\" sorts before \"-\""},
    {"X.JPG", "X_1.JPG", -1, "\".\" sorts before \"_\""},
    {"X.JPG", "X1.JPG", -1, "\".\" sorts before digits"},
    {"X-1", "X_1", -1, "\"_\" sorts after \"-\" like \".\" in byte order"},
    {"X)", "X_", -1, "\"_\" sorts after \")\""},
    {"X_1", "X1", -1, "\"_\" sorts before digits"},
    {"X1", "XA", -1, "digits sort before letters"},
    {"Xa", "XA", 1, "no case folding: lower-case letters are greater bytes"},
    {"A", "B", -1, "plain byte order"},
    {"B", "A", 1, "plain byte order, reversed"},
    {"A 1", "A1", -1, "blanks are not skipped"},
    {"2", "10", -1, "whole strings of digits compare by value"},
    {"10.JPG", "2.JPG", 1, "a larger number sorts after a smaller one"},
    {"A1B2", "A1B10", -1, "later digit runs compare by value too"},
    {"A01B", "A1C", -1, "after equal runs the following bytes decide"},
    {"\xc3\x89", "Z", 1, "bytes compare unsigned: UTF-8 lead bytes follow ASCII"},
};

TEST(NaturalCompare, RulesTable) {
  for (const CompareRow& row : kRows) {
    // The rows are written as UTF-8 and turned into QStrings before comparing.
    const QString a = QString::fromUtf8(row.a);
    const QString b = QString::fromUtf8(row.b);
    EXPECT_EQ(NaturalCompare(a, b), row.expected) << row.rule << ": " << row.a << " vs " << row.b;
    // Negating 0 gives 0, so equal rows must stay equal when swapped.
    EXPECT_EQ(NaturalCompare(b, a), -row.expected)
        << row.rule << " (swapped): " << row.b << " vs " << row.a;
  }
}

TEST(NaturalCompare, CaseSwitchIsIgnored) {
  // Both settings give 1, because "a" is a greater byte than "A".
  EXPECT_EQ(NaturalCompare(QStringLiteral("a"), QStringLiteral("A"), true), 1);
  EXPECT_EQ(NaturalCompare(QStringLiteral("a"), QStringLiteral("A"), false), 1);
}

TEST(NaturalCompare, ByteEntryPointMatchesTextEntryPoint) {
  // "0010" counts as 10 once its leading zeros are skipped, and 10 > 9.
  EXPECT_EQ(NaturalCompareBytes(QByteArray("IMG_0010"), QByteArray("IMG_9")), 1);
  // "." sorts before "_".
  EXPECT_EQ(NaturalCompareBytes(QByteArray("IMG.1"), QByteArray("IMG_1")), -1);
}

}  // namespace
}  // namespace bv
