#pragma once

#include <QString>

#include "imaging/Color.h"
#include "options/PropertyTable.h"

namespace bv {

// The program settings: everything the settings file keeps. Member names are the stored property
// names in stored order; the initialisers are the defaults of a fresh record. Properties this
// program does not use are carried: loaded and written back unchanged.
struct TProgramSettings {
  QString LastAccessFolder;
  int lastX = 0;
  int lastY = 0;
  int lastWidth = 0;
  int lastHeight = 0;
  int lastScreenWidth = 0;
  int lastScreenHeight = 0;
  bool WinMaximized = false;
  int SortNo = 0;
  bool Maximized = true;
  int SkinNo = 1;
  Color NormalBKColor = 0xC8C8C8;
  Color FullBKColor = 0x800000;
  int JPEGQuality = 90;
  bool BestFitWhenOpen = true;
  QString StartUpFolder = QStringLiteral("0");
  int LeftPanelW = 265;
  int ImageMainPanelH = 220;
  bool ShowFileName = true;
  bool SmoothView = false;
  int MagnifierZoom = 20;
  int MagnifierSize = 500;
  QString ImageViewerPath;
  bool FirstTimeInFullScreen = false;
  bool FirstTimeForSmooth = true;
  int SS_SlideSize = 1;
  Color SS_BColor = 0xFFFFFF;
  bool SS_AutoPlay = true;
  int SS_DelayTime = 3;
  bool SS_RandomPlay = false;
  bool SS_UseEffects = true;
  bool SS_UseRepeat = true;
  int DropShadowRadius = 3;
  int DropShadowDepth = 3;
  bool DropShadowPOS = false;
  Color DropShadowBC = 0xFFFFFF;
  Color DropShadowSC = 0x000000;
  int OldPictureSN = 0;
  QString ResizerSettings1;  // text form of the page settings record
  QString ResizerSettings2;  // text form of its output format parameters
  QString ResizerSettings3;  // text form of its advanced options
  double Print_Top = 1.0;
  double Print_Bottem = 1.0;
  double Print_Left = 1.0;
  double Print_Right = 1.0;
  int Print_Position = 5;
  double Print_GammaCorrection = 1.0;
  double Print_CustomedWidth = 6.0;
  double Print_CustomedHeight = 4.0;
  int Print_Size = 1;
  int Print_Unit = 0;
  QString ExProgramsStringText;
};

template <>
const RecordClass& RecordClassOf<TProgramSettings>();

}  // namespace bv
