/*
 * Runs the modal dialog that edits the advanced options through its controls and writes them into
 * the live record only after CheckAdvancedOptions passes. LoadControls moves a record into the
 * controls, on construction, on each show the program makes, on reset and on loading a file.
 * ControlValues lays the controls over a copy of the live record to read them back. The signals
 * wired in Connect redraw the text, watermark and border previews, while the loading_ flag holds
 * those redraws back during bulk changes so each preview is rebuilt once afterwards. Choosers come
 * from prompts_, and the Batch Convert page from host_, whose members are each checked before use.
 */
#include "ui/advanced/AdvancedOptionsWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/OverlaySteps.h"
#include "engine/TextStep.h"
#include "engine/TextVariables.h"
#include "imaging/Border.h"
#include "imaging/ImageIO.h"
#include "imaging/NativePath.h"
#include "options/AdvancedOptionsRules.h"
#include "options/OptionsFile.h"
#include "ui/advanced/AdvancedControls.h"
#include "ui/advanced/PreviewLayers.h"
#include "ui/advanced/StampedTextSample.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/WindowServices.h"

namespace bv {

namespace {

// The watermark chooser's filter: "All Formats" lists the formats the program reads; the entries
// for single formats follow.
QString WatermarkFilter() {
  return QStringLiteral(
      "All Formats (*.jpg *.jpe *.jpeg *.bmp *.gif *.tif *.tiff *.cur *.ico *.png *.pcx *.jp2 "
      "*.j2k *.tga *.wmf *.psd);;"
      "BMP Format (*.bmp);;CUR Format (*.cur);;GIF Format (*.gif);;ICO Format (*.ico);;"
      "JPEG Format (*.jpg *.jpeg *.jpe);;JPEG2000 Format (*.jp2 *.j2k);;PCX Format (*.pcx);;"
      "PNG Format (*.png);;PPM Format (*.ppm);;PSD Format (*.psd);;TGA Format (*.tga);;"
      "TIFF Format (*.tif *.tiff);;WMF Format (*.wmf);;"
      "Camera RAW (*.crw *.cr2 *.dng *.mrw *.nef *.orf *.pef *.raf *.srf)");
}

// Shared by the save and open prompts: saving accepts any name, opening only an existing file. The
// result is empty when the dialog is cancelled or gives no file.
QString OptionsFileChooser(QWidget* parent, const QString& folder, bool save) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(kOptionsFileFilter);
  // A name typed without a suffix gets ".ccf" appended by QFileDialog.
  dialog.setDefaultSuffix(QStringLiteral("ccf"));
  // The question about an existing file is the dialog's own.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // An empty folder leaves the dialog at its own starting directory.
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

// The default choosers, each a thin wrapper over a Qt dialog. Prompts() returns prompts_ by
// reference, so they can be swapped after construction.
AdvancedOptionsPrompts DialogPrompts() {
  AdvancedOptionsPrompts p;
  p.saveOptionsPath = [](QWidget* parent, const QString& folder) {
    return OptionsFileChooser(parent, folder, true);
  };
  p.openOptionsPath = [](QWidget* parent, const QString& folder) {
    return OptionsFileChooser(parent, folder, false);
  };
  // The chooser opens in the folder of the file currently named in the watermark field.
  p.watermarkPath = [](QWidget* parent, const QString& current) {
    return QFileDialog::getOpenFileName(parent, QString(), QFileInfo(current).absolutePath(),
                                        WatermarkFilter());
  };
  p.chooseFont = [](QWidget* parent, QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Font"));
    // On cancel the caller's font is left untouched, and false tells the caller to change nothing.
    if (ok) font = chosen;
    return ok;
  };
  return p;
}

// The built-in sample picture of the Border page.
Image LoadBorderSample() {
  Image sample;
  QFile f(QStringLiteral(":/pictures/border-sample.jpg"));
  // If the resource cannot be opened or decoded, the sample stays empty, and RedrawBorderPreview
  // then draws nothing.
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = f.readAll();
    LoadImageFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        std::size_t(bytes.size()), sample);
  }
  return sample;
}

// The font the chooser starts at, and what it gives back.
QFont TextFontOf(const AdvancedControls& c) {
  QFont font(c.fontFamily);
  // A stored size of 0 or less still gives the font dialog a valid size of 1 point.
  font.setPointSize(std::clamp(c.fontSize, 1, 1000));
  font.setBold(c.fontStyles.has(fsBold));
  font.setItalic(c.fontStyles.has(fsItalic));
  font.setUnderline(c.fontStyles.has(fsUnderline));
  font.setStrikeOut(c.fontStyles.has(fsStrikeOut));
  return font;
}

