/*
 * Builds the new file names of a rename run from a pattern, and supplies the pattern check,
 * presets and help texts. ExpandRenamePattern advances the caller's counter. When the input file
 * exists, it fills "*" and the "$" date and parent tokens. It then puts the counter into the first
 * run of "#" and appends the extension in the chosen case.
 */
#include "inputlist/RenamePattern.h"

#include "inputlist/DateTimeValue.h"

namespace bv {

// This only pads and never cuts: counter 32 at width 5 gives "00032", while counter 123456 at
// width 5 stays "123456".
QString ZeroPadded(int counter, int width) {
  QString digits = QString::number(counter);
  if (digits.size() < width) digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
  return digits;
}

QString ApplyExtCase(const QString& extension, ExtCase extCase) {
  switch (extCase) {
    case ExtCase::NoChange: return extension;
    case ExtCase::Upper: return extension.toUpper();
    case ExtCase::Lower: {
      QString out = extension;
      for (QChar& c : out) {
        // Only A to Z are lowered, by adding 32; other letters are left as they are, unlike Upper,
        // which uses full upper-casing.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
      }
      return out;
    }
  }
  return extension;
}

QString ExpandRenamePattern(const QString& inputPath, const QString& pattern, int& sequenceCounter,
                            const QString& extension, ExtCase extCase) {
  // The counter goes up before use even when the pattern has no "#", so every call takes a number.
  ++sequenceCounter;
  QString s = pattern;

  if (IsExistingFile(inputPath)) {
    // "*" is filled first, so "$" tokens or "#" inside the original name are expanded like the
    // pattern's own.
    s.replace(QLatin1String("*"), BaseNameOf(inputPath));
    // The date is read only when a token can still use it; the result is the same.
    const QString stamp =
        s.contains(QLatin1Char('$')) ? FormatDateTimeDigits(FileDateTaken(inputPath)) : QString();
    // The stamp is read by position: with the date 2004/09/30, "$Y-$M-$D_#####" becomes
    // "2004-09-30_#####". Without a "$" the stamp is empty and these replacements find nothing.
    s.replace(QLatin1String("$Y"), stamp.mid(0, 4), Qt::CaseInsensitive);
    s.replace(QLatin1String("$M"), stamp.mid(4, 2), Qt::CaseInsensitive);
    s.replace(QLatin1String("$D"), stamp.mid(6, 2), Qt::CaseInsensitive);
    s.replace(QLatin1String("$H"), stamp.mid(8, 2), Qt::CaseInsensitive);
    s.replace(QLatin1String("$N"), stamp.mid(10, 2), Qt::CaseInsensitive);
    s.replace(QLatin1String("$S"), stamp.mid(12, 2), Qt::CaseInsensitive);
    s.replace(QLatin1String("$P"), ParentFolderName(inputPath), Qt::CaseInsensitive);
  }

  QString name = s;
  const qsizetype first = s.indexOf(QLatin1Char('#'));
  // Only the first run of "#" is numbered, and its length is the width. At most
  // kMaxTailAfterNumber characters after it are kept, and any later "#" stay as text.
  if (first >= 0) {
    qsizetype end = first;
    while (end < s.size() && s.at(end) == QLatin1Char('#')) ++end;
    const int width = static_cast<int>(end - first);
    name = s.left(first) + ZeroPadded(sequenceCounter, width) + s.mid(end, kMaxTailAfterNumber);
  }

  QString ext = extension;
  // An extension without a dot gets one; an empty extension adds nothing.
  if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  return name + ApplyExtCase(ext, extCase);
}

QString ValidateRenamePattern(const QString& pattern) {
  // An empty result means the pattern is accepted.
  if (pattern.contains(QLatin1Char('#')) || pattern.contains(QLatin1Char('*'))) return QString();
  return QString::fromLatin1(kRenamePatternMessage);
}

bool PatternUsesNumber(const QString& pattern) {
  return pattern.contains(QLatin1Char('#'));
}

QStringList RenamePatternPresets() {
  return {QStringLiteral("Image#####"), QStringLiteral("$P_#####"),
          QStringLiteral("$Y-$M-$D_#####"), QStringLiteral("*_tn")};
}

QString RenameHelpText() {
  const QStringList lines = {
      QStringLiteral("#  - One digit of the sequential number "),
      QStringLiteral("*  - Original file name"),
      QStringLiteral("$P - Parent folder name"),
      QStringLiteral("$Y -  Year of the file"),
      QStringLiteral("$M -  Month of the file"),
      QStringLiteral("$D -  Day of the file"),
      QStringLiteral("$H -  Hour of the file"),
      QStringLiteral("$N -  Minute of the file"),
      QStringLiteral("$S -  Second of the file"),
      QString(),
      QStringLiteral("Example1: when using Image#####, the 32nd JPEG image will be renamed as "
                     "Image00032.jpg"),
      QStringLiteral("Example2: when using $P_#####, the 32nd JPEG image in folder ABC will be "
                     "renamed as ABC_00032.jpg"),
      QStringLiteral("Example3: when using $Y-$M-$D_#####, the 32nd JPEG image created on "
                     "2004/09/30 will be renamed as 2004-09-30_00032.jpg"),
      QStringLiteral("Example4: when using *_tn, an image called John.jpg will be renamed as "
                     "John_tn.jpg"),
  };
  return lines.join(QLatin1Char('\r'));
}

QString RenameTipsText() {
  const QStringList lines = {
      QStringLiteral("#  - One digit of the sequential number "),
      QStringLiteral("*   - Original file name"),
      QStringLiteral("$P - Parent folder name"),
      QStringLiteral("$Y - Year,     $M - Month,     $D - Day"),
      QStringLiteral("$H - Hour,      $N - Minute,     $S - Second"),
  };
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace bv
