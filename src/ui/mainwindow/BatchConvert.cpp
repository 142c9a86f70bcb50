/*
 * Runs the main window with two tabs, Batch Convert and Batch Rename, whose pages are built only
 * when needed. The convert page is built on the first tick of a single-shot timer that showing or
 * activating the window starts. The rename page is built on the first switch to its tab. Program
 * settings are loaded into program_ at construction, and the convert build turns them into live_,
 * the record the pages restore from and collect into. Each build shows a stepped progress gauge.
 * The Preview boxes are mirrored once both pages exist. Closing stores the bounds, the skin and
 * the page settings, and saves them.
 */
#include "ui/mainwindow/BatchConvert.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "inputlist/RenameRun.h"
#include "options/Choices.h"
#include "ui/browser/SourceBrowser.h"
#include "ui/common/AppIdentity.h"
#include "ui/common/Icons.h"
#include "ui/common/WindowServices.h"
#include "ui/convertpage/FBConvert.h"
#include "ui/mainwindow/AboutWindow.h"
#include "ui/mainwindow/Cursors.h"
#include "ui/mainwindow/Skins.h"
#include "ui/mainwindow/WindowBounds.h"
#include "ui/renamepage/FBRename.h"

namespace bv {

namespace {

QRect Desktop() {
  QScreen* s = QGuiApplication::primaryScreen();
  // Falls back to 1024 by 768 at the origin when there is no primary screen. Desktop spans the
  // whole virtual desktop, while PrimaryScreen covers only the primary screen.
  return s != nullptr ? s->virtualGeometry() : QRect(0, 0, 1024, 768);
}

QRect PrimaryScreen() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

TBatchConvert::TBatchConvert(const SettingsFolders& folders, QWidget* parent)
    : QMainWindow(parent), folders_(folders) {
  setObjectName(QStringLiteral("QuillfenResizerMainForm"));
  setWindowTitle(kAppCaption);
  setWindowIcon(QIcon(QStringLiteral(":/icons/brisvane.svg")));
  // The destructor clears this registration only while it still points at this window.
  SetMainWindowWidget(this);

  program_ = LoadProgramSettings(folders_);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  pages_->setDocumentMode(false);
  convertTab_ = new QWidget(pages_);
  convertTab_->setObjectName(QStringLiteral("TabSheet1"));
  renameTab_ = new QWidget(pages_);
  renameTab_->setObjectName(QStringLiteral("TabSheet2"));
  pages_->addTab(convertTab_, QStringLiteral("Batch Convert"));
  pages_->addTab(renameTab_, QStringLiteral("Batch Rename"));
  for (QWidget* tab : {convertTab_, renameTab_}) {
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  // Both gauges are placed, hidden, into the tab layouts just created, before any page exists.
  tabSheetLoading_ = MakeGauge(convertTab_, "TabSheetLoading");
  tabSheetLoading2_ = MakeGauge(renameTab_, "TabSheetLoading2");
  setCentralWidget(pages_);
  connect(pages_, &QTabWidget::currentChanged, this, &TBatchConvert::PageControlChange);

  BuildMenus();
  BuildStatusBar();
  SelectSkin(ValidSkinNo(program_.SkinNo));

  loadingTimer_ = new QTimer(this);
  loadingTimer_->setSingleShot(true);
  // Each restart within 30 ms only delays the single tick, so a burst of show and activate events
  // still builds once.
  loadingTimer_->setInterval(30);
  connect(loadingTimer_, &QTimer::timeout, this, &TBatchConvert::LoadingTimerTimer);

  const OpeningBounds bounds = RestoreWindowBounds(program_, Desktop(), PrimaryScreen());
  setGeometry(bounds.rect);
  openMaximized_ = bounds.maximize;
  // A narrow window gets a narrower gauge.
  if (bounds.rect.width() < 480) tabSheetLoading_->setFixedWidth(bounds.rect.width() - 80);
}

TBatchConvert::~TBatchConvert() {
  if (MainWindowWidget() == this) SetMainWindowWidget(nullptr);
}

QProgressBar* TBatchConvert::MakeGauge(QWidget* tab, const char* name) {
  auto* gauge = new QProgressBar(tab);
  gauge->setObjectName(QString::fromLatin1(name));
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setFormat(QStringLiteral("Loading, please wait..."));
  gauge->setAlignment(Qt::AlignCenter);
  gauge->setFixedWidth(385);
  gauge->setMinimumHeight(25);
  gauge->hide();
  // Assumes the tab already has a QVBoxLayout, which the constructor sets before calling this.
  static_cast<QVBoxLayout*>(tab->layout())->addWidget(gauge, 0, Qt::AlignCenter);
  return gauge;
}

void TBatchConvert::ShowRestored() {
  if (openMaximized_)
    showMaximized();
  else
    show();
  RegisterCursors();
}

void TBatchConvert::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  undoRenameAction_ = file->addAction(QStringLiteral("&Undo Last Rename"));
  undoRenameAction_->setObjectName(QStringLiteral("UndoLastRename1"));
  connect(undoRenameAction_, &QAction::triggered, this, &TBatchConvert::UndoLastRename);
  // Offered while the last rename run left a log of names to give back.
  connect(file, &QMenu::aboutToShow, this, [this] {
    undoRenameAction_->setEnabled(
        renamePage_ != nullptr ? renamePage_->CanUndo()
                               : QFileInfo(folders_.settingsFolder + kLastRenameLogName).isFile());
  });
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("Exit1"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* skin = menuBar()->addMenu(QStringLiteral("&Skin"));
  QMenu* change = skin->addMenu(QStringLiteral("&Change Skin"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  for (const Choice& c : SkinChoices()) {
    QAction* a = change->addAction(QString::fromUtf8(c.caption));
    a->setCheckable(true);
    a->setData(c.value);
    group->addAction(a);
    skinActions_.append(a);
    const int number = c.value;
    // Each action captures its own skin number by value; the exclusive group keeps at most one
    // checked.
    connect(a, &QAction::triggered, this, [this, number] { SelectSkin(number); });
  }

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* helpItem = help->addAction(QStringLiteral("&Help"));
  helpItem->setShortcut(QKeySequence(Qt::Key_F1));
  connect(helpItem, &QAction::triggered, this, &TBatchConvert::ShowHelp);
  help->addSeparator();
  QAction* home = help->addAction(QStringLiteral("Home &Page"));
  connect(home, &QAction::triggered, this, [] { OpenHomePage(); });
  QAction* about = help->addAction(QStringLiteral("&About"));
  connect(about, &QAction::triggered, this, &TBatchConvert::ShowAbout);
}

void TBatchConvert::BuildStatusBar() {
  webPanel_ = new QLabel(kHomePageText, this);
  webPanel_->setObjectName(QStringLiteral("WebPanel"));
  webPanel_->setFixedWidth(160);
  webPanel_->setCursor(Qt::PointingHandCursor);
  webPanel_->setToolTip(QStringLiteral("About"));
  webPanel_->installEventFilter(this);
  statusBar()->addWidget(webPanel_);
  auto* info = new QLabel(this);
  info->setObjectName(QStringLiteral("InfoPanel"));
  statusBar()->addWidget(info, 1);
  statusBar()->setSizeGripEnabled(true);
}

bool TBatchConvert::eventFilter(QObject* watched, QEvent* event) {
  if (watched == webPanel_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ShowAbout();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TBatchConvert::SelectSkin(int skinNo) {
  // Normalised first, so the check marks and the applied skin use the same number.
  skinNo = ValidSkinNo(skinNo);
  for (QAction* a : skinActions_) a->setChecked(a->data().toInt() == skinNo);
  ApplySkin(skinNo);
}

int TBatchConvert::skinNo() const {
  for (QAction* a : skinActions_)
    if (a->isChecked()) return a->data().toInt();
  // Falls back to 1 when no skin action is checked.
  return 1;
}

bool TBatchConvert::event(QEvent* event) {
  // Every activation starts the loading timer; only its first tick builds the page.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
    if (!loadingDone_) loadingTimer_->start();
  return QMainWindow::event(event);
}

// The repaint draws each value at once, because the event loop does not run during a build. With
// wait, each value follows a 20 ms sleep on the GUI thread, so {10, 20, 30, 40} blocks for about
// 80 ms.
void TBatchConvert::StepGauge(QProgressBar* gauge, std::initializer_list<int> values, bool wait) {
  for (int v : values) {
    if (wait) QThread::msleep(20);
    gauge->setValue(v);
    gauge->repaint();
  }
}

void TBatchConvert::LoadingTimerTimer() {
  loadingTimer_->stop();
  if (loadingDone_) return;
  // The flag is set before building, so later activations stop restarting the timer and a second
  // tick returns early.
  loadingDone_ = true;
  if (convertPage_ == nullptr) {
    tabSheetLoading_->show();
    repaint();
    StepGauge(tabSheetLoading_, {10, 20, 30, 40}, true);

    // From here on, live_ is the single record both pages restore from and collect into.
    live_ = std::make_unique<TResizerSettings>(RestorePageRecords(program_));
    convertPage_ = new TFBConvert(*live_, program_, convertTab_);
    convertPage_->setPreviewMemory(&previewMemory_);
    convertPage_->hide();
    try {
      convertPage_->RestorePageSettings(*live_);
    } catch (...) {
      // A record that cannot be put into the page leaves the page's own values.
    }
    StepGauge(tabSheetLoading_, {60, 95}, false);

    const QString last = UsableLastAccessFolder(program_.LastAccessFolder);
    if (!last.isEmpty())
      convertPage_->browser()->setCurrentFolder(last);
    else
      program_.LastAccessFolder.clear();

    tabSheetLoading_->hide();
    convertTab_->layout()->addWidget(convertPage_);
    convertPage_->show();
    ConnectPreviewMirrors();
    // The page may need more room than the opening bounds gave (large fonts, a high scale
    // factor); the grown window is kept on its screen.
    QTimer::singleShot(0, this, [this] {
      if (isMaximized() || isFullScreen() || screen() == nullptr) return;
      // expandedTo takes the larger of each dimension, so the window only grows: 600x400 against a
      // hint of 700x380 becomes 700x400.
      const QSize need = size().expandedTo(minimumSizeHint());
      if (need != size()) resize(need);
      // The frame rectangle is the grown client size plus the current frame border, anchored at
      // the frame's top-left. It is moved only if KeepOnScreen places it elsewhere.
      const QRect frame(frameGeometry().topLeft(),
                        need + frameGeometry().size() - geometry().size());
      const QRect placed = KeepOnScreen(frame, screen()->availableGeometry());
      if (placed != frame) move(placed.topLeft());
    });
  }
  // Set on every tick that gets this far; until then ActivationMessage ignores requests.
  pagesReady_ = true;
}

void TBatchConvert::PageControlChange(int index) {
  // Builds only for tab 1 and only once.
  if (index != 1 || renamePage_ != nullptr) return;
  tabSheetLoading2_->show();
  tabSheetLoading2_->repaint();
  StepGauge(tabSheetLoading2_, {10, 20, 30, 40}, true);
  renamePage_ = new TFBRename(renameTab_);
  renamePage_->hide();
  // If the convert page has not been built, the records are restored afresh from program_ rather
  // than from live_.
  renamePage_->RestorePageSettings(live_ != nullptr ? *live_ : RestorePageRecords(program_));
  renamePage_->setUndoLogPath(folders_.settingsFolder + kLastRenameLogName);
  renamePage_->setPreviewMemory(&previewMemory_);
  connect(renamePage_, &TFBRename::sortApplied, this,
          [this](int index) { program_.SortNo = index; });
  StepGauge(tabSheetLoading2_, {60, 95}, false);
  // The rename page's browser opens where the convert page's shows.
  if (convertPage_ != nullptr) {
    const QString shown = convertPage_->browser()->currentFolder();
    // Only a folder that still exists as a directory is handed over.
    if (!shown.isEmpty() && QFileInfo(shown).isDir())
      renamePage_->browser()->setCurrentFolder(shown);
  }
  ConnectPreviewMirrors();
  tabSheetLoading2_->hide();
  renameTab_->layout()->addWidget(renamePage_);
  renamePage_->show();
}

void TBatchConvert::ConnectPreviewMirrors() {
  // One "Preview" setting for both pages: a click on either box is stored and mirrored.
  if (convertPage_ == nullptr || renamePage_ == nullptr) return;
  // Called from both build paths: nothing happens until both pages exist, and Qt::UniqueConnection
  // stops a repeat call from doubling the links.
  connect(convertPage_, &TFBConvert::previewEnabledChanged, renamePage_,
          &TFBRename::setPreviewChecked, Qt::UniqueConnection);
  connect(renamePage_, &TFBRename::previewEnabledChanged, convertPage_,
          &TFBConvert::setPreviewChecked, Qt::UniqueConnection);
}

void TBatchConvert::UndoLastRename() {
  pages_->setCurrentIndex(1);  // builds the page on its first visit
  if (renamePage_ != nullptr) renamePage_->UndoLastRename();
}

void TBatchConvert::ActivationMessage() {
  // Requests from a second start that arrive before the first load tick completes are dropped.
  if (!pagesReady_) return;
  ForceForeground(this);
}

void TBatchConvert::ShowAbout() {
  TAboutWindow about(this);
  about.exec();
}

void TBatchConvert::ShowHelp() {
  // The help page beside the program, or where the installation put it; nothing is said when
  // there is none.
  const QString program = folders_.programFolder;
  for (const QString& path :
       {program + QStringLiteral("BrisvaneHelp.html"),
        program + QStringLiteral("../share/doc/brisvane/BrisvaneHelp.html")}) {
    if (QFileInfo(path).isFile()) {
      // Opens the first of the two paths that exists, as an absolute local file URL.
      QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
      return;
    }
  }
}

void TBatchConvert::CollectPageSettings() {
  // Nothing is collected or written when the Batch Convert page was never built.
  if (convertPage_ == nullptr || live_ == nullptr) return;
  convertPage_->CollectPageSettings(*live_);
  // The rename page collects into the same record after the convert page, and only if it was ever
  // built.
  if (renamePage_ != nullptr) renamePage_->CollectPageSettings(*live_);
  StorePageRecords(*live_, program_);
  // The folder of the browser on the page in view.
  const bool renameActive = renamePage_ != nullptr && pages_->currentIndex() == 1;
  const QString shown = renameActive ? renamePage_->browser()->currentFolder()
                                     : convertPage_->browser()->currentFolder();
  // An empty or vanished folder is stored as an empty string.
  program_.LastAccessFolder = !shown.isEmpty() && QFileInfo(shown).isDir() ? shown : QString();
  SaveProgramSettings(program_, folders_);
}

void TBatchConvert::closeEvent(QCloseEvent* event) {
  const bool maximized = isMaximized();
  // When the window is maximised, its restored geometry is stored with the flag, so the next start
  // can reopen at that size and maximise again.
  StoreWindowBounds(program_, Desktop(), maximized ? normalGeometry() : geometry(), maximized);
  program_.SkinNo = skinNo();
  // Settings are collected and saved on every close, and the close is always accepted.
  CollectPageSettings();
  event->accept();
}

}  // namespace bv