void TakeTextFont(AdvancedControls& c, const QFont& font) {
  c.fontFamily = font.family();
  // A font set in pixels has no point size, so pixels are converted at 72/96 and rounded to
  // nearest by adding half the divisor; for example, 16 px gives (1152 + 48) / 96 = 12 points.
  c.fontSize = font.pointSize() > 0 ? font.pointSize() : (font.pixelSize() * 72 + 48) / 96;
  // The styles are cleared first so that a style the chosen font lacks does not survive from
  // before.
  c.fontStyles = FontStyles();
  c.fontStyles.set(fsBold, font.bold());
  c.fontStyles.set(fsItalic, font.italic());
  c.fontStyles.set(fsUnderline, font.underline());
  c.fontStyles.set(fsStrikeOut, font.strikeOut());
}

// The screen's size in pixels (not in the desktop's scaled units).
QSize ScreenPixels(const QWidget* w) {
  // Falls back to the primary screen, and to 800 x 600 when no screen exists at all.
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!s) return {800, 600};
  const double ratio = s->devicePixelRatio();
  // Logical geometry is scaled by the device pixel ratio; for example, 1920 x 1080 at ratio 1.5
  // gives 2880 x 1620, the size the preset lists measure against.
  return {int(std::lround(s->geometry().width() * ratio)),
          int(std::lround(s->geometry().height() * ratio))};
}

// Runs `f` at the end of the scope (the conversion preview restores the live record so).
template <class F>
struct AtExit {
  F f;
  // The destructor runs on every exit from the scope, including an early return.
  ~AtExit() { f(); }
};
template <class F>
AtExit(F) -> AtExit<F>;

}  // namespace

