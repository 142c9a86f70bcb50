#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace bv {

// The accepted extension list: extensions with their leading ".", looked up through a hash
// without regard to case. Folder expansion and external drops take only files whose
// extension is in it.
class ExtensionList {
 public:
  // The entries a page starts with: the twelve of the classic formats (no ".PSD", no ".ICO")
  // followed by those of the phone and camera formats, so that a folder of phone photos or
  // camera raw files is taken whole.
  ExtensionList();
  explicit ExtensionList(const QStringList& entries);

  static QStringList DefaultEntries();
  // The extensions of the phone and camera formats (HEIF, AVIF, WebP, JPEG XL, camera raw).
  static const QStringList& PhoneAndCameraEntries();

  const QStringList& entries() const { return entries_; }
  void setEntries(const QStringList& entries);
  void clear();
  void append(const QString& extension);

  // True when `extension` (such as ".jpg") is in the list, compared without regard to case.
  bool contains(const QString& extension) const;
  // True when the file name's extension is in the list.
  bool acceptsFile(const QString& path) const;

  // Rebuilds the list from a file-type mask such as "*.jpg;*.jpeg": "*" starts a new
  // extension, ";" ends it, the last character ends the last one.
  void setFromMask(const QString& mask);

 private:
  QStringList entries_;
  QSet<QString> upper_;
};

}  // namespace bv
