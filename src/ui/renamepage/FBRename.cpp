/*
 * Builds the Batch Rename page and drives its rename and undo runs. BuildControls and
 * settingsPanel create the source browser, Input List panel, settings controls and preview box,
 * and connect their signals to the page's slots. BntStartClick checks the input, confirms, and
 * runs RenameRun inside a modal TRenameDialog. During the run, running_ and the panel's busy flag
 * block a second run or an undo. UndoLastRename reads the undo log that the run wrote, replays it
 * through RenameUndo, and writes back the entries it reports as remaining. Both paths end in
 * AfterRun, which clears the preview, refreshes the browser and emits runFinished.
 */
#include "ui/renamepage/FBRename.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "engine/RunChecks.h"
#include "inputlist/FileNames.h"
#include "inputlist/RenamePattern.h"
#include "inputlist/RenameRun.h"
#include "options/Choices.h"
#include "ui/browser/SourceBrowser.h"
#include "ui/common/AppIdentity.h"
#include "ui/common/Hints.h"
#include "ui/common/InputListPanel.h"
#include "ui/common/InputTreeView.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/PageFrame.h"
#include "ui/common/PreviewBox.h"
#include "ui/common/WindowServices.h"
#include "ui/renamepage/RenameDialog.h"

namespace bv {

namespace {

QPushButton* Button(const QString& caption, QWidget* parent, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // With autoDefault off, a focused button does not take Enter away from "Rename", the page's
  // default button.
  b->setAutoDefault(false);
  return b;
}

ExtCase ExtCaseAt(int index) {
  // Depends on the order of RenameExtCaseChoices: index 1 is lower, 2 is upper, and anything else,
  // including -1 for an empty box, changes nothing.
  return index == 1 ? ExtCase::Lower : index == 2 ? ExtCase::Upper : ExtCase::NoChange;
}

// The message after an undo that left files alone: each with its reason, the first few named.
QString LeftAloneText(const std::vector<RenameRow>& rows) {
  // With 13 rows, the message is the heading "13 files kept their new names:", ten named lines,
  // then "and 3 more.".
  constexpr int kNamed = 10;
  QStringList lines;
  lines << (rows.size() == 1 ? QStringLiteral("One file kept its new name:")
                             : QStringLiteral("%1 files kept their new names:").arg(rows.size()));
  for (std::size_t i = 0; i < rows.size() && i < std::size_t(kNamed); ++i)
    lines << QDir::toNativeSeparators(rows[i].source) + QStringLiteral(": ") + rows[i].reason;
  if (rows.size() > std::size_t(kNamed))
    lines << QStringLiteral("and %1 more.").arg(rows.size() - std::size_t(kNamed));
  return lines.join(QLatin1Char('\n'));
}

// Keeps the rows that did not end "OK" while passing every row on to the window.
class LeftAlone : public IRenameObserver {
 public:
  explicit LeftAlone(IRenameObserver& next) : next_(next) {}
  void RowFinished(const RenameRow& row) override {
    // Each row that is left alone is copied before it is forwarded, in the order the run reports
    // rows.
    if (row.outcome != RenameOutcome::OK) rows.push_back(row);
    next_.RowFinished(row);
  }
  std::vector<RenameRow> rows;