TAdvancedOptionsWindow::TAdvancedOptionsWindow(TOptionsInfo& live, QWidget* parent)
    : QDialog(parent), live_(live), c_(std::make_unique<AdvancedControls>()) {
  setWindowTitle(QStringLiteral("Advanced Options"));
  setObjectName(QStringLiteral("AdvancedOptionsWindow"));
  // setModal(true) only sets window modality for show(); an exec() call makes the dialog modal
  // anyway.
  setModal(true);
  setSizeGripEnabled(true);
  prompts_ = DialogPrompts();
  programFolder_ = QCoreApplication::applicationDirPath();
  borderSample_ = LoadBorderSample();
  stamped_ = new TStampedTextSample(this);
  stampedTimer_.setSingleShot(true);
  // A single-shot 150 ms timer, restarted by each ScheduleStampedText, so a burst of edits sends
  // only one request.
  stampedTimer_.setInterval(150);

  BuildAdvancedControls(this, *c_);
  variableMenu_ = new QMenu(this);
  variableMenu_->setObjectName(QStringLiteral("VariableMenu"));
  // Each submenu is created once, on the first variable that names it, and is reused for the later
  // ones.
  std::map<QString, QMenu*> submenus;
  for (const TextVariable& v : TextVariables()) {
    QMenu* menu = variableMenu_;
    const QString sub = QString::fromUtf8(v.submenu);
    if (!sub.isEmpty()) {
      QMenu*& m = submenus[sub];
      if (!m) m = variableMenu_->addMenu(sub);
      menu = m;
    }
    const QString token = QString::fromUtf8(v.token);
    // "&" would make the next character a mnemonic.
    QAction* a = menu->addAction(
        QString::fromUtf8(v.caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    a->setData(token);
    // The token is captured by value, so each action inserts its own text even after the loop has
    // moved on.
    connect(a, &QAction::triggered, this, [this, token] {
      c_->text->insertPlainText(token);
      c_->text->setFocus();
    });
  }
  // The preview takes keyboard focus only while the position list's popup is closed, so the popup
  // keeps the keys.
  c_->textPreview->mayTakeFocus = [this] { return !c_->textPosition->view()->isVisible(); };
  c_->waterPreview->mayTakeFocus = [this] { return !c_->waterPosition->view()->isVisible(); };

  Connect();
  // The controls are filled here so the dialog is usable before its first show; showEvent fills
  // them again.
  LoadControls(live_);
  // With host_ still empty at this point, both preview buttons start disabled until SetHost gives
  // them their functions.
  UpdatePreviewButtons();
}

TAdvancedOptionsWindow::~TAdvancedOptionsWindow() = default;

void TAdvancedOptionsWindow::SetHost(AdvancedOptionsHost host) {
  host_ = std::move(host);
  UpdatePreviewButtons();
}

void TAdvancedOptionsWindow::UpdatePreviewButtons() {
  // A button is enabled exactly when the host supplied the matching open function.
  c_->conversionPreview->setEnabled(bool(host_.openConversionPreview));
  c_->designPreview->setEnabled(bool(host_.openAdjustmentsPreview));
}

int TAdvancedOptionsWindow::AdvancedPageNo() const {
  return c_->tabs->currentIndex();
}

void TAdvancedOptionsWindow::SetAdvancedPageNo(int page) {
  // An index that is not a page is ignored, so a stored page number that is out of range is
  // harmless.
  if (IsAdvancedPage(page)) c_->tabs->setCurrentIndex(page);
}

void TAdvancedOptionsWindow::Connect() {
  AdvancedControls& c = *c_;
  connect(c.ok, &QPushButton::clicked, this, &TAdvancedOptionsWindow::BntOKClick);
  connect(c.cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(c.resetAll, &QPushButton::clicked, this, &TAdvancedOptionsWindow::BntResetAllClick);
  connect(c.saveOptions, &QPushButton::clicked, this, &TAdvancedOptionsWindow::BntSaveOptionsClick);
  connect(c.loadOptions, &QPushButton::clicked, this, &TAdvancedOptionsWindow::BntLoadOptionsClick);
  connect(c.conversionPreview, &QToolButton::clicked, this,
          &TAdvancedOptionsWindow::BntConversionPreviewClick);
  connect(c.designPreview, &QPushButton::clicked, this,
          &TAdvancedOptionsWindow::BntDesignPreviewClick);
  connect(c.adjustmentsReset, &QPushButton::clicked, this,
          &TAdvancedOptionsWindow::BntAdjustmentsResetClick);
  connect(c.borderReset, &QPushButton::clicked, this, &TAdvancedOptionsWindow::BntBorderResetClick);
  connect(c.font, &QPushButton::clicked, this, &TAdvancedOptionsWindow::BntFontClick);
  connect(c.insertVariable, &QPushButton::clicked, this,
          &TAdvancedOptionsWindow::BntInsertVariableClick);
  connect(c.browseWatermark, &QToolButton::clicked, this,
          &TAdvancedOptionsWindow::BntBrowseWatermarkClick);
  // clicked fires only on a user action, not on setChecked, so loading a record with the watermark
  // on never fills in the logo file.
  connect(c.group[kWatermarkPage], &QCheckBox::clicked, this,
          &TAdvancedOptionsWindow::ChkWatermarkClick);

  // Group check boxes and mode radios show and hide controls, also while values are loaded.
  auto visibility = [this] { UpdateVisibility(); };
  // toggled also fires when values are set in code, so visibility follows loaded records even
  // while loading_ is true.
  for (QCheckBox* g : c.group) connect(g, &QCheckBox::toggled, this, visibility);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           c.inPixel, c.inPercentage, c.basedOneSide, c.preserveAspect, c.smartCropping, c.rotate,
           c.cropUseXY, c.canvasInPixel, c.canvasInPercentage, c.canvasExpand})
    connect(b, &QAbstractButton::toggled, this, visibility);
  connect(c.cropMethod, &QButtonGroup::idToggled, this, visibility);

  // Preset lists: a choice sets its values, then the list shows its prompt again.
  const std::array<QComboBox*, 5> presets{c.resizeSizes, c.presetPercentages, c.sideSizes,
                                          c.cropSizes, c.canvasSizes};
  // The list's position i is passed along so PresetSizeChosen knows which value controls to set.
  for (int i = 0; i < int(presets.size()); ++i)
    connect(presets[std::size_t(i)], &QComboBox::activated, this,
            [this, i](int index) { PresetSizeChosen(i, index); });

  // Tabs: the text and watermark pages hand the keyboard to their preview.
  connect(c.tabs, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == kTextPage && c_->textPreview->isVisible()) c_->textPreview->setFocus();
    if (page == kWatermarkPage && c_->waterPreview->isVisible()) c_->waterPreview->setFocus();
    // Coming to the text page refreshes the stamped sample, since the selected input file may have
    // changed meanwhile.
    if (page == kTextPage) ScheduleStampedText();
  });

  // Text: what the layer looks like, where it lies, and how strong it is.
  auto rebuildText = [this] {
    if (!loading_) RebuildTextPreview();
  };
  auto placeText = [this] {
    if (!loading_) PlaceTextPreview();
  };
  connect(c.text, &QPlainTextEdit::textChanged, this, [this] {
    if (loading_) return;
    RebuildTextPreview();
    ScheduleStampedText();
  });
  connect(c.group[kTextPage], &QCheckBox::toggled, this, [this] { ScheduleStampedText(); });
  connect(c.textAlign, &QButtonGroup::idClicked, this, rebuildText);
  for (QCheckBox* b : {c.textShadow, c.textBackground, c.textRound}) {
    connect(b, &QCheckBox::toggled, this, visibility);
    connect(b, &QCheckBox::toggled, this, rebuildText);
  }
  for (TColorSwatch* s : {c.textColor, c.textBackgroundColor})
    connect(s, &TColorSwatch::colorChanged, this, rebuildText);
  // currentIndexChanged places the layer for changes made in code as well as by the user.
  connect(c.textPosition, &QComboBox::currentIndexChanged, this, placeText);
  // activated fires only on a user choice, after currentIndexChanged. The offsets go back to 0,
  // and the spin boxes' own valueChanged signals then place the layer again.
  connect(c.textPosition, &QComboBox::activated, this, [this] {
    c_->textX->setValue(0);
    c_->textY->setValue(0);
  });
  connect(c.textX, &QSpinBox::valueChanged, this, placeText);
  connect(c.textY, &QSpinBox::valueChanged, this, placeText);
  connect(c.textPreview, &TLayerPreview::layerDragged, this, [this](int x, int y) {
    c_->textX->setValue(x);
    c_->textY->setValue(y);
    // QSpinBox emits nothing when the value is unchanged, and it clamps to its range. Placing from
    // the spin boxes afterwards makes the layer follow their values, for example snapping back
    // when a drag goes past the limits.
    PlaceTextPreview();
  });
  // A nudge needs no explicit placement: the changed spin box values trigger placeText.
  connect(c.textPreview, &TLayerPreview::nudged, this, [this](int dx, int dy) {
    c_->textX->setValue(c_->textX->value() + dx);
    c_->textY->setValue(c_->textY->value() + dy);
  });

  // Watermark: the same, with the file.
  auto rebuildWater = [this] {
    if (!loading_) RebuildWatermarkPreview();
  };
  auto placeWater = [this] {
    if (!loading_) PlaceWatermarkPreview();
  };
  // Every edit of the path field tries a rebuild; RebuildWatermarkPreview ignores paths that are
  // not files.
  connect(c.imageFilename, &QLineEdit::textChanged, this, rebuildWater);
  for (QCheckBox* b : {c.waterShadow, c.waterBackground, c.waterRound}) {
    connect(b, &QCheckBox::toggled, this, visibility);
    connect(b, &QCheckBox::toggled, this, rebuildWater);
  }
  connect(c.waterPosition, &QComboBox::currentIndexChanged, this, placeWater);
  connect(c.waterPosition, &QComboBox::activated, this, [this] {
    c_->waterX->setValue(0);
    c_->waterY->setValue(0);
  });
  connect(c.waterX, &QSpinBox::valueChanged, this, placeWater);
  connect(c.waterY, &QSpinBox::valueChanged, this, placeWater);
  connect(c.waterPreview, &TLayerPreview::layerDragged, this, [this](int x, int y) {
    c_->waterX->setValue(x);
    c_->waterY->setValue(y);
    PlaceWatermarkPreview();
  });
  connect(c.waterPreview, &TLayerPreview::nudged, this, [this](int dx, int dy) {
    c_->waterX->setValue(c_->waterX->value() + dx);
    c_->waterY->setValue(c_->waterY->value() + dy);
  });

  // Opacity: slider and edit stay equal; only the layer's strength changes.
  const std::array<std::tuple<TOpacitySlider*, QSpinBox*, TLayerPreview*>, 2> opacities{
      {{c.textOpacitySlider, c.textTrans, c.textPreview},
       {c.waterOpacitySlider, c.waterTrans, c.waterPreview}}};
  for (const auto& [slider, edit, preview] : opacities) {
    // The inequality checks end the loop between slider and edit after one round trip.
    connect(slider, &QSlider::valueChanged, edit, [edit](int v) {
      if (edit->value() != v) edit->setValue(v);
    });
    // The edit's handler is the one that sets the preview opacity, so a slider move reaches the
    // preview through the edit. A value of 50 maps to 50 * 255 / 100 = 127.5, which rounds to 128.
    connect(edit, &QSpinBox::valueChanged, slider, [slider, p = preview](int v) {
      if (slider->value() != v) slider->setValue(v);
      p->setOpacity(int(std::nearbyint(std::clamp(v, 0, 100) * 255 / 100.0)));
    });
  }

  // Border: every control redraws the sample, except while values are loaded.
  auto redrawBorder = [this] {
    if (!loading_) RedrawBorderPreview();
  };
  for (const FrameControls& f : c.frames) {
    connect(f.on, &QCheckBox::toggled, this, visibility);
    connect(f.on, &QCheckBox::toggled, this, redrawBorder);
    connect(f.width, &QSpinBox::valueChanged, this, redrawBorder);
    connect(f.color, &TColorSwatch::colorChanged, this, redrawBorder);
  }
  for (QCheckBox* b : {c.inFrame, c.borderShadow, c.group[kBorderPage]}) {
    connect(b, &QCheckBox::toggled, this, visibility);
    connect(b, &QCheckBox::toggled, this, redrawBorder);
  }
  for (QSpinBox* s : {c.inFD, c.inFW, c.inFO, c.radius, c.depth})
    connect(s, &QSpinBox::valueChanged, this, redrawBorder);
  for (TColorSwatch* s : {c.inFC, c.inFFC, c.shadowBK, c.shadowColor})
    connect(s, &TColorSwatch::colorChanged, this, redrawBorder);

  connect(&stampedTimer_, &QTimer::timeout, this, &TAdvancedOptionsWindow::RequestStampedText);
  // The sample object answers through its ready signal, which carries the expanded text and
  // whether the file could be read.
  connect(stamped_, &TStampedTextSample::ready, this, &TAdvancedOptionsWindow::ShowStampedText);
}

