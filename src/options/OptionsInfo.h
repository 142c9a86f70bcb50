#pragma once

#include <QString>

#include "imaging/Color.h"
#include "options/FontStyles.h"
#include "options/PropertyTable.h"

namespace bv {

// The advanced options: every per-image operation of a conversion. Member names are the stored
// property names, declared in stored order; the initialisers are the defaults of a fresh record.
// Percentages are stored multiplied by 1000.
struct TOptionsInfo {
  // Resize
  bool UseResize = false;
  bool InPixel = true;
  bool InPercentage = false;
  int resizeWidth = 0;
  int resizeHeight = 0;
  int ResizePercentage = 0;
  bool PreserveAspectRatio = true;
  bool SmartCropping = false;
  bool ResizeOnlyLargerThan = false;
  bool BasedOneSide = false;
  int BasedSideNo = 0;
  int BasedSize = 0;
  bool FastResize = false;
  int ResizeFilter = 7;
  bool SwitchWH = false;
  // Flip / rotate
  bool UseRotate = false;
  bool FlipHorizontal = false;
  bool FlipVertical = false;
  bool Rotate = false;
  int RotateIndex = 90;
  // Crop
  bool UseCrop = false;
  int CropMethod = 0;
  bool CropUseXY = false;
  int CropX = 0;
  int CropY = 0;
  int CropW = 640;
  int CropH = 480;
  QString CropRW = QStringLiteral("4");
  QString CropRH = QStringLiteral("3");
  QString CropPW = QStringLiteral("6");
  QString CropPH = QStringLiteral("4");
  int CropUnit = 0;
  bool CropSwitchWH = true;
  bool CropLossless = true;
  // Canvas
  bool UseCanvasResize = false;
  bool canvasInPixel = true;
  int canvasW = 0;
  int canvasH = 0;
  int canvasW2 = 0;
  int canvasH2 = 0;
  Color canvasBackgroundColor = 0xFFFFFF;
  bool canvasExpand = false;
  int canvasWAlign = 2;
  int canvasHAlign = 2;
  bool canvasBasePortrait = false;
  // Colour depth
  bool UseColorDepth = false;
  int colorDepthIndex = 167;
  // Adjustments
  bool UseEffects = false;
  int brightness = 0;
  int contrast = 0;
  double gamma = 1.0;
  int hue = 0;
  int saturation = 0;
  int lightness = 0;
  int red = 0;
  int green = 0;
  int blue = 0;
  int Sharpen = 0;
  bool grayScale = false;
  bool Negative = false;
  bool Sepia = false;
  // Resolution
  bool UseDPI = false;
  int DPIX = 0;
  int DPIY = 0;
  // Text
  bool UseText = false;
  QString Text = QStringLiteral("($H1)");
  int TextAlign = 0;
  int TextPosition = 6;
  bool TextShadow = true;
  Color TextColor = 0xFFFFFF;
  int TextX = 0;
  int TextY = 0;
  bool TextBackground = false;
  Color TextBackgroundColor = 0x0000FF;
  bool TextRound = true;
  QString TextFont = QStringLiteral("Verdana");
  FontStyles TextStyle = FontStyles(fsBold);
  int TextSize = 28;
  int TextTrans = 100;
  // Watermark
  bool UseWatermark = false;
  QString ImageFilename;
  int WaterPosition = 6;
  int WaterX = 0;
  int WaterY = 0;
  bool WaterShadow = false;
  bool WaterBackground = true;
  bool WaterRound = false;
  int WaterTrans = 100;
  // Border
  bool UseBorder = false;
  bool Frame1 = true;
  int F1W = 10;
  Color F1C = 0xFFFFFF;
  bool Frame2 = false;
  int F2W = 1;
  Color F2C = 0x000000;
  bool Frame3 = false;
  int F3W = 2;
  Color F3C = 0xFFFFFF;
  bool InFrame = false;
  int InFD = 20;
  int InFW = 1;
  Color InFC = 0xFFFFFF;
  Color InFFC = 0x000000;
  int InFO = 30;
  bool BorderShadow = true;
  int RadiusEdit = 3;
  int DepthEdit = 3;
  Color ShadowBK = 0xFFFFFF;
  Color ShadowColor = 0x000000;
};

template <>
const RecordClass& RecordClassOf<TOptionsInfo>();

// The crop ratio and paper values (CropRW, CropRH, CropPW, CropPH) are decimal texts with "."
// as the separator whatever the locale: written in the shortest form with up to 15 significant
// digits, and read back the same way; text that does not parse reads as 0.
QString DecimalText(double value);
double DecimalTextValue(const QString& text);

// As the record is loaded into the options dialog: a watermark file name that names no existing
// file is cleared, and the watermark switch with it when the name is then empty.
void ClearMissingWatermark(TOptionsInfo& options);

}  // namespace bv
