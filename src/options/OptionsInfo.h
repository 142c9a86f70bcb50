#pragma once

namespace bv {

// The advanced options record. Its full property list is built with the record persistence;
// this declaration holds the switches the batch run consults.
struct TOptionsInfo {
  bool UseResize = false;
  bool UseCrop = false;
  bool UseRotate = false;
  bool UseCanvasResize = false;
  bool UseEffects = false;
  bool UseDPI = false;
  bool UseBorder = false;
  bool UseWatermark = false;
  bool UseText = false;
  bool UseColorDepth = false;
};

}  // namespace bv