void TAdvancedOptionsWindow::UpdateVisibility() {
  UpdateAdvancedVisibility(*c_);
}

void TAdvancedOptionsWindow::showEvent(QShowEvent* event) {
  // Only a show the program asks for reloads the controls. A spontaneous show from the window
  // system, such as a restore after minimising, keeps the edits in progress.
  if (!event->spontaneous()) {
    CentreOnMainMonitor(this);
    // Reloading from live_ drops whatever was edited before an earlier Cancel.
    LoadControls(live_);
    c_->ok->setFocus();
    const int selected = host_.selectedNodeIndex ? host_.selectedNodeIndex() : 0;
    // A selection index below 0 means none, so the preview starts at node 0.
    previewStart_ = std::max(0, selected);
  }
  QDialog::showEvent(event);
}

QSize TAdvancedOptionsWindow::sizeHint() const {
  // 730 x 516 is where the dialog starts; it is larger when its pages need more room.
  return QSize(730, 516).expandedTo(minimumSizeHint());
}

void TAdvancedOptionsWindow::LoadControls(const TOptionsInfo& record) {
  // A watermark file that is gone shows as none, with the watermark off; the record itself keeps
  // it until the user confirms the dialog.
  TOptionsInfo shown = record;
  // The copy, not the caller's record, is cleared, so a missing watermark file is not written out
  // until the values are committed.
  ClearMissingWatermark(shown);
  // While loading_ is set, the handlers wired in Connect skip the preview rebuilds that each
  // setValue would otherwise trigger.
  loading_ = true;
  SetControls(*c_, shown);
  UpdateFontLabel();
  UpdateVisibility();
  loading_ = false;
  // Each preview is rebuilt once here, from the final control values.
  RebuildTextPreview();
  RebuildWatermarkPreview();
  RedrawBorderPreview();
  ScheduleStampedText();
}

