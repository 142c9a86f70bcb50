/*
 * Translates between colour values and the identifier names the stream writes, using a linear scan
 * of one table in each direction. Both functions stop at the first matching entry and accept a
 * null out pointer; in that case they only report whether a match exists. A value or name that has
 * no entry returns false and leaves the output untouched.
 */
#include "options/NamedColors.h"

namespace bv {

namespace {

struct NamedColor {
  const char* name;
  Color value;
};

// The flag bit of the system colours. Each system entry below is this bit combined with its index,
// so clMenu is kSystem | 4.
constexpr Color kSystem = 0x80000000u;

constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", kSystem | 0},
    {"clBackground", kSystem | 1},
    {"clActiveCaption", kSystem | 2},
    {"clInactiveCaption", kSystem | 3},
    {"clMenu", kSystem | 4},
    {"clWindow", kSystem | 5},
    {"clWindowFrame", kSystem | 6},
    {"clMenuText", kSystem | 7},
    {"clWindowText", kSystem | 8},
    {"clCaptionText", kSystem | 9},
    {"clActiveBorder", kSystem | 10},
    {"clInactiveBorder", kSystem | 11},
    {"clAppWorkSpace", kSystem | 12},
    {"clHighlight", kSystem | 13},
    {"clHighlightText", kSystem | 14},
    {"clBtnFace", kSystem | 15},
    {"clBtnShadow", kSystem | 16},
    {"clGrayText", kSystem | 17},
    {"clBtnText", kSystem | 18},
    {"clInactiveCaptionText", kSystem | 19},
    {"clBtnHighlight", kSystem | 20},
    {"cl3DDkShadow", kSystem | 21},
    {"cl3DLight", kSystem | 22},
    {"clInfoText", kSystem | 23},
    {"clInfoBk", kSystem | 24},
    {"clHotLight", kSystem | 26},
    {"clGradientActiveCaption", kSystem | 27},
    {"clGradientInactiveCaption", kSystem | 28},
    {"clMenuHighlight", kSystem | 29},
    {"clMenuBar", kSystem | 30},
};

}  // namespace

// Compares the full 32-bit value, so a system code and a plain colour with the same low bits never
// match each other. *name is written only on success.
bool ColorName(Color value, QString* name) {
  for (const NamedColor& c : kColors)
    if (c.value == value) {
      if (name) *name = QLatin1String(c.name);
      return true;
    }
  return false;
}

// Name matching ignores case, so "CLWHITE" and "clwhite" both give the clWhite value. *value keeps
// its previous content on failure.
bool ColorFromName(const QString& name, Color* value) {
  for (const NamedColor& c : kColors)
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
      if (value) *value = c.value;
      return true;
    }
  return false;
}

}  // namespace bv
