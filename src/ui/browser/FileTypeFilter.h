#pragma once

#include <QString>
#include <QStringList>

namespace bv {

// The source browser's file-type list: its entries in order, and how an entry's text becomes the
// list's filter mask and the page's accepted extensions.

// The entries in order: the eleven of the classic formats, "Common Graphic Images (...)" first,
// then "Phone and camera images (...)".
const QStringList& FileTypeEntries();

// The filter mask the file list starts with (that of the first entry).
QString StartFileMask();

// The mask inside an entry's first "(" and first ")", or "" when there is none or it is too short
// to use (the list keeps its filter then).
QString FileTypeMask(const QString& entryText);

// The wildcard patterns of a mask ("*.jpg;*.jpeg" gives "*.jpg", "*.jpeg").
QStringList MaskPatterns(const QString& mask);

}  // namespace bv
