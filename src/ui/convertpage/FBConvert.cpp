/*
 * Builds the Batch Convert page from a source browser, the Input List panel and a settings panel,
 * and wires their signals to the page's handlers. Page controls move to and from the shared live
 * settings record through RestorePageSettings and CollectPageSettings; a run first collects them
 * into live_ and then builds its run config from it. The output format dialog, the advanced
 * options dialog and the full preview are made on first need and kept through QPointer members.
 * "Convert" passes through CheckConvertStart, which can rewrite the output folder text. On success
 * the Input List is marked busy while the modal progress dialog runs. The preview windows share
 * one PreviewMemory: the main window's if it has been handed one, else the page's own.
 */
#include "ui/convertpage/FBConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/SettingsStore.h"
#include "engine/OutputPaths.h"
#include "engine/RunChecks.h"
#include "inputlist/FileNames.h"
#include "inputlist/RenamePattern.h"
#include "options/Choices.h"
#include "ui/advanced/AdvancedOptionsWindow.h"
#include "ui/browser/SourceBrowser.h"
#include "ui/common/AppIdentity.h"
#include "ui/common/FolderCompletion.h"
#include "ui/common/Hints.h"
#include "ui/common/Icons.h"
#include "ui/common/InputListPanel.h"
#include "ui/common/InputTreeView.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PageFrame.h"
#include "ui/common/PreviewBox.h"
#include "ui/common/WindowServices.h"
#include "ui/convertpage/ConvertDialog.h"
#include "ui/formatdialog/IOParameter.h"
#include "ui/preview/FullPreview.h"

namespace bv {

namespace {

// The creation question for a missing output folder, as a Yes/No box.
class BoxFolderQuestion : public IFolderCreationQuestion {
 public:
  // parent_ is only used as the parent of the question box; the question object does not own it.
  explicit BoxFolderQuestion(QWidget* parent) : parent_(parent) {}
  bool ConfirmCreate(const QString& question) override {
    // Only an explicit Yes gives true, so any other result of the box leaves the folder uncreated.
    return MessageBoxes().Confirm(parent_, question, {BoxButton::Yes, BoxButton::No}) ==
           BoxButton::Yes;
  }

