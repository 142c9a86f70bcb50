/*
 * Icons come from the desktop theme or from the application's bundled SVG resources.
 */
#include "ui/common/Icons.h"

namespace bv {

QIcon BundledIcon(const QString& name) {
  return QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
}

QIcon ThemedIcon(const QString& themeName, const QString& fallback) {
  return QIcon::fromTheme(themeName, BundledIcon(fallback));
}

}  // namespace bv