TOptionsInfo TAdvancedOptionsWindow::ControlValues(const TOptionsInfo& base) const {
  // Properties without a control keep base's values, because ReadControls writes only over the
  // copy.
  TOptionsInfo values = base;
  ReadControls(*c_, values);
  return values;
}

bool TAdvancedOptionsWindow::CheckAndCommit() {
  const TOptionsInfo values = ControlValues(live_);
  if (const std::optional<OptionsCheckFailure> failure = CheckAdvancedOptions(values)) {
    // The page with the failing value is brought to the front before the message box appears.
    c_->tabs->setCurrentIndex(failure->page);
    MessageBoxes().Information(this, failure->message);
    return false;
  }
  // live_ changes only when the whole check passed, so a failure leaves the record as it was.
  live_ = values;
  return true;
}

void TAdvancedOptionsWindow::BntOKClick() {
  if (CheckAndCommit()) accept();
}

void TAdvancedOptionsWindow::BntResetAllClick() {
  // Painting is held off while every control is reset, then resumed in one go; live_ is untouched
  // until OK.
  setUpdatesEnabled(false);
  LoadControls(TOptionsInfo{});
  setUpdatesEnabled(true);
}

void TAdvancedOptionsWindow::BntSaveOptionsClick() {
  // The values are committed before the file is chosen, so the file holds exactly the live record,
  // and a cancelled chooser still leaves them committed.
  if (!CheckAndCommit()) return;
  const QString path = prompts_.saveOptionsPath(this, optionsFolder_);
  if (path.isEmpty()) return;
  // The chosen folder is remembered for the next save or load prompt.
  optionsFolder_ = QFileInfo(path).absolutePath();
  if (QFileInfo::exists(path) &&
      MessageBoxes().Confirm(this, kOverwriteOptionsFileQuestion,
                             {BoxButton::Ok, BoxButton::Cancel}) != BoxButton::Ok)
    return;
  QString error;
  // A file that cannot be written is said so; an earlier file there is left as it was.
  if (!SaveOptionsFile(path, live_, &error))
    MessageBoxes().Error(this, QStringLiteral("Cannot write the file.\n%1").arg(error));
}