 private:
  QWidget* parent_;
};

// Each item stores its choice value as item data, but this page reads and restores these combos by
// index, so the order of the choices is what the settings record keeps.
QComboBox* ChoiceCombo(std::span<const Choice> choices, QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  for (const Choice& c : choices) combo->addItem(QString::fromUtf8(c.caption), c.value);
  return combo;
}

QCheckBox* Check(const QString& caption, bool checked, QWidget* parent, const char* name) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

// Buttons are made non-auto-default so that only bntStart_, set as default below, is tied to
// Enter.
QPushButton* Button(const QString& caption, QWidget* parent, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

// canonicalFilePath is empty for paths that do not exist, so a missing folder never matches
// anything. For existing folders, relative parts and links resolve first, so "/data/x/../out" and
// "/data/out" compare equal.
bool SameFolder(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

// live and program are held by reference and must outlive the page.
TFBConvert::TFBConvert(TResizerSettings& live, TProgramSettings& program, QWidget* parent)
    : QWidget(parent), live_(live), program_(program) {
  setObjectName(QStringLiteral("TFBConvert"));
  BuildControls();
}

TFBConvert::~TFBConvert() = default;

// browser_ and panel_ must exist before settingsPanel() runs as an argument below, because it
// builds the preview box on browser_ and panel_->tree().
void TFBConvert::BuildControls() {
  browser_ = new TSourceBrowser(this);
  browser_->setObjectName(QStringLiteral("SourceBrowser"));
  panel_ = new TInputListPanel(TInputListPanel::Page::Convert, this);
  panel_->setObjectName(QStringLiteral("InputList"));

  frame_ = new TPageFrame(this, browser_, panel_, settingsPanel());
  splitter_ = frame_->splitter();

  connect(panel_, &TInputListPanel::addRequested, this, &TFBConvert::BntAddClick);
  connect(panel_, &TInputListPanel::addAllRequested, this, &TFBConvert::BntAddAllClick);
  connect(panel_, &TInputListPanel::countRefreshed, this, &TFBConvert::OnCountRefreshed);
  // The chosen sort index goes straight into the program settings, not into the page record.
  connect(panel_, &TInputListPanel::sortApplied, this,
          [this](int index) { program_.SortNo = index; });
  connect(panel_, &TInputListPanel::nodeClicked, this, &TFBConvert::TreeViewClick);
  connect(panel_, &TInputListPanel::previewRequested, this, &TFBConvert::Preview1Click);
  connect(panel_, &TInputListPanel::nodeDoubleClicked, this, [this] {
    const TInputNode* n = panel_->tree()->SelectedNode();
    // A double click previews only when the list is not empty and the selected node is a file;
    // folders and empty selections do nothing.
    if (!panel_->list().empty() && n != nullptr && !n->data.isFolder) Preview1Click();
  });
  connect(browser_, &TSourceBrowser::listClicked, this, &TFBConvert::ShellListClick);
  connect(browser_, &TSourceBrowser::addToInputListRequested, this, &TFBConvert::BntAddClick);
  connect(browser_, &TSourceBrowser::acceptedExtensionsChanged, this,
          [this](const QStringList& extensions) {
            // Replaces the list's accepted extensions whenever the browser's change, so additions
            // use the same filter as the browser.
            panel_->list().acceptedExtensions.setEntries(extensions);
          });
  // The whole page is disabled while the browser reports itself busy.
  connect(browser_, &TSourceBrowser::busyChanged, this, [this](bool busy) { setEnabled(!busy); });
  browser_->setViewImageEnabled(true);
  connect(browser_, &TSourceBrowser::viewImageRequested, this,
          [this](const QString&, int index) { OpenViewImage(browser_, index); });
  // Runs after the settings panel exists, so OnCountRefreshed, if the refresh reports counts,
  // finds chkRename_ and the boxes it shows or hides already made.
  panel_->RefreshCount();
}

// Makes every settings control, lays them out in three columns (format, folder and naming;
// options; preview and actions), sets the tab order and connects the handlers. The returned frame
// is parented to the page.
QWidget* TFBConvert::settingsPanel() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("SettingsPanel"));

  outputFormat_ = ChoiceCombo(OutputFormatChoices(), panel, "OutputFormat");
  auto* formatLabel = new QLabel(QStringLiteral("Output &Format:"), panel);
  formatLabel->setBuddy(outputFormat_);
  // Opens the output format options for the format currently selected; see bsSkinButton3Click.
  bsSkinButton3_ = Button(QStringLiteral("Settings"), panel, "bsSkinButton3");

  outputFolder_ = new QLineEdit(panel);
  outputFolder_->setObjectName(QStringLiteral("OutputFolder"));
  outputFolder_->setClearButtonEnabled(true);
  InstallFolderCompletion(outputFolder_);
  auto* folderLabel = new QLabel(QStringLiteral("Output F&older:"), panel);
  folderLabel->setBuddy(outputFolder_);
  bntSelectFolder_ = Button(QStringLiteral("Select"), panel, "BntSelectFolder");
  SetHint(bntSelectFolder_, QStringLiteral("Select Output Folder"));
  bntOpen_ = Button(QStringLiteral("o"), panel, "BntOpen");
  SetHint(bntOpen_, QStringLiteral("Open Output Folder in File Manager"));
  bntOpen_->setAccessibleName(QStringLiteral("Open Output Folder in File Manager"));
  // Keeps the button about square: with a hint height of 26 the width becomes 30.
  bntOpen_->setFixedWidth(bntOpen_->sizeHint().height() + 4);

  chkFolderStructure_ = Check(QStringLiteral("Preserve folder structure of Input List"), true,
                              panel, "ChkFolderStructure");
  // Starts hidden; OnCountRefreshed shows it only while the Input List holds folders.
  chkFolderStructure_->hide();
  chkAdvancedOptions_ = Check(QStringLiteral("Use Advanced Options ( Resize ... )"), false, panel,
                              "ChkAdvancedOptions");
  bntAdvancedOptions_ = Button(QStringLiteral("Advanced Options"), panel, "BntAdvancedOptions");
  // Shown only while "Use Advanced Options" is checked; see ChkAdvancedOptionsClick and
  // RestorePageSettings.
  bntAdvancedOptions_->hide();

  chkRename_ = Check(QStringLiteral("&Rename"), true, panel, "ChkRename");
  nameEdit_ = new QComboBox(panel);
  nameEdit_->setObjectName(QStringLiteral("NameEdit"));
  nameEdit_->setEditable(true);
  // Typed patterns are not added to the list of presets.
  nameEdit_->setInsertPolicy(QComboBox::NoInsert);
  // No completion from the ready-made entries: typing "$P_###" must not become "$P_#####".
  nameEdit_->setCompleter(nullptr);
  nameEdit_->addItems(RenamePatternPresets());
  nameEdit_->setCurrentText(RenamePatternPresets().value(0));
  nameEdit_->setMinimumContentsLength(14);
  SetHint(nameEdit_, QStringLiteral("Pattern"));
  startFromNO_ = new QSpinBox(panel);
  startFromNO_->setObjectName(QStringLiteral("StartFromNO"));
  // The first sequential number can be 0 to 100000 and starts at 1; it is passed to the run config
  // at start.
  startFromNO_->setRange(0, 100000);
  startFromNO_->setValue(1);
  SetHint(startFromNO_, QStringLiteral("Sequential number starts from"));
  bntRename_ = Button(QStringLiteral("?"), panel, "BntRename");
  bntRename_->setAccessibleName(QStringLiteral("Rename pattern help"));
  bntRename_->setFixedWidth(bntRename_->sizeHint().height() + 4);
  caseList_ = ChoiceCombo(ConvertExtCaseChoices(), panel, "CaseList");
  caseLabel_ = new QLabel(QStringLiteral("Ext Case:"), panel);
  caseLabel_->setBuddy(caseList_);

  continueSN_ = Check(QStringLiteral("Continuous sequential numbering across folders"), false,
                      panel, "ContinueSN");
  // Starts hidden; OnCountRefreshed shows it only with renaming on and folders in the list.
  continueSN_->hide();
  chkKeepDataTime_ =
      Check(QStringLiteral("Keep original date / time attributes"), true, panel, "ChkKeepDataTime");
  // Despite its name this is a check box for asking before overwrite.
  bntAsk_ = Check(QStringLiteral("Ask before overwrite"), true, panel, "BntAsk");

  bntStart_ = Button(QStringLiteral("&Convert"), panel, "BntStart");
  bntStart_->setDefault(true);
  bntClose_ = Button(QStringLiteral("Close"), panel, "BntClose");

  // The preview box: two views (Input List, source browser) on white, and three labels.
  preview_ = new TPreviewBox(browser_, panel_->tree(), panel);
  chkPreview_ = Check(QStringLiteral("Preview"), true, panel, "ChkPreview");
  bntPreview_ = new QToolButton(panel);
  bntPreview_->setObjectName(QStringLiteral("BntPreview"));
  bntPreview_->setIcon(BundledIcon(QStringLiteral("preview")));
  bntPreview_->setAccessibleName(QStringLiteral("Conversion Preview"));
  SetHint(bntPreview_, QStringLiteral("Conversion Preview"));

  // Left: format, folder and naming.
  auto* form = new QGridLayout;
  // Column 0 holds labels, columns 1 to 3 the fields, columns 4 and 5 the buttons. Column 1
  // stretches, and the stretch on row 4 pushes the rows to the top.
  form->setHorizontalSpacing(6);
  form->addWidget(formatLabel, 0, 0);
  form->addWidget(outputFormat_, 0, 1, 1, 3);
  form->addWidget(bsSkinButton3_, 0, 4, 1, 2);
  form->addWidget(folderLabel, 1, 0);
  form->addWidget(outputFolder_, 1, 1, 1, 3);
  form->addWidget(bntSelectFolder_, 1, 4);
  form->addWidget(bntOpen_, 1, 5);
  form->addWidget(chkRename_, 2, 0);
  form->addWidget(nameEdit_, 2, 1);
  form->addWidget(startFromNO_, 2, 2);
  form->addWidget(bntRename_, 2, 3);
  auto* caseRow = new QHBoxLayout;
  caseRow->addWidget(caseLabel_);
  caseRow->addWidget(caseList_);
  caseRow->addStretch();
  // The extension case row spans the name, start number and help columns under the pattern.
  form->addLayout(caseRow, 3, 1, 1, 3);
  form->setColumnStretch(1, 1);
  form->setRowStretch(4, 1);

  // Middle: the options; the date and overwrite boxes close up under a hidden "Continuous".
  auto* options = new QVBoxLayout;
  options->setSpacing(4);
  options->addWidget(chkFolderStructure_);
  auto* advancedRow = new QHBoxLayout;
  advancedRow->addWidget(chkAdvancedOptions_);
  advancedRow->addWidget(bntAdvancedOptions_);
  advancedRow->addStretch();
  options->addLayout(advancedRow);
  options->addWidget(continueSN_);
  options->addWidget(chkKeepDataTime_);
  options->addWidget(bntAsk_);
  options->addStretch();

  // Right: the preview, then "Convert" and "Close".
  auto* previewRow = new QHBoxLayout;
  previewRow->addWidget(chkPreview_);
  previewRow->addStretch();
  previewRow->addWidget(bntPreview_);
  auto* preview = new QVBoxLayout;
  preview->setSpacing(2);
  preview->addWidget(preview_, 0, Qt::AlignHCenter);
  preview->addLayout(previewRow);
  preview->addStretch();
  auto* actions = new QHBoxLayout;
  actions->addWidget(bntStart_);
  actions->addWidget(bntClose_);
  preview->addLayout(actions);

  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 6, 0, 0);
  // The form and options columns share extra width 3:2, while the preview column keeps its own
  // width.
  row->addLayout(form, 3);
  row->addSpacing(12);
  row->addLayout(options, 2);
  row->addSpacing(12);
  row->addLayout(preview, 0);

