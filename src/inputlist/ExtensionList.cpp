/*
 * Keeps the accepted extensions twice: entries_ in the order and case they were given, and upper_
 * as an upper-cased set for case-blind lookups. setEntries, setFromMask and the constructors all
 * go through clear and append, which keeps the two in step.
 */
#include "inputlist/ExtensionList.h"

#include "inputlist/FileNames.h"

namespace bv {

ExtensionList::ExtensionList() : ExtensionList(DefaultEntries()) {}

ExtensionList::ExtensionList(const QStringList& entries) {
  setEntries(entries);
}

QStringList ExtensionList::DefaultEntries() {
  QStringList entries = {QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".BMP"),
                         QStringLiteral(".GIF"), QStringLiteral(".TIF"),  QStringLiteral(".TIFF"),
                         QStringLiteral(".PNG"), QStringLiteral(".PCX"),  QStringLiteral(".WMF"),
                         QStringLiteral(".JP2"), QStringLiteral(".J2K"),  QStringLiteral(".TGA")};
  // The phone and camera extensions follow the twelve classic ones in the returned list.
  return entries + PhoneAndCameraEntries();
}

const QStringList& ExtensionList::PhoneAndCameraEntries() {
  // Built once on first use and returned by reference, so callers share one list.
  static const QStringList entries = {
      QStringLiteral(".HEIC"), QStringLiteral(".HEIF"), QStringLiteral(".AVIF"),
      QStringLiteral(".WEBP"), QStringLiteral(".JXL"),  QStringLiteral(".DNG"),
      QStringLiteral(".CR2"),  QStringLiteral(".CR3"),  QStringLiteral(".NEF"),
      QStringLiteral(".ARW"),  QStringLiteral(".ORF"),  QStringLiteral(".RW2"),
      QStringLiteral(".RAF")};
  return entries;
}

void ExtensionList::setEntries(const QStringList& entries) {
  clear();
  for (const QString& e : entries) append(e);
}

void ExtensionList::clear() {
  entries_.clear();
  upper_.clear();
}

void ExtensionList::append(const QString& extension) {
  entries_.append(extension);
  // A repeated extension appears twice in entries_, but only once in the set.
  upper_.insert(extension.toUpper());
}

bool ExtensionList::contains(const QString& extension) const {
  return upper_.contains(extension.toUpper());
}

bool ExtensionList::acceptsFile(const QString& path) const {
  // A name without a "." has the extension "", which matches only if "" was appended.
  return contains(ExtensionOf(path));
}

// Trace of "*.jpg;*.jpeg": "*" clears current; ".jpg" builds up; ";" appends ".jpg"; the next "*"
// clears; ".jpe" builds up; the last "g" completes ".jpeg", which is appended. An empty mask
// leaves the list empty.
void ExtensionList::setFromMask(const QString& mask) {
  clear();
  QString current;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    const QChar c = mask.at(i);
    if (i == mask.size() - 1) {
      current.append(c);
      append(current);
    } else if (c == QLatin1Char('*')) {
      current.clear();
    } else if (c == QLatin1Char(';')) {
      append(current);
    } else {
      current.append(c);
    }
  }
}

}  // namespace bv
