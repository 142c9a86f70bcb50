#pragma once

#include <QDialog>

#include "options/IOParas.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace bv {

class TColorSwatch;
class TStepSlider;

// "Output Format Options": one tab per output format, editing the page's live TIOParas in place
// (written back only on "OK"). The page creates it once and keeps it.
class TIOParameter : public QDialog {
  Q_OBJECT

 public:
  TIOParameter(TIOParas& record, QWidget* parent = nullptr);
  ~TIOParameter() override;

  // Shows only the tab of the output format (index clamped to 0..5), loads every control from the
  // record and runs the dialog modally. Returns QDialog::Accepted after "OK".
  int ShowForFormat(int outputFormat);

  // The steps of a showing, for the tests: show only this format's tab and load the controls.
  void PrepareForFormat(int outputFormat);
  // Every control from the record / every control of all six tabs into the record.
  void LoadControls(const TIOParas& record);
  void CollectControls(TIOParas& record) const;
  // "Reset": the controls of one tab (0..5) back to a fresh record's values.
  void ResetTab(int tab);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildJpegTab();
  QWidget* BuildBmpTab();
  QWidget* BuildGifTab();
  QWidget* BuildPngTab();
  QWidget* BuildJpeg2000Tab();
  QWidget* BuildTiffTab();
  void CentreOnMainMonitor();

  void BntOKClick();
  void BntResetClick();

  TIOParas& record_;
  QTabWidget* tabs_ = nullptr;
  // JPEG
  TStepSlider* JPEGSlide = nullptr;
  QSpinBox* JPEGEdit = nullptr;
  QButtonGroup* JPEGDCT = nullptr;
  QCheckBox* ChkJPEGUseOriginalQuality = nullptr;
  QSpinBox* JPEGSmoothing = nullptr;
  QComboBox* JPEGPhotometric = nullptr;
  QCheckBox* ChkJPEGOptimalHuffman = nullptr;
  QCheckBox* ChkJPEGProgressive = nullptr;
  QCheckBox* ChkJPEGKeepEXIF = nullptr;
  // BMP
  QButtonGroup* BMPCompression = nullptr;
  QComboBox* BMPColor = nullptr;
  // GIF
  QComboBox* GifColor = nullptr;
  QCheckBox* ChkGIFTransparent = nullptr;
  QLabel* LabelGIFTransColor = nullptr;
  TColorSwatch* GIFTransColor = nullptr;
  QCheckBox* ChkGIFInterlaced = nullptr;
  // PNG
  QComboBox* PNGColor = nullptr;
  QComboBox* PNGCompression = nullptr;
  QButtonGroup* PNGFilter = nullptr;
  QCheckBox* ChkPNGInterlaced = nullptr;
  TColorSwatch* PNGBackground = nullptr;
  // JPEG 2000
  TStepSlider* JPEG2000Slide = nullptr;
  QSpinBox* JPEG2000Edit = nullptr;
  QButtonGroup* JPEG2000Photometric = nullptr;
  // TIFF
  QButtonGroup* TIFFCompression = nullptr;
  QComboBox* TIFFPhotometric = nullptr;
  // Buttons
  QPushButton* BntOK = nullptr;
  QPushButton* BntCancel = nullptr;
  QPushButton* BntReset = nullptr;
};

}  // namespace bv
