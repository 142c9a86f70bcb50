/*
 * Converts paths between the file system's form and QString without losing bytes. On POSIX,
 * PathFromNative decodes each run of valid UTF-8 in one QString::fromUtf8 call and turns every
 * other byte into the unit U+DC00 plus that byte. NativePath walks the string back, restoring
 * those units as bytes and encoding everything else as UTF-8. On Windows both directions are plain
 * UTF-8 or wide conversions, and the std::filesystem wrappers route through this pair.
 */
#include "imaging/NativePath.h"

#include <cstdint>

namespace bv {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) is carried as U+DC00 + b

// A continuation byte has the form 10xxxxxx: 0xA9 masks to 0x80 and passes, while 0xC3 masks to
// 0xC0 and fails.
bool IsContinuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at s[i], or 0 when the byte there starts none.
// Overlong forms, encoded surrogates and code points beyond U+10FFFF are invalid.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return std::uint8_t(s[k]); };
  const std::uint8_t b = at(i);
  // left counts the bytes from i to the end, so a sequence cut short by the end of the name gives
  // 0 and each of its bytes is escaped on its own.
  const std::size_t left = s.size() - i;
  if (b < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1, stray continuations 0x80..0xBF and bytes 0xF5..0xFF match none of
  // these ranges and reach the final return 0.
  if (b >= 0xC2 && b <= 0xDF) return left >= 2 && IsContinuation(at(i + 1)) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2))) return 0;
    if (b == 0xE0 && at(i + 1) < 0xA0) return 0;   // overlong
    if (b == 0xED && at(i + 1) >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2)) ||
        !IsContinuation(at(i + 3)))
      return 0;
    if (b == 0xF0 && at(i + 1) < 0x90) return 0;   // overlong
    if (b == 0xF4 && at(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

bool IsEscapedByte(char16_t u) {
  return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

// Nothing is validated here: callers pass a BMP unit that is not a surrogate, a combined pair or
// U+FFFD. Example: U+00E9 is below 0x800 and gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

QString Hex(unsigned value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString PathFromNative(std::string_view bytes) {
#ifdef _WIN32
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
#else
  QString out;
  // Each UTF-16 unit comes from at least one byte, so the byte count bounds the result's length.
  out.reserve(qsizetype(bytes.size()));
  // Runs of valid UTF-8 are decoded whole; each byte between them is escaped on its own.
  std::size_t run = 0;
  std::size_t i = 0;
  // Appends the pending span [run, i), which holds only sequences that ValidSequenceLength
  // accepted, so it decodes exactly as fromUtf8 decodes those bytes.
  const auto flush = [&] {
    if (i > run) out += QString::fromUtf8(bytes.data() + run, qsizetype(i - run));
  };
  while (i < bytes.size()) {
    const std::size_t n = ValidSequenceLength(bytes, i);
    if (n > 0) {
      i += n;
      continue;
    }
    flush();
    // Example: for bytes 61 FF 62, i reaches 1 after 'a'. At FF the flush adds "a", then U+DCFF is
    // added and run = i = 2. The final flush adds "b".
    out += QChar(char16_t(kEscapeBase + std::uint8_t(bytes[i])));
    run = ++i;
  }
  flush();
  return out;
#endif
}

std::string NativePath(const QString& path) {
#ifdef _WIN32
  return path.toStdString();
#else
  std::string out;
  out.reserve(std::size_t(path.size()));
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = path.at(i).unicode();
    // Pairs are tested first. Decoded valid UTF-8 holds no lone high surrogate, so an escape unit
    // from PathFromNative never follows one and is never taken as half of a pair.
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
      AppendUtf8(out, QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
      ++i;
    } else if (IsEscapedByte(u)) {
      // Subtracting the base gives the byte back, e.g. U+DCFF becomes 0xFF.
      out += char(u - kEscapeBase);
    } else if (QChar::isSurrogate(u)) {
      AppendUtf8(out, 0xFFFD);  // a lone surrogate no file system name decodes to
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
#endif
}

std::filesystem::path FsPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(NativePath(path));
#endif
}

std::filesystem::path FsPathFromNative(const std::string& nativePath) {
#ifdef _WIN32
  return std::filesystem::path(QString::fromUtf8(nativePath).toStdWString());
#else
  return std::filesystem::path(nativePath);
#endif
}

QString PathFromFs(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  return PathFromNative(path.native());
#endif
}

bool HasUndecodableBytes(const QString& path) {
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = path.at(i).unicode();
    // A low surrogate that completes a pair is part of a character, not an escaped byte.
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode()))
      ++i;
    else if (IsEscapedByte(u))
      return true;
  }
  return false;
}

QString EscapedPath(const QString& path) {
  QString out;
  out.reserve(path.size());
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = path.at(i).unicode();
    const bool paired =
        QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode());
    if (paired) {
      out += path.at(i);
      out += path.at(++i);
    } else if (IsEscapedByte(u)) {
      // U+DCFF prints as \xFF. Because a real backslash is doubled, a single \x in the output
      // always marks an undecodable byte.
      out += QStringLiteral("\\x") + Hex(u - kEscapeBase, 2);
    } else if (u == '\\') {
      out += QStringLiteral("\\\\");
    } else if (u == '\n') {
      out += QStringLiteral("\\n");
    } else if (u == '\r') {
      out += QStringLiteral("\\r");
    } else if (u == '\t') {
      out += QStringLiteral("\\t");
    } else if (u < 0x20 || u == 0x7F) {
      out += QStringLiteral("\\x") + Hex(u, 2);
    } else if ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029 || QChar::isSurrogate(u)) {
      out += QStringLiteral("\\u") + Hex(u, 4);
    } else {
      out += path.at(i);
    }
  }
  return out;
}

}  // namespace bv
