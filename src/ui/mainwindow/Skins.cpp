/*
 * Turns a skin number into the application's look. The skin's resource file supplies "@name:
 * value" lines, which are substituted into the shared base style sheet and mapped onto palette
 * roles. ApplySkin then sets the Fusion style, that palette and that sheet on the running
 * application. Every entry point passes through ValidSkinNo, so unknown numbers fall back to skin
 * 1.
 */
#include "ui/mainwindow/Skins.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <algorithm>

#include "options/Choices.h"

namespace bv {

namespace {

QString ReadResource(const QString& path) {
  QFile f(path);
  // An unreadable resource yields an empty string, so SkinValues returns an empty map and the
  // sheet stays the unsubstituted base.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

int ValidSkinNo(int skinNo) {
  return FindChoice(SkinChoices(), skinNo) != nullptr ? skinNo : 1;
}

QString SkinFile(int skinNo) {
  // Relies on ValidSkinNo returning a number that FindChoice finds, so c is dereferenced without a
  // check.
  const Choice* c = FindChoice(SkinChoices(), ValidSkinNo(skinNo));
  // The caption is lowercased and its spaces become dashes, so "Windows XP Silver" reads
  // ":/skins/windows-xp-silver.skin".
  QString name = QString::fromUtf8(c->caption).toLower();
  name.replace(QLatin1Char(' '), QLatin1Char('-'));
  return QStringLiteral(":/skins/") + name + QStringLiteral(".skin");
}

QMap<QString, QString> SkinValues(int skinNo) {
  QMap<QString, QString> values;
  for (const QString& line : ReadResource(SkinFile(skinNo)).split(QLatin1Char('\n'))) {
    // Only lines starting with '@' count, and the name keeps its '@' so that it matches the
    // placeholders in the base sheet.
    if (!line.startsWith(QLatin1Char('@'))) continue;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    // The value is everything after the first colon, so values may contain colons themselves. A
    // repeated name keeps its last line, because QMap::insert replaces.
    values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
  }
  return values;
}

QString SkinStyleSheet(int skinNo) {
  QString sheet = ReadResource(QStringLiteral(":/skins/base.qss"));
  const QMap<QString, QString> values = SkinValues(skinNo);
  // Longer names first, so that "@border-strong" is not taken for "@border".
  QStringList names = values.keys();
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  // Every occurrence is replaced. Equal-length names cannot be prefixes of each other, so their
  // order among themselves does not matter.
  for (const QString& name : names) sheet.replace(name, values.value(name));
  return sheet;
}

QPalette SkinPalette(int skinNo) {
  const QMap<QString, QString> v = SkinValues(skinNo);
  auto c = [&](const char* name) { return QColor(v.value(QString::fromLatin1(name))); };
  QPalette p;
  p.setColor(QPalette::Window, c("@window"));
  p.setColor(QPalette::WindowText, c("@text"));
  p.setColor(QPalette::Base, c("@base"));
  p.setColor(QPalette::AlternateBase, c("@alt"));
  p.setColor(QPalette::Text, c("@text"));
  p.setColor(QPalette::Button, c("@palette-button"));
  p.setColor(QPalette::ButtonText, c("@text"));
  p.setColor(QPalette::Highlight, c("@accent"));
  p.setColor(QPalette::HighlightedText, c("@accent-text"));
  p.setColor(QPalette::ToolTipBase, c("@tip-bg"));
  p.setColor(QPalette::ToolTipText, c("@tip-text"));
  p.setColor(QPalette::PlaceholderText, c("@muted"));
  p.setColor(QPalette::Link, c("@link"));
  p.setColor(QPalette::BrightText, Qt::white);
  // Disabled text roles use the muted colour, and disabled or inactive selections use the inactive
  // accent, so a selection dims in a window without focus.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c("@muted"));
  p.setColor(QPalette::Disabled, QPalette::Highlight, c("@accent-inactive"));
  p.setColor(QPalette::Inactive, QPalette::Highlight, c("@accent-inactive"));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, c("@text"));
  return p;
}

void ApplySkin(int skinNo) {
  skinNo = ValidSkinNo(skinNo);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Without a QApplication, for example under a bare QCoreApplication, nothing is applied.
  if (app == nullptr) return;
  // If the Fusion style cannot be created, the current style stays and only the palette and sheet
  // change.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app->setStyle(fusion);
  app->setPalette(SkinPalette(skinNo));
  app->setStyleSheet(SkinStyleSheet(skinNo));
}

}  // namespace bv