 private:
  IRenameObserver& next_;
};

}  // namespace

TFBRename::TFBRename(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TFBRename"));
  BuildControls();
}

TFBRename::~TFBRename() = default;

void TFBRename::BuildControls() {
  browser_ = new TSourceBrowser(this);
  browser_->setObjectName(QStringLiteral("SourceBrowser"));
  panel_ = new TInputListPanel(TInputListPanel::Page::Rename, this);
  panel_->setObjectName(QStringLiteral("InputList"));

  undoAction_ = new QAction(QStringLiteral("Undo Last Rename"), this);
  undoAction_->setObjectName(QStringLiteral("UndoLastRename"));
  // The undo action is also offered from the panel's context menu.
  connect(undoAction_, &QAction::triggered, this, &TFBRename::UndoLastRename);
  panel_->AddMenuAction(undoAction_);
  connect(panel_, &TInputListPanel::menuOpening, this,
          [this] { undoAction_->setEnabled(CanUndo()); });

  // settingsPanel must run after browser_ and panel_ exist, because the TPreviewBox it creates
  // uses both.
  frame_ = new TPageFrame(this, browser_, panel_, settingsPanel());
  splitter_ = frame_->splitter();

  connect(panel_, &TInputListPanel::addRequested, this, &TFBRename::BntAddClick);
  connect(panel_, &TInputListPanel::addAllRequested, this, &TFBRename::BntAddAllClick);
  connect(panel_, &TInputListPanel::countRefreshed, this, &TFBRename::OnCountRefreshed);
  connect(panel_, &TInputListPanel::nodeClicked, this, &TFBRename::TreeViewClick);
  connect(panel_, &TInputListPanel::sortApplied, this, &TFBRename::sortApplied);
  connect(browser_, &TSourceBrowser::listClicked, this, &TFBRename::ShellListClick);
  connect(browser_, &TSourceBrowser::addToInputListRequested, this, &TFBRename::BntAddClick);
  // Keeps the list's accepted extensions the same as the browser's current ones.
  connect(browser_, &TSourceBrowser::acceptedExtensionsChanged, this,
          [this](const QStringList& extensions) {
            panel_->list().acceptedExtensions.setEntries(extensions);
          });
  // The whole page is disabled while the browser reports that it is busy.
  connect(browser_, &TSourceBrowser::busyChanged, this, [this](bool busy) { setEnabled(!busy); });
  browser_->setViewImageEnabled(true);
  connect(browser_, &TSourceBrowser::viewImageRequested, this,
          [this](const QString&, int index) { OpenViewImage(index); });
  // The initial count reaches OnCountRefreshed, which sets whether the continuous-numbering box is
  // visible.
  panel_->RefreshCount();
}

QWidget* TFBRename::settingsPanel() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("SettingsPanel"));

  nameEdit_ = new QComboBox(panel);
  nameEdit_->setObjectName(QStringLiteral("NameEdit"));
  nameEdit_->setEditable(true);
  nameEdit_->setInsertPolicy(QComboBox::NoInsert);
  // No completion from the ready-made entries: typing "$P_###" must not become "$P_#####".
  nameEdit_->setCompleter(nullptr);
  nameEdit_->addItems(RenamePatternPresets());
  // The first preset is the starting text; value(0) gives an empty string if there are no presets.
  nameEdit_->setCurrentText(RenamePatternPresets().value(0));
  nameEdit_->setMinimumContentsLength(16);
  SetHint(nameEdit_, QStringLiteral("Pattern"));
  auto* nameLabel = new QLabel(QStringLiteral("Rename &As:"), panel);
  nameLabel->setBuddy(nameEdit_);
  startFromNO_ = new QSpinBox(panel);
  startFromNO_->setObjectName(QStringLiteral("StartFromNO"));
  startFromNO_->setRange(0, 100000);
  startFromNO_->setValue(1);
  SetHint(startFromNO_, QStringLiteral("Sequential number starts from"));
  bntRename_ = Button(QStringLiteral("?"), panel, "BntRename");
  bntRename_->setAccessibleName(QStringLiteral("Rename pattern help"));
  // Width is the button's height plus 4, making the "?" button roughly square.
  bntRename_->setFixedWidth(bntRename_->sizeHint().height() + 4);

  caseList_ = new QComboBox(panel);
  caseList_->setObjectName(QStringLiteral("CaseList"));
  for (const Choice& c : RenameExtCaseChoices())
    caseList_->addItem(QString::fromUtf8(c.caption), c.value);
  auto* caseLabel = new QLabel(QStringLiteral("Ext &Case:"), panel);
  caseLabel->setBuddy(caseList_);

  continueSN_ =
      new QCheckBox(QStringLiteral("Continuous sequential numbering across folders"), panel);
  continueSN_->setObjectName(QStringLiteral("ContinueSN"));
  // Hidden until the list holds folders; OnCountRefreshed shows it.
  continueSN_->hide();

  auto* tipsTitle = new QLabel(QStringLiteral("Tips:"), panel);
  // Line breaks in the tips text are normalised from CRLF to LF.
  tips_ = new QLabel(RenameTipsText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), panel);
  tips_->setObjectName(QStringLiteral("LabelTips"));
  tips_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  chkPreview_ = new QCheckBox(QStringLiteral("Preview"), panel);
  chkPreview_->setObjectName(QStringLiteral("ChkPreview"));
  chkPreview_->setChecked(true);
  preview_ = new TPreviewBox(browser_, panel_->tree(), panel);

  bntStart_ = Button(QStringLiteral("&Rename"), panel, "BntStart");
  bntStart_->setDefault(true);
  bntClose_ = Button(QStringLiteral("Close"), panel, "BntClose");

  // Left: the pattern, its number and help, the extension's case, the numbering and the tips.
  auto* form = new QGridLayout;
  form->setHorizontalSpacing(6);
  form->addWidget(nameLabel, 0, 0);
  form->addWidget(nameEdit_, 0, 1);
  form->addWidget(startFromNO_, 0, 2);
  form->addWidget(bntRename_, 0, 3);
  form->addWidget(caseLabel, 1, 0);
  auto* caseRow = new QHBoxLayout;
  caseRow->addWidget(caseList_);
  caseRow->addStretch();
  form->addLayout(caseRow, 1, 1, 1, 3);
  form->addWidget(continueSN_, 2, 0, 1, 4);
  form->addWidget(tipsTitle, 3, 0, Qt::AlignTop);
  form->addWidget(tips_, 3, 1, 1, 3);
  form->setColumnStretch(1, 1);
  form->setRowStretch(4, 1);

  // Right: the preview, then "Rename" and "Close".
  auto* preview = new QVBoxLayout;
  preview->setSpacing(2);
  preview->addWidget(preview_, 0, Qt::AlignHCenter);
  preview->addWidget(chkPreview_);
  preview->addStretch();
  auto* actions = new QHBoxLayout;
  actions->addWidget(bntStart_);
  actions->addWidget(bntClose_);
  preview->addLayout(actions);

  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 6, 0, 0);
  row->addLayout(form, 1);
  row->addSpacing(12);
  row->addLayout(preview, 0);

  QWidget* order[] = {nameEdit_,   startFromNO_, bntRename_, caseList_,
                      continueSN_, chkPreview_,  bntStart_,  bntClose_};
  // Chains the tab order pair by pair: name, number, help, case, numbering, preview, Rename,
  // Close.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(nameEdit_, &QComboBox::currentTextChanged, this, &TFBRename::NameEditChange);
  connect(bntRename_, &QPushButton::clicked, this, &TFBRename::BntRenameClick);
  connect(bntStart_, &QPushButton::clicked, this, &TFBRename::BntStartClick);
  connect(bntClose_, &QPushButton::clicked, this, [this] { window()->close(); });
  connect(chkPreview_, &QCheckBox::clicked, this, &TFBRename::ChkPreviewClick);
  // Sets the number box's visibility to match the initial pattern.
  NameEditChange();
  return panel;
}

