/*
 * Copies the advanced options record into the dialog's controls and back. SetControls fills each
 * page from its group check box down, using small helpers that leave a control as it is when the
 * stored value has no matching button or list entry. ReadControls writes every control back,
 * deriving values the controls don't hold directly, such as the exclusive resize mode flags.
 * Conversions for percentages, crop decimals, radio ids and line endings are applied one way in
 * each function, so a record keeps its values through the dialog.
 */
#include "ui/advanced/AdvancedControls.h"

// The mapping between the advanced options record and the dialog's controls.

namespace bv {

namespace {

// Leaves the group as it is when no button has that id.
void CheckId(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

// Items carry their stored value as data; a value not in the list leaves the current selection
// unchanged.
void SelectValue(QComboBox* list, int value) {
  const int i = list->findData(value);
  if (i >= 0) list->setCurrentIndex(i);
}

// Returns fallback when no item is current, as with an empty list.
int ValueOf(const QComboBox* list, int fallback) {
  const QVariant v = list->currentData();
  return v.isValid() ? v.toInt() : fallback;
}

}  // namespace

void SetControls(AdvancedControls& c, const TOptionsInfo& o) {
  c.group[kResizePage]->setChecked(o.UseResize);
  // Every reader takes pixels when InPixel is set, else percentage, else one side.
  (o.InPixel ? c.inPixel : o.InPercentage ? c.inPercentage : c.basedOneSide)->setChecked(true);
  c.resizeWidth->setValue(o.resizeWidth);
  c.resizeHeight->setValue(o.resizeHeight);
  // PercentFromStored here and StoredPercent in ReadControls convert between stored and shown
  // percentages, for this and the two canvas percentages.
  c.percentage->setValue(PercentFromStored(o.ResizePercentage));
  c.preserveAspect->setChecked(o.PreserveAspectRatio);
  c.smartCropping->setChecked(o.SmartCropping);
  c.onlyLarger->setChecked(o.ResizeOnlyLargerThan);
  SelectValue(c.sideList, o.BasedSideNo);
  c.basedSize->setValue(o.BasedSize);
  SelectValue(c.filter, o.ResizeFilter);
  c.switchWH->setChecked(o.SwitchWH);

  c.group[kRotatePage]->setChecked(o.UseRotate);
  c.flipHorizontal->setChecked(o.FlipHorizontal);
  c.flipVertical->setChecked(o.FlipVertical);
  c.rotate->setChecked(o.Rotate);
  // Radio ids go through RotateRadioValue both here and in ReadControls.
  CheckId(c.angles, RotateRadioValue(o.RotateIndex));

  c.group[kCropPage]->setChecked(o.UseCrop);
  // Crop methods other than 1 and 2 check the button with id 0.
  CheckId(c.cropMethod, o.CropMethod == 1 || o.CropMethod == 2 ? o.CropMethod : 0);
  c.cropUseXY->setChecked(o.CropUseXY);
  c.cropX->setValue(o.CropX);
  c.cropY->setValue(o.CropY);
  c.cropW->setValue(o.CropW);
  c.cropH->setValue(o.CropH);
  // The four crop decimals are stored as text and shown in decimal spin boxes; ReadControls turns
  // them back with DecimalText.
  c.cropRW->setValue(DecimalTextValue(o.CropRW));
  c.cropRH->setValue(DecimalTextValue(o.CropRH));
  c.cropPW->setValue(DecimalTextValue(o.CropPW));
  c.cropPH->setValue(DecimalTextValue(o.CropPH));
  SelectValue(c.cropUnit, o.CropUnit);
  c.cropSwitchWH->setChecked(o.CropSwitchWH);
  c.cropLossless->setChecked(o.CropLossless);

  c.group[kCanvasPage]->setChecked(o.UseCanvasResize);
  (o.canvasInPixel ? c.canvasInPixel : c.canvasInPercentage)->setChecked(true);
  c.canvasW->setValue(o.canvasW);
  c.canvasH->setValue(o.canvasH);
  c.canvasW2->setValue(PercentFromStored(o.canvasW2));
  c.canvasH2->setValue(PercentFromStored(o.canvasH2));
  c.canvasColor->setColor(o.canvasBackgroundColor);
  c.canvasExpand->setChecked(o.canvasExpand);
  SelectValue(c.canvasWAlign, o.canvasWAlign);
  SelectValue(c.canvasHAlign, o.canvasHAlign);
  c.canvasPortrait->setChecked(o.canvasBasePortrait);

  c.group[kColorDepthPage]->setChecked(o.UseColorDepth);
  CheckId(c.colorDepth, ColorDepthRadioValue(o.colorDepthIndex));

  c.group[kAdjustmentsPage]->setChecked(o.UseEffects);
  c.brightness->setValue(o.brightness);
  c.contrast->setValue(o.contrast);
  c.gamma->setValue(o.gamma);
  c.hue->setValue(o.hue);
  c.saturation->setValue(o.saturation);
  c.lightness->setValue(o.lightness);
  c.red->setValue(o.red);
  c.green->setValue(o.green);
  c.blue->setValue(o.blue);
  c.sharpen->setValue(o.Sharpen);
  c.grayScale->setChecked(o.grayScale);
  c.negative->setChecked(o.Negative);
  c.sepia->setChecked(o.Sepia);

  c.group[kDpiPage]->setChecked(o.UseDPI);
  c.dpiX->setValue(o.DPIX);
  c.dpiY->setValue(o.DPIY);

  c.group[kTextPage]->setChecked(o.UseText);
  // The record separates lines by CR LF; the text box by LF.
  QString text = o.Text;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // A lone CR left after the pairs are replaced also becomes a line break, so ReadControls writes
  // it back as CR LF.
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  c.text->setPlainText(text);
  CheckId(c.textAlign, TextAlignValue(o.TextAlign));
  SelectValue(c.textPosition, o.TextPosition);
  c.textShadow->setChecked(o.TextShadow);
  c.textColor->setColor(o.TextColor);
  c.textX->setValue(o.TextX);
  c.textY->setValue(o.TextY);
  c.textBackground->setChecked(o.TextBackground);
  c.textBackgroundColor->setColor(o.TextBackgroundColor);
  c.textRound->setChecked(o.TextRound);
  // The font fields are copied, not shown; the font chooser edits them and ReadControls writes
  // them back.
  c.fontFamily = o.TextFont;
  c.fontSize = o.TextSize;
  c.fontStyles = o.TextStyle;
  c.textTrans->setValue(o.TextTrans);
  // The slider is set from the spin box after that is set, so it shows the value the spin box kept
  // within its range rather than the raw stored one.
  c.textOpacitySlider->setValue(c.textTrans->value());

  c.group[kWatermarkPage]->setChecked(o.UseWatermark);
  c.imageFilename->setText(o.ImageFilename);
  SelectValue(c.waterPosition, o.WaterPosition);
  c.waterX->setValue(o.WaterX);
  c.waterY->setValue(o.WaterY);
  c.waterShadow->setChecked(o.WaterShadow);
  c.waterBackground->setChecked(o.WaterBackground);
  c.waterRound->setChecked(o.WaterRound);
  c.waterTrans->setValue(o.WaterTrans);
  c.waterOpacitySlider->setValue(c.waterTrans->value());

  c.group[kBorderPage]->setChecked(o.UseBorder);
  // The Border page's values go through the same function that sets that page on its own.
  SetBorderControls(c, o);
}

void SetBorderControls(AdvancedControls& c, const TOptionsInfo& o) {
  // Each frame's on flag, width and colour, indexed as frames 0 to 2.
  const std::array<std::tuple<bool, int, Color>, 3> frames{
      {{o.Frame1, o.F1W, o.F1C}, {o.Frame2, o.F2W, o.F2C}, {o.Frame3, o.F3W, o.F3C}}};
  for (std::size_t i = 0; i < 3; ++i) {
    c.frames[i].on->setChecked(std::get<0>(frames[i]));
    c.frames[i].width->setValue(std::get<1>(frames[i]));
    c.frames[i].color->setColor(std::get<2>(frames[i]));
  }
  c.inFrame->setChecked(o.InFrame);
  c.inFD->setValue(o.InFD);
  c.inFW->setValue(o.InFW);
  c.inFC->setColor(o.InFC);
  c.inFFC->setColor(o.InFFC);
  c.inFO->setValue(o.InFO);
  c.borderShadow->setChecked(o.BorderShadow);
  c.radius->setValue(o.RadiusEdit);
  c.depth->setValue(o.DepthEdit);
  c.shadowBK->setColor(o.ShadowBK);
  c.shadowColor->setColor(o.ShadowColor);
}

void ReadControls(const AdvancedControls& c, TOptionsInfo& o) {
  o.UseResize = c.group[kResizePage]->isChecked();
  // Exactly one resize mode flag comes out set, pixels winning over percentage, in the same order
  // SetControls reads them.
  o.InPixel = c.inPixel->isChecked();
  o.InPercentage = !o.InPixel && c.inPercentage->isChecked();
  o.BasedOneSide = !o.InPixel && !o.InPercentage;
  o.resizeWidth = c.resizeWidth->value();
  o.resizeHeight = c.resizeHeight->value();
  o.ResizePercentage = StoredPercent(c.percentage->value());
  o.PreserveAspectRatio = c.preserveAspect->isChecked();
  // Smart cropping is offered only with the aspect ratio kept; hidden, it is off.
  o.SmartCropping = c.smartCropping->isChecked() && o.PreserveAspectRatio;
  o.ResizeOnlyLargerThan = c.onlyLarger->isChecked();
  o.BasedSideNo = ValueOf(c.sideList, 0);
  o.BasedSize = c.basedSize->value();
  // Fallbacks apply when a list has no current item: filter 7 here, side 0 above.
  o.ResizeFilter = ValueOf(c.filter, 7);
  o.SwitchWH = c.switchWH->isChecked();

  o.UseRotate = c.group[kRotatePage]->isChecked();
  o.FlipHorizontal = c.flipHorizontal->isChecked();
  o.FlipVertical = c.flipVertical->isChecked();
  o.Rotate = c.rotate->isChecked();
  o.RotateIndex = RotateRadioValue(c.angles->checkedId());

  o.UseCrop = c.group[kCropPage]->isChecked();
  // checkedId is -1 when no button is checked, which is stored as method 0.
  o.CropMethod = std::max(0, c.cropMethod->checkedId());
  o.CropUseXY = c.cropUseXY->isChecked();
  o.CropX = c.cropX->value();
  o.CropY = c.cropY->value();
  o.CropW = c.cropW->value();
  o.CropH = c.cropH->value();
  o.CropRW = DecimalText(c.cropRW->value());
  o.CropRH = DecimalText(c.cropRH->value());
  o.CropPW = DecimalText(c.cropPW->value());
  o.CropPH = DecimalText(c.cropPH->value());
  o.CropUnit = ValueOf(c.cropUnit, 0);
  o.CropSwitchWH = c.cropSwitchWH->isChecked();
  o.CropLossless = c.cropLossless->isChecked();

  o.UseCanvasResize = c.group[kCanvasPage]->isChecked();
  o.canvasInPixel = c.canvasInPixel->isChecked();
  o.canvasW = c.canvasW->value();
  o.canvasH = c.canvasH->value();
  o.canvasW2 = StoredPercent(c.canvasW2->value());
  o.canvasH2 = StoredPercent(c.canvasH2->value());
  o.canvasBackgroundColor = c.canvasColor->color();
  o.canvasExpand = c.canvasExpand->isChecked();
  // Alignments fall back to 2 when no item is current.
  o.canvasWAlign = ValueOf(c.canvasWAlign, 2);
  o.canvasHAlign = ValueOf(c.canvasHAlign, 2);
  o.canvasBasePortrait = c.canvasPortrait->isChecked();

  o.UseColorDepth = c.group[kColorDepthPage]->isChecked();
  o.colorDepthIndex = ColorDepthRadioValue(c.colorDepth->checkedId());

  o.UseEffects = c.group[kAdjustmentsPage]->isChecked();
  o.brightness = c.brightness->value();
  o.contrast = c.contrast->value();
  o.gamma = c.gamma->value();
  o.hue = c.hue->value();
  o.saturation = c.saturation->value();
  o.lightness = c.lightness->value();
  o.red = c.red->value();
  o.green = c.green->value();
  o.blue = c.blue->value();
  o.Sharpen = c.sharpen->value();
  o.grayScale = c.grayScale->isChecked();
  o.Negative = c.negative->isChecked();
  o.Sepia = c.sepia->isChecked();

  o.UseDPI = c.group[kDpiPage]->isChecked();
  o.DPIX = c.dpiX->value();
  o.DPIY = c.dpiY->value();

  o.UseText = c.group[kTextPage]->isChecked();
  QString text = c.text->toPlainText();
  // Each line break becomes CR LF, the record's separator.
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  o.Text = text;
  o.TextAlign = TextAlignValue(c.textAlign->checkedId());
  // Text and watermark positions both fall back to 6.
  o.TextPosition = ValueOf(c.textPosition, 6);
  o.TextShadow = c.textShadow->isChecked();
  o.TextColor = c.textColor->color();
  o.TextX = c.textX->value();
  o.TextY = c.textY->value();
  o.TextBackground = c.textBackground->isChecked();
  o.TextBackgroundColor = c.textBackgroundColor->color();
  o.TextRound = c.textRound->isChecked();
  o.TextFont = c.fontFamily;
  o.TextStyle = c.fontStyles;
  o.TextSize = c.fontSize;
  // Opacity is read from the spin box only; the slider isn't consulted.
  o.TextTrans = c.textTrans->value();

  o.UseWatermark = c.group[kWatermarkPage]->isChecked();
  o.ImageFilename = c.imageFilename->text();
  o.WaterPosition = ValueOf(c.waterPosition, 6);
  o.WaterX = c.waterX->value();
  o.WaterY = c.waterY->value();
  o.WaterShadow = c.waterShadow->isChecked();
  o.WaterBackground = c.waterBackground->isChecked();
  o.WaterRound = c.waterRound->isChecked();
  o.WaterTrans = c.waterTrans->value();

  o.UseBorder = c.group[kBorderPage]->isChecked();
  // Frames are written back one field at a time into the numbered members, the reverse of
  // SetBorderControls.
  o.Frame1 = c.frames[0].on->isChecked();
  o.F1W = c.frames[0].width->value();
  o.F1C = c.frames[0].color->color();
  o.Frame2 = c.frames[1].on->isChecked();
  o.F2W = c.frames[1].width->value();
  o.F2C = c.frames[1].color->color();
  o.Frame3 = c.frames[2].on->isChecked();
  o.F3W = c.frames[2].width->value();
  o.F3C = c.frames[2].color->color();
  o.InFrame = c.inFrame->isChecked();
  o.InFD = c.inFD->value();
  o.InFW = c.inFW->value();
  o.InFC = c.inFC->color();
  o.InFFC = c.inFFC->color();
  o.InFO = c.inFO->value();
  o.BorderShadow = c.borderShadow->isChecked();
  o.RadiusEdit = c.radius->value();
  o.DepthEdit = c.depth->value();
  o.ShadowBK = c.shadowBK->color();
  o.ShadowColor = c.shadowColor->color();
}

}  // namespace bv
