#pragma once

#include <QIcon>

namespace bv {

// The source browser's icons: the desktop theme's where it has one, else our own SVGs.
enum class BrowserIcon {
  Up,
  ReportView,
  SmallIconView,
  ThumbnailView,
  Folder,
  ImageFile,
  Drive,
  Home,
  Computer
};
QIcon BrowserIconOf(BrowserIcon icon);

}  // namespace bv
