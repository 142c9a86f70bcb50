/*
 * Holds the source browser's file-type entries and extracts filter masks and wildcard patterns
 * from an entry's text. The entries are a static list made on first use; FileTypeMask takes the
 * text between the first "(" and the first ")", and MaskPatterns splits such a mask on ";".
 */
#include "ui/browser/FileTypeFilter.h"

namespace bv {

const QStringList& FileTypeEntries() {
  static const QStringList entries = {
      QStringLiteral(
          "Common Graphic Images "
          "(*.bmp;*.jpg;*.gif;*.png;*.psd;*.tif;*.tiff;*.pcx;*.jp2;*.j2k;*.tga;*.jpeg;*.ico)"),
      QStringLiteral("JPEG Images (*.jpg;*.jpeg)"),
      QStringLiteral("JPEG 2000  Images (*.jp2;*.j2k)"),
      QStringLiteral("GIF Images (*.gif)"),
      QStringLiteral("BMP Images (*.bmp)"),
      QStringLiteral("PNG Images (*.png)"),
      QStringLiteral("PSD Images (*.psd)"),
      QStringLiteral("TIF Images (*.tif;*.tiff)"),
      QStringLiteral("TGA Images (*.tga)"),
      QStringLiteral("WMF Images (*.wmf)"),
      QStringLiteral("ICO Images (*.ico)"),
      QStringLiteral("Phone and camera images "
                     "(*.heic;*.heif;*.avif;*.webp;*.jxl;*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;"
                     "*.raf)"),
  };
  return entries;
}

QString StartFileMask() {
  return FileTypeMask(FileTypeEntries().front());
}

QString FileTypeMask(const QString& entryText) {
  const qsizetype open = entryText.indexOf(QLatin1Char('('));
  const qsizetype close = entryText.indexOf(QLatin1Char(')'));
  // At least two characters must lie between the brackets, and the mask must then be longer than
  // three: "(*.x)" gives "" while "(*.bmp)" gives "*.bmp".
  if (open < 0 || close <= open + 2) return QString();
  const QString mask = entryText.mid(open + 1, close - open - 1);
  return mask.size() > 3 ? mask : QString();
}

QStringList MaskPatterns(const QString& mask) {
  QStringList patterns;
  // Empty and blank parts are dropped: "*.jpg; ;*.jpeg" gives just "*.jpg" and "*.jpeg".
  for (const QString& p : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString t = p.trimmed();
    if (!t.isEmpty()) patterns << t;
  }
  return patterns;
}

}  // namespace bv