void TAdvancedOptionsWindow::BntLoadOptionsClick() {
  const QString path = prompts_.openOptionsPath(this, optionsFolder_);
  if (path.isEmpty()) return;
  optionsFolder_ = QFileInfo(path).absolutePath();
  TOptionsInfo read;
  QString message;
  // On a failed read, the controls keep their current values and the loader's message is shown.
  if (!LoadOptionsFile(path, read, &message)) {
    MessageBoxes().Error(this, message);
    return;
  }
  setUpdatesEnabled(false);
  LoadControls(read);
  setUpdatesEnabled(true);
}

void TAdvancedOptionsWindow::BntConversionPreviewClick() {
  if (!host_.openConversionPreview) return;
  if (!host_.inputListHasFiles || !host_.inputListHasFiles()) {
    MessageBoxes().Information(this, QString::fromUtf8(kNothingToPreviewMessage));
    return;
  }
  // The preview converts with the live record: it holds the dialog's values while the preview
  // is open and gets its own back afterwards, whatever happens.
  const QByteArray aside = StoreOptionsAside(live_);
  const TOptionsInfo copy = live_;
  AtExit restore{[&] {
    // The restore runs whether the check fails, the preview returns, or the function exits early.
    // If the stored bytes cannot be restored, the plain copy is put back instead.
    if (!RestoreOptionsAside(aside, live_)) live_ = copy;
  }};
  if (!CheckAndCommit()) return;
  const int count = host_.nodeCount ? host_.nodeCount() : 1;
  // The start node is kept within the current list; for example, a start of 5 with 3 nodes opens
  // at 2, and an empty list opens at 0.
  host_.openConversionPreview(std::clamp(previewStart_, 0, std::max(0, count - 1)));
}

void TAdvancedOptionsWindow::BntDesignPreviewClick() {
  if (!host_.openAdjustmentsPreview) return;
  if (!host_.inputListHasFiles || !host_.inputListHasFiles()) {
    MessageBoxes().Information(this, QString::fromUtf8(kNothingToPreviewMessage));
    return;
  }
  // The thirteen controls go out and come back through a record (gamma := slider / 100).
  TOptionsInfo values = ControlValues(live_);
  // The preview's answer is written over the copy, and only the thirteen adjustment fields are
  // then copied into the controls.
  host_.openAdjustmentsPreview(AdjustmentValues::From(values)).WriteTo(values);
  AdvancedControls& c = *c_;
  c.brightness->setValue(values.brightness);
  c.contrast->setValue(values.contrast);
  c.gamma->setValue(values.gamma);
  c.hue->setValue(values.hue);
  c.saturation->setValue(values.saturation);
  c.lightness->setValue(values.lightness);
  c.red->setValue(values.red);
  c.green->setValue(values.green);
  c.blue->setValue(values.blue);
  c.sharpen->setValue(values.Sharpen);
  c.grayScale->setChecked(values.grayScale);
  c.negative->setChecked(values.Negative);
  c.sepia->setChecked(values.Sepia);
}

