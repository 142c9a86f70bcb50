/*
 * Converts between stream objects or single values and their text form. Writing goes through
 * StreamToText and ValueToText, which quote and wrap strings and print reals with up to 15
 * significant digits. Reading goes through a Lexer that yields one token at a time, and
 * ParseValue, which consumes a value's tokens and leaves the lexer on the next one. TextToStream
 * and TextToValue both demand that the input ends exactly where the parse stops, and they write
 * their output only on success.
 */
#include "options/TextForm.h"

#include <cmath>
#include <cstdint>

namespace bv {

namespace {

// Number of source characters per output line of a long string, each #code escape counting as one.
constexpr int kLineLength = 64;
const QString kCrLf = QStringLiteral("\r\n");

QString Indent(int level) {
  return QString(level * 2, QLatin1Char(' '));
}

// The quote itself is not plain, so it is written as a #code escape rather than doubled.
bool IsPlain(char16_t c) {
  return c >= 32 && c <= 127 && c != '\'';
}

// Quoted runs of plain characters and "#code" escapes, 64 characters to a line; a value longer
// than one line starts on a line of its own, one level deeper.
QString StringToText(const QString& s, int level) {
  if (s.isEmpty()) return QStringLiteral("''");
  QString out;
  const QString newLine = kCrLf + Indent(level + 1);
  const qsizetype n = s.size();
  // Example at level 1: a 70-character plain string starts with CR LF and four spaces, then a
  // 64-character quoted run, " +", a new line and a 6-character run.
  if (n > kLineLength) out += newLine;
  qsizetype i = 0, lineStart = 0;
  while (i < n) {
    // A new output line starts counting once the previous one has reached its 64 characters.
    if (i - lineStart >= kLineLength) lineStart = i;
    bool lineBreak = false;
    if (IsPlain(s[i].unicode())) {
      const qsizetype j = i;
      do {
        ++i;
      } while (i < n && IsPlain(s[i].unicode()) && i - lineStart < kLineLength);
      if (i - lineStart >= kLineLength) lineBreak = true;
      out += QLatin1Char('\'') + s.mid(j, i - j) + QLatin1Char('\'');
    } else {
      // Characters below 32 or above 127 become one #code escape each, using the UTF-16 code unit,
      // so a surrogate pair is two escapes.
      out += QLatin1Char('#') + QString::number(s[i].unicode());
      ++i;
      if (i - lineStart >= kLineLength) lineBreak = true;
    }
    // The " +" join is written only when more text follows, so the last piece never ends with one.
    if (lineBreak && i < n) out += QStringLiteral(" +") + newLine;
  }
  return out;
}

// --- parsing ------------------------------------------------------------------------------

enum class Tok { End, Ident, Integer, Float, String, Symbol, Error };

// Holds a reference to the text, which must outlive the lexer; the constructor already reads the
// first token, and each next() replaces the current one.
class Lexer {
 public:
  explicit Lexer(const QString& text) : t_(text) { next(); }

  Tok kind() const { return kind_; }
  const QString& text() const { return text_; }
  const QString& string() const { return string_; }
  QChar symbol() const { return symbol_; }
  bool isSymbol(char c) const { return kind_ == Tok::Symbol && symbol_ == QLatin1Char(c); }
  bool isWord(const char* w) const {
    return kind_ == Tok::Ident && text_.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }

  void next() {
    while (pos_ < t_.size() && IsBlank(t_[pos_].unicode())) ++pos_;
    text_.clear();
    string_.clear();
    if (pos_ >= t_.size()) {
      kind_ = Tok::End;
      return;
    }
    const char16_t c = t_[pos_].unicode();
    if (IsLetter(c)) {
      const qsizetype start = pos_;
      while (pos_ < t_.size() && (IsLetter(t_[pos_].unicode()) || IsDigit(t_[pos_].unicode())))
        ++pos_;
      text_ = t_.mid(start, pos_ - start);
      // Identifiers longer than 255 characters are a lexing error.
      kind_ = text_.size() <= 255 ? Tok::Ident : Tok::Error;
    } else if (IsDigit(c) ||
               (c == '-' && pos_ + 1 < t_.size() && IsDigit(t_[pos_ + 1].unicode()))) {
      // A minus starts a number only when a digit follows it directly; otherwise it is a symbol.
      lexNumber();
    } else if (c == '\'' || c == '#') {
      lexString();
    } else if (c >= 32 && c < 127) {
      // Other printable ASCII characters are one-character symbols; anything else outside a string
      // is an error.
      kind_ = Tok::Symbol;
      symbol_ = QChar(c);
      ++pos_;
    } else {
      kind_ = Tok::Error;
    }
  }

