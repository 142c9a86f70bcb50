#include "ui/browser/BrowserIcons.h"

namespace bv {

QIcon BrowserIconOf(BrowserIcon icon) {
  struct Source {
    const char* theme;
    const char* file;
  };
  // The view buttons keep our drawings: theme icons for these differ too much between desktops
  // to tell the three views apart reliably.
  static const Source sources[] = {
      {nullptr, ":/icons/browser/up.svg"},
      {nullptr, ":/icons/browser/view-details.svg"},
      {nullptr, ":/icons/browser/view-list.svg"},
      {nullptr, ":/icons/browser/view-thumbnails.svg"},
      {"folder", ":/icons/browser/folder.svg"},
      {"image-x-generic", ":/icons/browser/image.svg"},
      {"drive-harddisk", ":/icons/browser/drive.svg"},
      {"user-home", ":/icons/browser/home.svg"},
      {"computer", ":/icons/browser/computer.svg"},
  };
  static QIcon cache[std::size(sources)];
  const std::size_t i = std::size_t(icon);
  if (cache[i].isNull()) {
    const QIcon own(QString::fromLatin1(sources[i].file));
    cache[i] = sources[i].theme ? QIcon::fromTheme(QLatin1String(sources[i].theme), own) : own;
  }
  return cache[i];
}

}  // namespace bv