void TFBRename::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The heights are settled only on the first show; laidOut_ keeps later shows from redoing it.
  if (laidOut_) return;
  laidOut_ = true;
  frame_->SettleHeights();
}

void TFBRename::RestorePageSettings(const TResizerSettings& s) {
  nameEdit_->setCurrentText(s.RenameFormatString2);
  continueSN_->setChecked(s.ContinueSN);
  // An out-of-range CaseNo2 is ignored and the current choice is kept.
  if (s.CaseNo2 >= 0 && s.CaseNo2 < caseList_->count()) caseList_->setCurrentIndex(s.CaseNo2);
  chkPreview_->setChecked(s.MainPreviewEnabled);
  preview_->SetLabelsVisible(s.MainPreviewEnabled);
  // Called directly, because setCurrentText emits no change when the stored text equals the
  // current one.
  NameEditChange();
}

void TFBRename::CollectPageSettings(TResizerSettings& s) const {
  s.RenameFormatString2 = nameEdit_->currentText();
  s.ContinueSN = continueSN_->isChecked();
  s.CaseNo2 = caseList_->currentIndex();
}

std::array<QString, 3> TFBRename::fileInfoTexts() const {
  return preview_->fileInfoTexts();
}

void TFBRename::setUndoLogPath(const QString& path) {
  undoLogPath_ = path;
}