  // Tab order as the page lists its controls.
  QWidget* order[] = {outputFormat_,
                      outputFolder_,
                      bsSkinButton3_,
                      bntSelectFolder_,
                      chkFolderStructure_,
                      chkAdvancedOptions_,
                      bntAdvancedOptions_,
                      chkRename_,
                      nameEdit_,
                      startFromNO_,
                      bntRename_,
                      caseList_,
                      chkKeepDataTime_,
                      bntAsk_,
                      bntStart_,
                      bntClose_,
                      chkPreview_,
                      continueSN_,
                      bntOpen_,
                      bntPreview_};
  // Chains each control to the next: order[0] to order[1], order[1] to order[2], and so on. The
  // last entries follow the visible ones, so continueSN_, bntOpen_ and bntPreview_ come after
  // Preview.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(bsSkinButton3_, &QPushButton::clicked, this, &TFBConvert::bsSkinButton3Click);
  connect(bntSelectFolder_, &QPushButton::clicked, this, &TFBConvert::BntSelectFolderClick);
  connect(bntOpen_, &QPushButton::clicked, this, &TFBConvert::BntOpenClick);
  connect(chkAdvancedOptions_, &QCheckBox::clicked, this, &TFBConvert::ChkAdvancedOptionsClick);
  connect(bntAdvancedOptions_, &QPushButton::clicked, this, &TFBConvert::BntAdvancedOptionsClick);
  connect(chkRename_, &QCheckBox::clicked, this, &TFBConvert::ChkRenameClick);
  connect(nameEdit_, &QComboBox::currentTextChanged, this, &TFBConvert::NameEditChange);
  connect(bntRename_, &QPushButton::clicked, this, &TFBConvert::BntRenameClick);
  // Unlike the other boxes, which are gathered only by CollectPageSettings, this one writes into
  // live_ at once.
  connect(continueSN_, &QCheckBox::clicked, this, [this](bool on) { live_.ContinueSN = on; });
  connect(bntStart_, &QPushButton::clicked, this, &TFBConvert::BntStartClick);
  // Closes the top-level window the page sits in, not just the page.
  connect(bntClose_, &QPushButton::clicked, this, [this] { window()->close(); });
  connect(chkPreview_, &QCheckBox::clicked, this, &TFBConvert::ChkPreviewClick);
  connect(bntPreview_, &QToolButton::clicked, this, &TFBConvert::Preview1Click);
  return panel;
}

void TFBConvert::RestorePageSettings(const TResizerSettings& s) {
  // An index outside the combo's range leaves the current selection, so a stored format of 99
  // keeps what is shown.
  if (s.OutputFormat >= 0 && s.OutputFormat < outputFormat_->count())
    outputFormat_->setCurrentIndex(s.OutputFormat);
  if (!s.OutputFolder.isEmpty() && QFileInfo(s.OutputFolder).isDir())
    outputFolder_->setText(s.OutputFolder);
  chkFolderStructure_->setChecked(s.UsefolderStructure);
  chkAdvancedOptions_->setChecked(s.UseAdvancedOptions);
  chkRename_->setChecked(s.UseRename);
  // On the editable combo this sets the edit text and emits currentTextChanged, which runs
  // NameEditChange.
  nameEdit_->setCurrentText(s.RenameFormatString);
  if (s.CaseNo >= 0 && s.CaseNo < caseList_->count()) caseList_->setCurrentIndex(s.CaseNo);
  bntAsk_->setChecked(s.AskBeforeOverwrite);
  chkKeepDataTime_->setChecked(s.KeepOriginalDate);
  chkPreview_->setChecked(s.MainPreviewEnabled);
  // setChecked does not emit clicked, so the click handlers have not run; the dependent visibility
  // is set here by hand instead.
  bntAdvancedOptions_->setVisible(chkAdvancedOptions_->isChecked());
  // Updates the visibility of the rename controls and the start number, and refreshes the count so
  // the folder boxes follow.
  ChkRenameClick();
  preview_->SetLabelsVisible(chkPreview_->isChecked());
}

// Writes only the fields the controls show. MainPreviewEnabled and ContinueSN are written by their
// own handlers when clicked.
void TFBConvert::CollectPageSettings(TResizerSettings& s) const {
  s.OutputFormat = outputFormat_->currentIndex();
  s.OutputFolder = StoredOutputFolder(outputFolder_->text());
  s.UsefolderStructure = chkFolderStructure_->isChecked();
  s.UseAdvancedOptions = chkAdvancedOptions_->isChecked();
  // The advanced page number is read only once the dialog exists; until then the record keeps its
  // stored value.
  if (advanced_ != nullptr) s.AdvancedPageNo = advanced_->AdvancedPageNo();
  s.UseRename = chkRename_->isChecked();
  s.RenameFormatString = nameEdit_->currentText();
  s.CaseNo = caseList_->currentIndex();
  s.AskBeforeOverwrite = bntAsk_->isChecked();
  s.KeepOriginalDate = chkKeepDataTime_->isChecked();
}

// Heights are settled once, on the first show, when the frame has real geometry; later shows are
// skipped by laidOut_.
void TFBConvert::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (laidOut_) return;
  laidOut_ = true;
  frame_->SettleHeights();
}