void TAdvancedOptionsWindow::BntAdjustmentsResetClick() {
  AdvancedControls& c = *c_;
  for (QSpinBox* s : {c.brightness, c.contrast, c.hue, c.saturation, c.lightness, c.red, c.green,
                      c.blue, c.sharpen})
    s->setValue(0);
  // Gamma's neutral value is 1.0, while every other adjustment is neutral at 0.
  c.gamma->setValue(1.0);
  for (QCheckBox* b : {c.grayScale, c.negative, c.sepia}) b->setChecked(false);
}

void TAdvancedOptionsWindow::BntBorderResetClick() {
  // The border values of a fresh record, drawn once at the end.
  loading_ = true;
  // Only the border controls take the fresh record's values; the other pages keep theirs.
  SetBorderControls(*c_, TOptionsInfo{});
  UpdateVisibility();
  loading_ = false;
  RedrawBorderPreview();
}

void TAdvancedOptionsWindow::BntFontClick() {
  QFont font = TextFontOf(*c_);
  // A cancelled chooser leaves the font, its label and the preview unchanged.
  if (!prompts_.chooseFont(this, font)) return;
  TakeTextFont(*c_, font);
  UpdateFontLabel();
  RebuildTextPreview();
}

void TAdvancedOptionsWindow::UpdateFontLabel() {
  c_->fontLabel->setText(FontLabelText(c_->fontFamily, c_->fontSize, c_->fontStyles));
}

void TAdvancedOptionsWindow::BntInsertVariableClick() {
  // The menu appears at the mouse pointer, and its actions insert their token into the text box.
  variableMenu_->popup(QCursor::pos());
}

void TAdvancedOptionsWindow::BntBrowseWatermarkClick() {
  const QString path = prompts_.watermarkPath(this, c_->imageFilename->text());
  // A path that is not an existing file, or an empty one from a cancelled chooser, changes
  // nothing.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  // loading_ keeps the path and offset changes from rebuilding and placing the preview three
  // times; a single rebuild follows.
  loading_ = true;
  c_->imageFilename->setText(QDir::toNativeSeparators(path));
  c_->waterX->setValue(0);
  c_->waterY->setValue(0);
  loading_ = false;
  RebuildWatermarkPreview();
}

void TAdvancedOptionsWindow::ChkWatermarkClick(bool checked) {
  // A field holding only blanks counts as empty, so the logo is offered only when the box is
  // checked with no file named.
  if (!checked || !c_->imageFilename->text().trimmed().isEmpty()) return;
  const QString logo = QDir(programFolder_).filePath(QStringLiteral("QuillfenLogo.png"));
  // When the logo file is not in programFolder_, the empty field is left as it is.
  if (!QFileInfo(logo).isFile()) return;
  loading_ = true;
  c_->imageFilename->setText(QDir::toNativeSeparators(logo));
  c_->waterX->setValue(0);
  c_->waterY->setValue(0);
  loading_ = false;
  RebuildWatermarkPreview();
}

void TAdvancedOptionsWindow::PresetSizeChosen(int list, int index) {
  AdvancedControls& c = *c_;
  const std::array<QComboBox*, 5> lists{c.resizeSizes, c.presetPercentages, c.sideSizes,
                                        c.cropSizes, c.canvasSizes};
  QComboBox* combo = lists[std::size_t(list)];
  const QString item = combo->itemText(index);
  const QSize screen = ScreenPixels(this);
  // Index 0 is the list's prompt, so the preset entries begin at 1 and the percentage table is
  // indexed by index - 1.
  if (index > 0) {
    if (combo == c.presetPercentages) {
      c.percentage->setValue(PresetPercentages()[std::size_t(index - 1)].value);
    } else if (combo == c.sideSizes) {
      // The one-side size is parsed from the item text, with screen-based entries sized from the
      // screen's pixels; items that give no size change nothing.
      if (const std::optional<int> n = OneSideSizeOf(item, screen)) c.basedSize->setValue(*n);
    } else if (const std::optional<QSize> s = StandardSizeOf(item, screen)) {
      // Only the resize, crop and canvas lists reach this point; each maps to its own width and
      // height spin boxes.
      QSpinBox* w = combo == c.resizeSizes ? c.resizeWidth
                    : combo == c.cropSizes ? c.cropW
                                           : c.canvasW;
      QSpinBox* h = combo == c.resizeSizes ? c.resizeHeight
                    : combo == c.cropSizes ? c.cropH
                                           : c.canvasH;
      w->setValue(s->width());
      h->setValue(s->height());
    }
  }
  // Showing the prompt again lets the same preset be chosen twice in a row, since activated fires
  // on each choice.
  combo->setCurrentIndex(0);
}

