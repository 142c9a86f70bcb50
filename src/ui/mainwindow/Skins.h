#pragma once

#include <QMap>
#include <QPalette>
#include <QString>

namespace bv {

// The seven skins by SkinNo: 1 "Corona" (the default) to 7 "Windows XP Silver". Each is a style
// sheet over the Fusion style with a matching palette, made from the shared sheet and the
// skin's values in ":/skins/".

// A skin number outside 1..7 counts as 1.
int ValidSkinNo(int skinNo);
// The file of a skin's values, ":/skins/corona.skin" for 1.
QString SkinFile(int skinNo);
// The skin's values by name ("@accent" -> "#2f6fde").
QMap<QString, QString> SkinValues(int skinNo);
// The complete style sheet of a skin.
QString SkinStyleSheet(int skinNo);
QPalette SkinPalette(int skinNo);
// Puts a skin on the whole application; every window redraws in it at once.
void ApplySkin(int skinNo);

}  // namespace bv