bool TFBRename::CanUndo() const {
  // Reads and parses the whole log on each call. Undo is allowed only when no run is active and
  // the log holds at least one entry.
  if (running_ || undoLogPath_.isEmpty() || !QFileInfo(undoLogPath_).isFile()) return false;
  std::vector<RenamedFile> entries;
  return ReadUndoLog(undoLogPath_, entries) && !entries.empty();
}

void TFBRename::NameEditChange() {
  // The start number matters only when the pattern uses a number, so otherwise the box is hidden.
  startFromNO_->setVisible(PatternUsesNumber(nameEdit_->currentText()));
}

void TFBRename::OnCountRefreshed(int, int folderCount) {
  continueSN_->setVisible(folderCount > 0);
}

void TFBRename::BntRenameClick() {
  MessageBoxes().Information(window(), RenameHelpText());
}

void TFBRename::BntAddClick() {
  panel_->AddFromSource(browser_->selectedPaths());
}

void TFBRename::BntAddAllClick() {
  panel_->AddFromSource(browser_->listedPaths());
}

void TFBRename::BntStartClick() {
  // A busy list or a run in progress makes the click do nothing, with no message.
  if (panel_->busy() || running_) return;
  const int files = panel_->list().fileCount();
  const RenameCheckResult checked = CheckRenameStart(files, nameEdit_->currentText());
  if (!checked.ok) {
    MessageBoxes().Information(window(), checked.message);
    // Focus moves to the pattern only if the check points there and the box is showing.
    if (checked.focus == CheckFocus::Pattern && nameEdit_->isVisible()) nameEdit_->setFocus();
    return;
  }
  const BoxButton answer = MessageBoxes().Confirm(window(), QString::fromUtf8(kRenameConfirmation),
                                                  {BoxButton::Yes, BoxButton::No});
  // Repaints the page after the message box has closed.
  update();
  if (answer != BoxButton::Yes) return;

  RenameConfig config;
  config.pattern = nameEdit_->currentText();
  config.startNumber = startFromNO_->value();
  config.continuousNumbering = continueSN_->isChecked();
  config.extCase = ExtCaseAt(caseList_->currentIndex());
  config.undoLogPath = undoLogPath_;

  // Both flags are set before the dialog opens, so neither a second Rename nor an undo can start
  // while it is modal.
  running_ = true;
  panel_->setBusy(true);  // the list must not change under the run
  QString logError;
  bool renamedAny = false;
  {
    TRenameDialog dialog(files, window());
    RenameRun run(config, &dialog);
    // The job captures run by reference; this is valid because exec blocks until the job ends.
    dialog.SetJob([&run, this] { run.RenameInputList(panel_->list().topLevel()); },
                  [&run] { run.Cancel(); });
    dialog.exec();
    // Read while run still exists, before the scope closes.
    logError = run.undoLogError();
    renamedAny = !run.renamed().empty();
  }
  panel_->setBusy(false);
  running_ = false;
  // A run that renamed nothing leaves nothing to undo.
  if (!renamedAny && !undoLogPath_.isEmpty()) UpdateUndoLog(undoLogPath_, {});
  // The list is cleared after every run, including a cancelled or failed one.
  panel_->Clear();
  AfterRun();
  if (!logError.isEmpty()) {
    MessageBoxes().Error(window(),
                         QStringLiteral("The names before the rename could not be kept for "
                                        "\"Undo Last Rename\":\n") +
                             logError);
  }
}