std::array<QString, 3> TFBConvert::fileInfoTexts() const {
  return preview_->fileInfoTexts();
}

void TFBConvert::bsSkinButton3Click() {
  // Made once and parented to the window, so it edits live_.IOPara in place. The QPointer turns
  // null if the window deletes it, and the next click makes a new one.
  if (ioParameter_ == nullptr) ioParameter_ = new TIOParameter(live_.IOPara, window());
  ioParameter_->ShowForFormat(outputFormat_->currentIndex());
}

void TFBConvert::BntSelectFolderClick() {
  const QString typed = outputFolder_->text().trimmed();
  QFileDialog dialog(window(), QStringLiteral("Select a folder"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Select the output folder:"));
  // The dialog starts in the typed folder only when that folder exists.
  if (!typed.isEmpty() && QFileInfo(typed).isDir()) dialog.setDirectory(typed);
  // Cancelling, or accepting with nothing selected, leaves the folder text unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  outputFolder_->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void TFBConvert::BntOpenClick() {
  const QString folder = outputFolder_->text().trimmed();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    // The absolute path lets a relative folder text open correctly as a file URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
    return;
  }
  MessageBoxes().Information(window(), QStringLiteral("Output Folder is empty or invalid."));
  outputFolder_->setFocus();
}

void TFBConvert::ChkAdvancedOptionsClick() {
  bntAdvancedOptions_->setVisible(chkAdvancedOptions_->isChecked());
  // Checking the box also makes the dialog without showing it, so later CollectPageSettings calls
  // can read its page number.
  if (chkAdvancedOptions_->isChecked()) advancedOptions();
}

void TFBConvert::BntAdvancedOptionsClick() {
  advancedOptions()->exec();
}

TAdvancedOptionsWindow* TFBConvert::advancedOptions() {
  // Made once per page; the host callbacks read the page's state each time they are called, not
  // when the dialog was made.
  if (advanced_ != nullptr) return advanced_;
  // The dialog edits live_.AdvancedOptions in place.
  advanced_ = new TAdvancedOptionsWindow(live_.AdvancedOptions, window());
  advanced_->SetAdvancedPageNo(live_.AdvancedPageNo);
  advanced_->SetProgramFolder(QCoreApplication::applicationDirPath());
  AdvancedOptionsHost host;
  host.inputListHasFiles = [this] { return panel_->list().fileCount() > 0; };
  host.selectedNodeIndex = [this] { return SelectedNodeIndex(); };
  host.nodeCount = [this] {
    int count = 0;
    // Counts every node, folders included, unlike fileCount.
    panel_->list().ForEachNode([&](const TInputNode*) { ++count; });
    return count;
  };
  host.selectedFilePath = [this] { return SelectedNodePath(); };
  host.outputPathFor = [this](const QString& source) {
    // The name the file gets without a rename pattern, in the output folder as typed.
    const QString folder = OutputFolderWithSeparator(outputFolder_->text().trimmed());
    // The output folder text, followed by the source's name without extension and the extension
    // for the current output format.
    return folder + NameWithoutExtension(source) + OutputExtension(outputFormat_->currentIndex());
  };
  host.openConversionPreview = [this](int start) { OpenConversionPreview(start); };
  host.openAdjustmentsPreview = [this](const AdjustmentValues& values) {
    // Made once, parented to the advanced options dialog, and it works on the page's Input List.
    if (fullPreview_ == nullptr) fullPreview_ = new TFullPreview(panel_->list(), advanced_);
    return fullPreview_->Execute(values);
  };
  advanced_->SetHost(std::move(host));
  return advanced_;
}

// Walks the nodes in list order and returns the position of the selected one. With nodes A, B, C
// and C selected, the result is 2. With nothing selected, or a selection that is not found, the
// result stays 0.
int TFBConvert::SelectedNodeIndex() const {
  const TInputNode* selected = panel_->tree()->SelectedNode();
  int count = 0, at = 0;
  panel_->list().ForEachNode([&](const TInputNode* n) {
    if (n == selected) at = count;
    ++count;
  });
  return at;
}

void TFBConvert::OpenConversionPreview(int nodeIndex) {
  int count = 0;
  panel_->list().ForEachNode([&](const TInputNode*) { ++count; });
  // With no nodes there is nothing to preview, and the clamp below would get an empty range.
  if (count == 0) return;
  // The output format dialog exists whenever a conversion is made, as in a run.
  if (ioParameter_ == nullptr) ioParameter_ = new TIOParameter(live_.IOPara, window());
  // The preview converts with the page as it stands now, not as it was last stored.
  TResizerSettings current = live_;
  // Collects into a copy, so opening a preview leaves live_ as it was.
  CollectPageSettings(current);
  // The position is stored one below the clamped index. With 5 nodes, nodeIndex 7 becomes 4 and is
  // stored as 3; nodeIndex 0 is stored as -1.
  Memory().position = std::clamp(nodeIndex, 0, count - 1) - 1;
  TAOPreview preview(panel_->list(), current, Memory(), window());
  // Keeps the tree's selection on the node the preview shows.
  connect(&preview, &TAOPreview::nodeShown, this,
          [this](const TInputNode* node) { panel_->tree()->SelectOnly(node); });
  // Modal; the preview and its connections end when exec returns.
  preview.exec();
}

void TFBConvert::OpenViewImage(TSourceBrowser* browser, int index) {
  // Views the browser's listed paths, starting at index. Each item shown is selected in that
  // browser, and add requests go to BntAddClick.
  TAOPreview preview(browser->listedPaths(), index, Memory(), window());
  connect(&preview, &TAOPreview::itemShown, browser, &TSourceBrowser::selectItem);
  connect(&preview, &TAOPreview::addToInputListRequested, this, &TFBConvert::BntAddClick);
  preview.exec();
}

// Shows or hides the pattern, help and extension case controls together, then updates the start
// number. The count refresh updates continueSN_, which also depends on renaming.
void TFBConvert::ChkRenameClick() {
  const bool on = chkRename_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(nameEdit_), static_cast<QWidget*>(bntRename_),
                     static_cast<QWidget*>(caseLabel_), static_cast<QWidget*>(caseList_)})
    w->setVisible(on);
  NameEditChange();
  panel_->RefreshCount();
}