void TAdvancedOptionsWindow::RebuildTextPreview() {
  const TOptionsInfo values = ControlValues(live_);
  Image layer;
  // The text as typed, line by line: nothing is expanded or wrapped.
  const QStringList lines = c_->text->toPlainText().split(QLatin1Char('\n'));
  // If the layer cannot be built, the preview keeps its previous layer.
  if (!BuildTextPreviewLayer(lines, TextParamsFrom(values), layer)) return;
  c_->textPreview->setLayer(layer);
  PlaceTextPreview();
  // Opacity is set again here because a new layer comes from the controls, which may differ from
  // what the edit last sent.
  c_->textPreview->setOpacity(TextParamsFrom(values).opacity);
}

void TAdvancedOptionsWindow::PlaceTextPreview() {
  c_->textPreview->setPlacement(c_->textPosition->currentData().toInt(), c_->textX->value(),
                                c_->textY->value());
}

void TAdvancedOptionsWindow::RebuildWatermarkPreview() {
  const QString path = c_->imageFilename->text().trimmed();
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) return;  // the preview stays as it was
  const qint64 time = info.lastModified().toMSecsSinceEpoch();
  // The file is reread only when its path, size or modification time differs from the last read;
  // otherwise the cached image is reused. The initial size of -1 never matches a real file.
  if (path != watermarkPath_ || info.size() != watermarkSize_ || time != watermarkTime_) {
    Image read;
    // A file that fails to load leaves both the cache and the preview as they were.
    if (!LoadWatermark(NativePath(path), read)) return;
    watermark_ = std::move(read);
    watermarkPath_ = path;
    watermarkSize_ = info.size();
    watermarkTime_ = time;
  }
  const WatermarkParams params = WatermarkParamsFrom(ControlValues(live_));
  Image layer;
  if (!BuildWatermarkPreviewLayer(watermark_, params, layer)) return;
  c_->waterPreview->setLayer(layer);
  PlaceWatermarkPreview();
  c_->waterPreview->setOpacity(params.opacity);
}

void TAdvancedOptionsWindow::PlaceWatermarkPreview() {
  c_->waterPreview->setPlacement(c_->waterPosition->currentData().toInt(), c_->waterX->value(),
                                 c_->waterY->value());
}

void TAdvancedOptionsWindow::RedrawBorderPreview() {
  if (borderSample_.isEmpty()) return;
  // The sample is copied on each redraw, so border effects never build up on top of earlier ones.
  Image framed = borderSample_;
  ApplyBorderEffects(framed, BorderParamsFrom(ControlValues(live_)));
  c_->borderPreview->setImage(ToQImage(framed));
}

void TAdvancedOptionsWindow::ScheduleStampedText() {
  // Restarting a running timer pushes the request back; typing sends a single request 150 ms after
  // the last change.
  stampedTimer_.start();
}

void TAdvancedOptionsWindow::RequestStampedText() {
  // Nothing is requested while the dialog is hidden or the text page's group box is unchecked.
  if (!isVisible() || !c_->group[kTextPage]->isChecked()) return;
  const QString source = host_.selectedFilePath ? host_.selectedFilePath() : QString();
  // The file name is kept for ShowStampedText, which labels the answer with it.
  stampedFile_ = QFileInfo(source).fileName();
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    c_->stampedText->setFullText(
        QStringLiteral("Select a file in the Input List to see the text as it will be stamped."));
    c_->stampedText->setToolTip(QString());
    return;
  }
  const QString destination = host_.outputPathFor ? host_.outputPathFor(source) : QString();
  // An empty destination is passed on as it is when the host gives no output path.
  stamped_->request(source, destination, ControlValues(live_));
}

void TAdvancedOptionsWindow::ShowStampedText(const QString& text, bool ok) {
  if (!ok) {
    c_->stampedText->setFullText(QStringLiteral("%1 cannot be read.").arg(stampedFile_));
    c_->stampedText->setToolTip(QString());
    return;
  }
  const QStringList lines = SplitTextLines(text);
  c_->stampedText->setFullText(
      QStringLiteral("On %1: %2").arg(stampedFile_, lines.join(QStringLiteral("  \u21B5  "))));
  c_->stampedText->setToolTip(lines.join(QLatin1Char('\n')));
}

}  // namespace bv
