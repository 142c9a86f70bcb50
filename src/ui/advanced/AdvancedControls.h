#pragma once

// The controls of the advanced options dialog, shared by the files that build them, map them to
// the record and drive them. Private to src/ui/advanced.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <array>

#include "options/AdvancedOptionsRules.h"
#include "options/OptionsInfo.h"
#include "ui/advanced/AdvancedWidgets.h"
#include "ui/advanced/DesignPreview.h"
#include "ui/formatdialog/ColorSwatch.h"

namespace bv {

class TElidedLabel;

// One solid frame's row on the Border page.
struct FrameControls {
  QCheckBox* on = nullptr;
  QLabel* widthLabel = nullptr;
  QSpinBox* width = nullptr;
  QLabel* colorLabel = nullptr;
  TColorSwatch* color = nullptr;
};

struct AdvancedControls {
  QTabWidget* tabs = nullptr;
  // The group check box of each page, and the widget holding the rest of the page.
  std::array<QCheckBox*, kAdvancedPageCount> group{};
  std::array<QWidget*, kAdvancedPageCount> body{};

  // Resize
  QRadioButton* inPixel = nullptr;
  QRadioButton* inPercentage = nullptr;
  QRadioButton* basedOneSide = nullptr;
  QLabel* newWidthLabel = nullptr;
  QSpinBox* resizeWidth = nullptr;
  QLabel* newHeightLabel = nullptr;
  QSpinBox* resizeHeight = nullptr;
  QComboBox* resizeSizes = nullptr;
  QCheckBox* preserveAspect = nullptr;
  QCheckBox* smartCropping = nullptr;
  QCheckBox* onlyLarger = nullptr;
  QCheckBox* switchWH = nullptr;
  QLabel* percentageLabel = nullptr;
  TDecimalSpinBox* percentage = nullptr;
  QLabel* percentSign = nullptr;
  QComboBox* presetPercentages = nullptr;
  QLabel* sideLabel = nullptr;
  QComboBox* sideList = nullptr;
  QLabel* exactlyLabel = nullptr;
  QSpinBox* basedSize = nullptr;
  QComboBox* sideSizes = nullptr;
  QLabel* pixelsLabel = nullptr;
  QLabel* aspectNote = nullptr;
  QComboBox* filter = nullptr;

  // Rotate
  QCheckBox* flipHorizontal = nullptr;
  QCheckBox* flipVertical = nullptr;
  QCheckBox* rotate = nullptr;
  QButtonGroup* angles = nullptr;  // ids are the RotateIndex values
  QWidget* anglesBox = nullptr;

  // Crop
  QButtonGroup* cropMethod = nullptr;  // ids are the CropMethod values
  QLabel* cropWidthLabel = nullptr;
  QLabel* cropHeightLabel = nullptr;
  QSpinBox* cropW = nullptr;
  QSpinBox* cropH = nullptr;
  TDecimalSpinBox* cropPW = nullptr;
  TDecimalSpinBox* cropPH = nullptr;
  TDecimalSpinBox* cropRW = nullptr;
  TDecimalSpinBox* cropRH = nullptr;
  QLabel* cropSeparator = nullptr;
  QComboBox* cropSizes = nullptr;
  QComboBox* cropUnit = nullptr;
  QCheckBox* cropUseXY = nullptr;
  QLabel* cropXLabel = nullptr;
  QSpinBox* cropX = nullptr;
  QLabel* cropYLabel = nullptr;
  QSpinBox* cropY = nullptr;
  QCheckBox* cropSwitchWH = nullptr;
  QCheckBox* cropLossless = nullptr;

  // Canvas
  QRadioButton* canvasInPixel = nullptr;
  QRadioButton* canvasInPercentage = nullptr;
  QLabel* canvasWLabel = nullptr;
  QLabel* canvasHLabel = nullptr;
  QSpinBox* canvasW = nullptr;
  QSpinBox* canvasH = nullptr;
  TDecimalSpinBox* canvasW2 = nullptr;
  TDecimalSpinBox* canvasH2 = nullptr;
  QLabel* canvasWPercent = nullptr;
  QLabel* canvasHPercent = nullptr;
  QComboBox* canvasSizes = nullptr;
  QComboBox* canvasWAlign = nullptr;
  QComboBox* canvasHAlign = nullptr;
  QCheckBox* canvasExpand = nullptr;
  QCheckBox* canvasPortrait = nullptr;
  TColorSwatch* canvasColor = nullptr;