 private:
  static bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsLetter(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  static bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

  void digits() {
    while (pos_ < t_.size() && IsDigit(t_[pos_].unicode())) ++pos_;
  }

  void lexNumber() {
    const qsizetype start = pos_;
    kind_ = Tok::Integer;
    if (t_[pos_] == QLatin1Char('-')) ++pos_;
    digits();
    // A fraction needs at least one digit after the dot: "1." is an error, "1.5" a Float.
    if (pos_ < t_.size() && t_[pos_] == QLatin1Char('.')) {
      kind_ = Tok::Float;
      ++pos_;
      const qsizetype f = pos_;
      digits();
      if (pos_ == f) kind_ = Tok::Error;
    }
    // An exponent makes the token a Float even without a dot, as in "2e3"; it needs digits, so
    // "2e" or "2e+" is an error.
    if (pos_ < t_.size() && (t_[pos_] == QLatin1Char('e') || t_[pos_] == QLatin1Char('E'))) {
      kind_ = Tok::Float;
      ++pos_;
      if (pos_ < t_.size() && (t_[pos_] == QLatin1Char('+') || t_[pos_] == QLatin1Char('-')))
        ++pos_;
      const qsizetype e = pos_;
      digits();
      if (pos_ == e) kind_ = Tok::Error;
    }
    // A number runs straight into the next blank or symbol, never into a letter.
    if (pos_ < t_.size() && (IsLetter(t_[pos_].unicode()) || IsDigit(t_[pos_].unicode())))
      kind_ = Tok::Error;
    text_ = t_.mid(start, pos_ - start);
  }

  // Quoted runs ('' inside a run is one quote) and "#code" escapes written next to each other.
  void lexString() {
    kind_ = Tok::String;
    while (pos_ < t_.size()) {
      const char16_t c = t_[pos_].unicode();
      if (c == '\'') {
        ++pos_;
        for (;;) {
          // A quoted run must close on the same line; end of text or a line break inside it is an
          // error.
          if (pos_ >= t_.size() || t_[pos_] == QLatin1Char('\r') || t_[pos_] == QLatin1Char('\n')) {
            kind_ = Tok::Error;
            return;
          }
          if (t_[pos_] == QLatin1Char('\'')) {
            // A doubled quote inside a run stands for one quote and doesn't close the run.
            if (pos_ + 1 < t_.size() && t_[pos_ + 1] == QLatin1Char('\'')) {
              string_ += QLatin1Char('\'');
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          string_ += t_[pos_++];
        }
      } else if (c == '#') {
        ++pos_;
        const qsizetype start = pos_;
        digits();
        bool ok = false;
        const uint code = t_.mid(start, pos_ - start).toUInt(&ok);
        // A bare # with no digits fails the number conversion; more than five digits or a code
        // above 0xFFFF is also an error.
        if (!ok || code > 0xFFFF || pos_ - start > 5) {
          kind_ = Tok::Error;
          return;
        }
        string_ += QChar(char16_t(code));
      } else {
        // Anything else, including a blank, ends the string token, so runs and escapes must touch
        // each other.
        return;
      }
    }
  }

  const QString& t_;
  qsizetype pos_ = 0;
  Tok kind_ = Tok::End;
  QString text_, string_;
  QChar symbol_;
};

// Parses one value starting at the current token and, on success, leaves the lexer on the token
// after it; on failure v may be partly written.
bool ParseValue(Lexer& lx, StreamValue& v) {
  using T = StreamValue::Type;
  switch (lx.kind()) {
    case Tok::Integer: {
      bool ok = false;
      const qlonglong i = lx.text().toLongLong(&ok);
      // Example: 2147483647 stays an Integer, while 3000000000 becomes a Double.
      if (ok && i >= INT32_MIN && i <= INT32_MAX) {
        v.type = T::Integer;
        v.i = i;
      } else {  // too wide for any integer tag: only a real number can hold it
        v.type = T::Double;
        v.d = lx.text().toDouble(&ok);
        if (!ok) return false;
      }
      lx.next();
      return true;
    }
    case Tok::Float: {
      bool ok = false;
      v.type = T::Double;
      v.d = lx.text().toDouble(&ok);
      if (!ok) return false;
      lx.next();
      return true;
    }
    case Tok::String: {
      v.type = T::String;
      v.s = lx.string();
      lx.next();
      // Pieces joined by "+" form one string, which is how StringToText's wrapped lines read back;
      // a "+" followed by anything but a string fails.
      while (lx.isSymbol('+')) {
        lx.next();
        if (lx.kind() != Tok::String) return false;
        v.s += lx.string();
        lx.next();
      }
      return true;
    }
    case Tok::Ident:
      // True and False are matched without regard to case; any other identifier is kept as an
      // Ident value with its spelling.
      if (lx.isWord("True") || lx.isWord("False")) {
        v.type = T::Boolean;
        v.b = lx.isWord("True");
      } else {
        v.type = T::Ident;
        v.s = lx.text();
      }
      lx.next();
      return true;
    case Tok::Symbol:
      // The only value starting with a symbol is a set: "[]" is empty, otherwise comma-separated
      // identifiers with no trailing comma.
      if (!lx.isSymbol('[')) return false;
      v.type = T::Set;
      lx.next();
      if (lx.isSymbol(']')) {
        lx.next();
        return true;
      }
      for (;;) {
        if (lx.kind() != Tok::Ident) return false;
        v.members << lx.text();
        lx.next();
        if (lx.isSymbol(']')) {
          lx.next();
          return true;
        }
        if (!lx.isSymbol(',')) return false;
        lx.next();
      }
    default: return false;
  }
}

}  // namespace

QString FormatFloat15(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (value == 0) return QStringLiteral("0");
  // "d.dddddddddddddde±x": 15 significant digits, correctly rounded.
  const QString e = QString::number(value, 'e', 14);
  const bool negative = e.startsWith(QLatin1Char('-'));
  const QString body = negative ? e.mid(1) : e;
  const qsizetype ePos = body.indexOf(QLatin1Char('e'));
  QString digits = body.left(ePos).remove(QLatin1Char('.'));
  const int exp10 = body.mid(ePos + 1).toInt();
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);
  QString out = negative ? QStringLiteral("-") : QString();
  if (exp10 < -5 || exp10 >= 15) {
    out += digits.left(1);
    if (digits.size() > 1) out += QLatin1Char('.') + digits.mid(1);
    out += QLatin1Char('E') + QString::number(exp10);
  } else if (exp10 >= 0) {
    // Whole numbers get zeros appended: 1200 has digits 12 and exponent 3, so "12" plus two zeros.
    if (digits.size() <= exp10 + 1) {
      out += digits + QString(exp10 + 1 - digits.size(), QLatin1Char('0'));
    } else {
      out += digits.left(exp10 + 1) + QLatin1Char('.') + digits.mid(exp10 + 1);
    }
  } else {
    out += QStringLiteral("0.") + QString(-exp10 - 1, QLatin1Char('0')) + digits;
  }
  return out;
}

QString ValueToText(const StreamValue& v, int level) {
  using T = StreamValue::Type;
  switch (v.type) {
    case T::Integer: return QString::number(v.i);
    case T::Double: return FormatFloat15(v.d);
    case T::String: return StringToText(v.s, level);
    case T::Ident: return v.s;
    case T::Boolean: return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case T::Set: return QLatin1Char('[') + v.members.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  return {};
}

// Entries are written at level 1, so their wrapped strings continue four spaces in.
QString StreamToText(const StreamObject& object) {
  QString out = QStringLiteral("object ");
  if (!object.objectName.isEmpty()) out += object.objectName + QStringLiteral(": ");
  out += object.className + kCrLf;
  for (const StreamEntry& e : object.entries)
    out += Indent(1) + e.name + QStringLiteral(" = ") + ValueToText(e.value, 1) + kCrLf;
  out += QStringLiteral("end") + kCrLf;
  return out;
}

// On any failure out is left untouched; the object is built locally and moved in only at the end.
bool TextToStream(const QString& text, StreamObject& out) {
  Lexer lx(text);
  if (!lx.isWord("object")) return false;
  lx.next();
  if (lx.kind() != Tok::Ident) return false;
  StreamObject obj;
  obj.className = lx.text();
  lx.next();
  // In "object A: B" the first identifier is the object name and the second the class name.
  if (lx.isSymbol(':')) {
    lx.next();
    if (lx.kind() != Tok::Ident) return false;
    obj.objectName = obj.className;
    obj.className = lx.text();
    lx.next();
  }
  while (!lx.isWord("end")) {
    if (lx.kind() != Tok::Ident) return false;
    StreamEntry e;
    e.name = lx.text();
    lx.next();
    while (lx.isSymbol('.')) {  // a dotted path names a property of a sub-object
      lx.next();
      if (lx.kind() != Tok::Ident) return false;
      e.name += QLatin1Char('.') + lx.text();
      lx.next();
    }
    // Also rejects a dotted name over 255 characters in all, even when each part passed the
    // lexer's own limit.
    if (e.name.size() > 255 || !lx.isSymbol('=')) return false;
    lx.next();
    if (!ParseValue(lx, e.value)) return false;
    obj.entries.push_back(std::move(e));
  }
  // Only blanks may follow "end".
  lx.next();
  if (lx.kind() != Tok::End) return false;
  out = std::move(obj);
  return true;
}

bool TextToValue(const QString& text, StreamValue& out) {
  Lexer lx(text);
  StreamValue v;
  // Blanks around the value are allowed, but a second token fails: "90" parses, "90 x" doesn't.
  if (!ParseValue(lx, v) || lx.kind() != Tok::End) return false;
  out = std::move(v);
  return true;
}

}  // namespace bv