void TFBConvert::NameEditChange() {
  // The start number shows only with renaming on and a pattern that PatternUsesNumber accepts.
  startFromNO_->setVisible(chkRename_->isChecked() && PatternUsesNumber(nameEdit_->currentText()));
}

void TFBConvert::BntRenameClick() {
  MessageBoxes().Information(window(), RenameHelpText());
}

// The file count is unused; only folders decide these boxes.
void TFBConvert::OnCountRefreshed(int, int folderCount) {
  chkFolderStructure_->setVisible(folderCount > 0);
  continueSN_->setVisible(chkRename_->isChecked() && folderCount > 0);
}

void TFBConvert::BntAddClick() {
  panel_->AddFromSource(browser_->selectedPaths());
}

void TFBConvert::BntAddAllClick() {
  panel_->AddFromSource(browser_->listedPaths());
}

// Ignored while the list is busy, which includes the time a run's dialog is open.
void TFBConvert::BntStartClick() {
  if (panel_->busy()) return;
  ConvertCheckInput in;
  in.fileCount = panel_->list().fileCount();
  in.outputFolderText = outputFolder_->text();
  in.baseFolder = browser_->currentFolder();
  in.useRename = chkRename_->isChecked();
  in.pattern = nameEdit_->currentText();
  BoxFolderQuestion question(window());
  // Checks the file count, the output folder and the pattern. It may ask, through the box, to
  // create a missing folder.
  const ConvertCheckResult checked = CheckConvertStart(in, question);
  // The checked folder text is written back even when the check fails, so a corrected path stays
  // in the field.
  if (!checked.outputFolder.isEmpty()) outputFolder_->setText(checked.outputFolder);
  if (!checked.ok) {
    if (!checked.message.isEmpty()) {
      if (checked.kind == CheckMessageKind::Error)
        MessageBoxes().Error(window(), checked.message);
      else
        MessageBoxes().Information(window(), checked.message);
    }
    if (checked.focus == CheckFocus::OutputFolder) outputFolder_->setFocus();
    // The pattern gets focus only while renaming shows it; a hidden widget would not take focus.
    if (checked.focus == CheckFocus::Pattern && nameEdit_->isVisible()) nameEdit_->setFocus();
    return;
  }

  // live_ is brought up to date before the run config is built from it, and it keeps these values
  // afterwards.
  CollectPageSettings(live_);
  RunConfig config = RunConfigFromSettings(live_, startFromNO_->value(), continueSN_->isChecked());
  // The run uses the folder the check returned, with forward slashes, not the raw field text.
  config.page.OutputFolder = QDir::fromNativeSeparators(checked.outputFolder);
  panel_->setBusy(true);  // the list must not change under the run
  {
    TConvertDialog dialog(panel_->list(), config, window(), converter_);
    dialog.exec();
  }
  panel_->setBusy(false);
  if (QWidget* main = MainWindowWidget()) main->setWindowTitle(kAppCaption);
  update();
  // The browser is reloaded only when it shows the output folder, so new files appear there.
  if (SameFolder(browser_->currentFolder(), checked.outputFolder)) browser_->refresh();
  // Emitted only after a run; failed checks return before this point.
  emit runFinished();
}