  // Colour depth
  QButtonGroup* colorDepth = nullptr;  // ids are the colorDepthIndex values

  // Adjustments
  QSpinBox* brightness = nullptr;
  QSpinBox* contrast = nullptr;
  QDoubleSpinBox* gamma = nullptr;
  QSpinBox* hue = nullptr;
  QSpinBox* saturation = nullptr;
  QSpinBox* lightness = nullptr;
  QSpinBox* red = nullptr;
  QSpinBox* green = nullptr;
  QSpinBox* blue = nullptr;
  QSpinBox* sharpen = nullptr;
  QCheckBox* grayScale = nullptr;
  QCheckBox* negative = nullptr;
  QCheckBox* sepia = nullptr;
  QPushButton* adjustmentsReset = nullptr;
  QPushButton* designPreview = nullptr;

  // DPI
  QSpinBox* dpiX = nullptr;
  QSpinBox* dpiY = nullptr;

  // Text
  QPlainTextEdit* text = nullptr;
  QPushButton* insertVariable = nullptr;
  QButtonGroup* textAlign = nullptr;  // ids are the TextAlign values
  QComboBox* textPosition = nullptr;
  QCheckBox* textShadow = nullptr;
  TColorSwatch* textColor = nullptr;
  QSpinBox* textX = nullptr;
  QSpinBox* textY = nullptr;
  QCheckBox* textBackground = nullptr;
  QLabel* textBackgroundLabel = nullptr;
  TColorSwatch* textBackgroundColor = nullptr;
  QCheckBox* textRound = nullptr;
  QPushButton* font = nullptr;
  QLabel* fontLabel = nullptr;
  // The text font has no control of its own: the font chooser edits these.
  QString fontFamily;
  int fontSize = 28;
  FontStyles fontStyles;
  TOpacitySlider* textOpacitySlider = nullptr;
  QSpinBox* textTrans = nullptr;
  TLayerPreview* textPreview = nullptr;
  TElidedLabel* stampedText = nullptr;

  // Watermark
  QLineEdit* imageFilename = nullptr;
  QToolButton* browseWatermark = nullptr;
  QComboBox* waterPosition = nullptr;
  QSpinBox* waterX = nullptr;
  QSpinBox* waterY = nullptr;
  QCheckBox* waterShadow = nullptr;
  QCheckBox* waterBackground = nullptr;
  QCheckBox* waterRound = nullptr;
  TOpacitySlider* waterOpacitySlider = nullptr;
  QSpinBox* waterTrans = nullptr;
  TLayerPreview* waterPreview = nullptr;

  // Border
  std::array<FrameControls, 3> frames{};  // frame 1, 2, 3
  QCheckBox* inFrame = nullptr;
  QWidget* inFrameBox = nullptr;
  QSpinBox* inFD = nullptr;
  QSpinBox* inFW = nullptr;
  TColorSwatch* inFC = nullptr;
  TColorSwatch* inFFC = nullptr;
  QSpinBox* inFO = nullptr;
  QCheckBox* borderShadow = nullptr;
  QWidget* shadowBox = nullptr;
  QSpinBox* radius = nullptr;
  QSpinBox* depth = nullptr;
  TColorSwatch* shadowBK = nullptr;
  TColorSwatch* shadowColor = nullptr;
  TBorderPreview* borderPreview = nullptr;
  QPushButton* borderReset = nullptr;

  // The buttons under the pages.
  QToolButton* conversionPreview = nullptr;
  QPushButton* saveOptions = nullptr;
  QPushButton* loadOptions = nullptr;
  QPushButton* resetAll = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

// Makes every control and lays out the ten pages and the buttons in `dialog`.
void BuildAdvancedControls(QWidget* dialog, AdvancedControls& c);

// Sets every control from the record, and writes every control into it; properties without a
// control are left alone.
void SetControls(AdvancedControls& c, const TOptionsInfo& o);
void ReadControls(const AdvancedControls& c, TOptionsInfo& o);
// The Border page's values (not its group check box) alone.
void SetBorderControls(AdvancedControls& c, const TOptionsInfo& o);

// Shows and hides each page's controls by its group check box and mode radios, relabels the
// canvas sizes and sets the tab icons.
void UpdateAdvancedVisibility(AdvancedControls& c);

}  // namespace bv
