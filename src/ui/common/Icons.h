#pragma once

#include <QIcon>
#include <QString>

namespace bv {

// The desktop theme's icon of that name, or else our own ":/icons/<fallback>.svg".
QIcon ThemedIcon(const QString& themeName, const QString& fallback);

// Our own icon ":/icons/<name>.svg".
QIcon BundledIcon(const QString& name);

}  // namespace bv