void TFBConvert::Preview1Click() {
  // With an empty list this is "Convert", which says so.
  if (panel_->list().fileCount() == 0) {
    BntStartClick();
    return;
  }
  // Opens the preview at the selected node, or at the first node when nothing is selected.
  OpenConversionPreview(SelectedNodeIndex());
}

void TFBConvert::ChkPreviewClick() {
  const bool on = chkPreview_->isChecked();
  live_.MainPreviewEnabled = on;
  // Tells the other page, which follows through setPreviewChecked without emitting back, so the
  // two never loop.
  emit previewEnabledChanged(on);
  preview_->ChkPreviewClick(on);
}

void TFBConvert::setPreviewChecked(bool on) {
  // setChecked does not emit clicked, so ChkPreviewClick and the signal are not triggered again
  // from here.
  chkPreview_->setChecked(on);
  live_.MainPreviewEnabled = on;
  preview_->ChkPreviewClick(on);
}

void TFBConvert::TreeViewClick() {
  // The preview box updates only as far as the Preview box allows.
  preview_->TreeViewClick(chkPreview_->isChecked());
}

void TFBConvert::ShellListClick() {
  preview_->ShellListClick(chkPreview_->isChecked());
}

void TFBConvert::LoadPreviewThumbnail(const QString& path, int slot) {
  preview_->LoadPreviewThumbnail(path, slot);
}

QString TFBConvert::SelectedNodePath() const {
  const TInputNode* n = panel_->tree()->SelectedNode();
  // Empty when nothing is selected.
  return n != nullptr ? n->data.fullPath : QString();
}

}  // namespace bv
