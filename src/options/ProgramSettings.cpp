/*
 * Builds the persisted property table of TProgramSettings. Each BV_PROPERTY entry binds a member
 * to its stored name and derives the member's kind from its C++ type. RecordToStream writes
 * entries in table order. On reading, ApplyStream looks each stored name up with find, so stored
 * entries may come in any order; a name that is not in the table makes the read fail. The table is
 * a function-local static, built once on first call and shared by every later caller.
 */
#include "options/ProgramSettings.h"

namespace bv {

// The specialization declared in the header. Every entry uses BV_PROPERTY, so all QString members,
// including the three ResizerSettings texts, are of String kind rather than WideString. The Color
// members are of Colour kind and are written as an identifier when ColorName knows the value. The
// Print_ doubles are left out of the stream when they are 0. Removing or renaming an entry makes
// older streams that hold that name unreadable, because ApplyStream rejects unknown names.
template <>
const RecordClass& RecordClassOf<TProgramSettings>() {
  // One entry per property, in stored order.
  // clang-format off
  static const RecordClass table{"TProgramSettings", {
      BV_PROPERTY(TProgramSettings, LastAccessFolder),
      BV_PROPERTY(TProgramSettings, lastX),
      BV_PROPERTY(TProgramSettings, lastY),
      BV_PROPERTY(TProgramSettings, lastWidth),
      BV_PROPERTY(TProgramSettings, lastHeight),
      BV_PROPERTY(TProgramSettings, lastScreenWidth),
      BV_PROPERTY(TProgramSettings, lastScreenHeight),
      BV_PROPERTY(TProgramSettings, WinMaximized),
      BV_PROPERTY(TProgramSettings, SortNo),
      BV_PROPERTY(TProgramSettings, Maximized),
      BV_PROPERTY(TProgramSettings, SkinNo),
      BV_PROPERTY(TProgramSettings, NormalBKColor),
      BV_PROPERTY(TProgramSettings, FullBKColor),
      BV_PROPERTY(TProgramSettings, JPEGQuality),
      BV_PROPERTY(TProgramSettings, BestFitWhenOpen),
      BV_PROPERTY(TProgramSettings, StartUpFolder),
      BV_PROPERTY(TProgramSettings, LeftPanelW),
      BV_PROPERTY(TProgramSettings, ImageMainPanelH),
      BV_PROPERTY(TProgramSettings, ShowFileName),
      BV_PROPERTY(TProgramSettings, SmoothView),
      BV_PROPERTY(TProgramSettings, MagnifierZoom),
      BV_PROPERTY(TProgramSettings, MagnifierSize),
      BV_PROPERTY(TProgramSettings, ImageViewerPath),
      BV_PROPERTY(TProgramSettings, FirstTimeInFullScreen),
      BV_PROPERTY(TProgramSettings, FirstTimeForSmooth),
      BV_PROPERTY(TProgramSettings, SS_SlideSize),
      BV_PROPERTY(TProgramSettings, SS_BColor),
      BV_PROPERTY(TProgramSettings, SS_AutoPlay),
      BV_PROPERTY(TProgramSettings, SS_DelayTime),
      BV_PROPERTY(TProgramSettings, SS_RandomPlay),
      BV_PROPERTY(TProgramSettings, SS_UseEffects),
      BV_PROPERTY(TProgramSettings, SS_UseRepeat),
      BV_PROPERTY(TProgramSettings, DropShadowRadius),
      BV_PROPERTY(TProgramSettings, DropShadowDepth),
      BV_PROPERTY(TProgramSettings, DropShadowPOS),
      BV_PROPERTY(TProgramSettings, DropShadowBC),
      BV_PROPERTY(TProgramSettings, DropShadowSC),
      BV_PROPERTY(TProgramSettings, OldPictureSN),
      BV_PROPERTY(TProgramSettings, ResizerSettings1),
      BV_PROPERTY(TProgramSettings, ResizerSettings2),
      BV_PROPERTY(TProgramSettings, ResizerSettings3),
      BV_PROPERTY(TProgramSettings, Print_Top),
      BV_PROPERTY(TProgramSettings, Print_Bottem),
      BV_PROPERTY(TProgramSettings, Print_Left),
      BV_PROPERTY(TProgramSettings, Print_Right),
      BV_PROPERTY(TProgramSettings, Print_Position),
      BV_PROPERTY(TProgramSettings, Print_GammaCorrection),
      BV_PROPERTY(TProgramSettings, Print_CustomedWidth),
      BV_PROPERTY(TProgramSettings, Print_CustomedHeight),
      BV_PROPERTY(TProgramSettings, Print_Size),
      BV_PROPERTY(TProgramSettings, Print_Unit),
      BV_PROPERTY(TProgramSettings, ExProgramsStringText),
  }};
  // clang-format on
  return table;
}

}  // namespace bv