void TFBRename::UndoLastRename() {
  if (panel_->busy() || running_) return;
  std::vector<RenamedFile> entries;
  QString error;
  // A missing log and an empty log give the same "nothing to undo" message; only a log that cannot
  // be read is reported as an error.
  if (undoLogPath_.isEmpty() || !QFileInfo(undoLogPath_).isFile()) {
    MessageBoxes().Information(window(), QString::fromUtf8(kNothingToUndoMessage));
    return;
  }
  if (!ReadUndoLog(undoLogPath_, entries, &error)) {
    MessageBoxes().Error(
        window(), QStringLiteral("The names before the last rename cannot be read:\n") + error);
    return;
  }
  if (entries.empty()) {
    MessageBoxes().Information(window(), QString::fromUtf8(kNothingToUndoMessage));
    return;
  }
  // One entry reads "the file"; five read "the 5 files".
  const BoxButton answer = MessageBoxes().Confirm(
      window(),
      QStringLiteral("Are you sure you want to give the %1 of the last rename their old names "
                     "back ?")
          .arg(entries.size() == 1 ? QStringLiteral("file")
                                   : QStringLiteral("%1 files").arg(entries.size())),
      {BoxButton::Yes, BoxButton::No});
  update();
  if (answer != BoxButton::Yes) return;

  running_ = true;
  std::vector<RenameRow> leftAlone;
  std::vector<RenamedFile> remaining;
  {
    TRenameDialog dialog(int(entries.size()), window(), QStringLiteral("Undo Last Rename"));
    // The observer sits between the undo and the dialog, so the dialog still sees every row while
    // the rows left alone are kept.
    LeftAlone observer(dialog);
    RenameUndo undo(std::move(entries), &observer);
    dialog.SetJob([&undo] { undo.Run(); }, [&undo] { undo.Cancel(); });
    dialog.exec();
    // Copied out before observer and undo are destroyed at the end of the scope.
    leftAlone = observer.rows;
    remaining = undo.remaining();
  }
  running_ = false;
  // The remaining entries are written back even when the list is empty, so a later undo works only
  // on what is still left.
  if (!UpdateUndoLog(undoLogPath_, remaining, &error)) {
    MessageBoxes().Error(
        window(), QStringLiteral("The list of names not given back could not be kept:\n") + error);
  }
  AfterRun();
  if (!leftAlone.empty()) MessageBoxes().Information(window(), LeftAloneText(leftAlone));
}

void TFBRename::AfterRun() {
  // Restores the main window's title to the application caption.
  if (QWidget* main = MainWindowWidget()) main->setWindowTitle(kAppCaption);
  preview_->Clear();
  update();
  // Refreshed so the browser lists the files under their current names.
  browser_->refresh();
  emit runFinished();
}

void TFBRename::OpenViewImage(int index) {
  TAOPreview preview(browser_->listedPaths(), index,
                     previewMemory_ != nullptr ? *previewMemory_ : ownMemory_, window());
  // While the modal viewer steps through files, the browser selects each file shown.
  connect(&preview, &TAOPreview::itemShown, browser_, &TSourceBrowser::selectItem);
  connect(&preview, &TAOPreview::addToInputListRequested, this, &TFBRename::BntAddClick);
  preview.exec();
}

void TFBRename::ChkPreviewClick() {
  const bool on = chkPreview_->isChecked();
  emit previewEnabledChanged(on);
  // The other page is told first; then this page's preview box follows.
  preview_->ChkPreviewClick(on);
}

void TFBRename::setPreviewChecked(bool on) {
  // setChecked does not emit clicked, so ChkPreviewClick is not re-entered and nothing is sent
  // back to the other page.
  chkPreview_->setChecked(on);
  preview_->ChkPreviewClick(on);
}

void TFBRename::TreeViewClick() {
  // The preview box receives the current state of the "Preview" box on each click.
  preview_->TreeViewClick(chkPreview_->isChecked());
}

void TFBRename::ShellListClick() {
  preview_->ShellListClick(chkPreview_->isChecked());
}

void TFBRename::LoadPreviewThumbnail(const QString& path, int slot) {
  preview_->LoadPreviewThumbnail(path, slot);
}

}  // namespace bv
