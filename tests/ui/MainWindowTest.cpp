/*
 * Drives the batch window end to end through QtTest. Each test builds a TBatchConvert on settings
 * folders resolved inside a temporary directory, shows it with ShowRestored, and waits until its
 * lazily built pages report ready. It then sets or reads child controls found by object name.
 * Settings carry over only when one window closes and a new one opens on the same folders, so the
 * first window sits in an inner block that destroys it before the file is read. Skin selection and
 * the window-bounds helpers are checked as plain functions next to the window.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/SettingsStore.h"
#include "support/UiTestSupport.h"
#include "ui/common/InputListPanel.h"
#include "ui/convertpage/FBConvert.h"
#include "ui/mainwindow/BatchConvert.h"
#include "ui/mainwindow/Skins.h"
#include "ui/mainwindow/WindowBounds.h"
#include "ui/renamepage/FBRename.h"

using namespace bv;

class MainWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;

  // Resolves the settings location from the "program" and "user" subfolders of tmp; called afresh
  // each time, so every window built from it points at the same folder.
  SettingsFolders Folders() const {
    return ResolveSettingsFolder(tmp.filePath("program"), tmp.filePath("user"));
  }

  template <class T>
  static T* Find(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (c == nullptr) qFatal("no control %s", name);
    return c;
  }

 private slots:
  // Only the program folder is created before the tests; the user folder is left to the code under
  // test.
  void initTestCase() { QDir().mkpath(tmp.filePath("program")); }

  void pagesAreBuiltLazilyAndEverySettingSurvivesARestart() {
    const QString out = tmp.filePath("out");
    QDir().mkpath(out);
    {
      TBatchConvert w(Folders());
      QCOMPARE(w.windowTitle(), QStringLiteral("Brisvane 2.7"));
      QCOMPARE(w.pages()->tabText(0), QStringLiteral("Batch Convert"));
      QCOMPARE(w.pages()->tabText(1), QStringLiteral("Batch Rename"));
      // Pages are not built at construction; the convert page pointer stays null until the window
      // is shown and the build finishes.
      QVERIFY(w.convertPage() == nullptr);
      w.ShowRestored();
      // WaitFor polls the condition while events run, because the pages are built after
      // ShowRestored returns.
      QVERIFY(test::WaitFor([&] { return w.pagesReady(); }));
      QCOMPARE(Find<QProgressBar>(&w, "TabSheetLoading")->format(),
               QStringLiteral("Loading, please wait..."));
      TFBConvert* page = w.convertPage();
      Find<QComboBox>(page, "OutputFormat")->setCurrentIndex(3);
      Find<QLineEdit>(page, "OutputFolder")->setText(out);
      Find<QCheckBox>(page, "ChkRename")->setChecked(true);
      Find<QComboBox>(page, "NameEdit")->setCurrentText(QStringLiteral("Trip_###"));
      Find<QComboBox>(page, "CaseList")->setCurrentIndex(1);
      Find<QCheckBox>(page, "BntAsk")->setChecked(false);
      Find<QCheckBox>(page, "ChkKeepDataTime")->setChecked(false);
      // click() toggles the box from its loaded state; the reload below expects it to end up
      // unchecked.
      Find<QCheckBox>(page, "ChkPreview")->click();
      w.SelectSkin(6);
      // The rename tab is built on its first visit only.
      QVERIFY(w.renamePage() == nullptr);
      w.pages()->setCurrentIndex(1);
      QVERIFY(w.renamePage() != nullptr);
      w.pages()->setCurrentIndex(0);
      w.close();
    }
    // settingsFolder is joined by plain concatenation, so it already ends with a separator.
    const QString file = Folders().settingsFolder + kSettingsFileName;
    QVERIFY(QFileInfo(file).isFile());
    TProgramSettings saved;
    QVERIFY(ReadProgramSettingsFile(file, saved));
    QCOMPARE(saved.SkinNo, 6);
    // Closing stored the window's bounds and the width of the screen it was on; both feed
    // RestoreWindowBounds on the next start.
    QVERIFY(saved.lastWidth > 100 && saved.lastScreenWidth > 0);

    TBatchConvert w(Folders());
    QCOMPARE(w.skinNo(), 6);
    w.ShowRestored();
    QVERIFY(test::WaitFor([&] { return w.pagesReady(); }));
    TFBConvert* page = w.convertPage();
    QCOMPARE(Find<QComboBox>(page, "OutputFormat")->currentIndex(), 3);
    QCOMPARE(Find<QLineEdit>(page, "OutputFolder")->text(), out);
    QVERIFY(Find<QCheckBox>(page, "ChkRename")->isChecked());
    QCOMPARE(Find<QComboBox>(page, "NameEdit")->currentText(), QStringLiteral("Trip_###"));
    QCOMPARE(Find<QComboBox>(page, "CaseList")->currentIndex(), 1);
    QVERIFY(!Find<QCheckBox>(page, "BntAsk")->isChecked());
    QVERIFY(!Find<QCheckBox>(page, "ChkKeepDataTime")->isChecked());
    QVERIFY(!Find<QCheckBox>(page, "ChkPreview")->isChecked());

    // A folder that is gone by the next start is not shown, and is stored empty.
    QDir(out).removeRecursively();
    w.close();
    // A third window on the same folders reads what the second one wrote when it closed.
    TBatchConvert again(Folders());
    again.ShowRestored();
    QVERIFY(test::WaitFor([&] { return again.pagesReady(); }));
    QCOMPARE(Find<QLineEdit>(again.convertPage(), "OutputFolder")->text(), QString());
  }

  void renameValuesAreStoredOnlyFromAVisitedPageAndPreviewIsShared() {
    // Its own temporary folders keep this test's rename values apart from the settings written by
    // the test above.
    QTemporaryDir own;
    const SettingsFolders f = ResolveSettingsFolder(own.filePath("p"), own.filePath("u"));
    // Shared by the three windows below so each one is shown and waited for the same way.
    auto open = [&](TBatchConvert& w) {
      w.ShowRestored();
      QVERIFY(test::WaitFor([&] { return w.pagesReady(); }));
    };
    {
      TBatchConvert w(f);
      open(w);
      w.pages()->setCurrentIndex(1);
      TFBRename* page = w.renamePage();
      QVERIFY(page != nullptr);
      Find<QComboBox>(page, "NameEdit")->setCurrentText(QStringLiteral("Trip_###"));
      Find<QComboBox>(page, "CaseList")->setCurrentIndex(2);
      Find<QCheckBox>(page, "ContinueSN")->setChecked(true);
      // A sort applied on this page is the stored sort order too.
      test::WriteBytes(own.filePath("pics/a.jpg"), 5);
      QVERIFY(page->inputList()->AddPaths({own.filePath("pics/a.jpg")}));
      // Sorting on the rename page writes SortNo into the window's program settings at once,
      // before any close.
      page->inputList()->SortListClick(2);
      QCOMPARE(w.programSettings().SortNo, 2);
      // Either page's "Preview" box sets the one shared value, and the other follows.
      Find<QCheckBox>(page, "ChkPreview")->click();
      QVERIFY(!Find<QCheckBox>(w.convertPage(), "ChkPreview")->isChecked());
      // pageSettings holds the single preview flag that both pages read.
      QVERIFY(!w.pageSettings()->MainPreviewEnabled);
      Find<QCheckBox>(w.convertPage(), "ChkPreview")->click();
      QVERIFY(Find<QCheckBox>(page, "ChkPreview")->isChecked());
      Find<QCheckBox>(page, "ChkPreview")->click();
      w.close();
    }
    {
      // Closing without ever visiting Batch Rename keeps the stored values.
      TBatchConvert w(f);
      open(w);
      w.close();
    }
    TBatchConvert w(f);
    open(w);
    // The undo action is looked up on the window by name; only its presence is checked.
    QVERIFY(w.findChild<QAction*>("UndoLastRename1") != nullptr);
    w.pages()->setCurrentIndex(1);
    TFBRename* page = w.renamePage();
    QCOMPARE(Find<QComboBox>(page, "NameEdit")->currentText(), QStringLiteral("Trip_###"));
    QCOMPARE(Find<QComboBox>(page, "CaseList")->currentIndex(), 2);
    QVERIFY(Find<QCheckBox>(page, "ContinueSN")->isChecked());
    QVERIFY(!Find<QCheckBox>(page, "ChkPreview")->isChecked());
    // The undo log lives in the same folder as the settings file.
    QCOMPARE(page->undoLogPath(), f.settingsFolder + QStringLiteral("LastRename.json"));
  }

  void closingBeforeThePageIsBuiltWritesNothing() {
    QTemporaryDir own;
    const SettingsFolders f = ResolveSettingsFolder(own.filePath("p"), own.filePath("u"));
    {
      // Without ShowRestored the pages are never built, so close has nothing to store and no
      // settings file appears.
      TBatchConvert w(f);
      w.close();
    }
    QVERIFY(!QFileInfo::exists(f.settingsFolder + kSettingsFileName));
  }

  void skinMenuTicksOneAndEverySkinIsComplete() {
    TBatchConvert w(Folders());
    QList<QAction*> entries;
    // Only the skin entries are checkable, so this filter collects exactly the skin menu.
    for (QAction* a : w.findChildren<QAction*>())
      if (a->isCheckable()) entries << a;
    QCOMPARE(entries.size(), 7);
    QStringList names;
    for (QAction* a : entries) names << a->text();
    QCOMPARE(names, QStringList({"Corona", "MacX", "WinAqua", "Windows Classic", "Windows XP Blue",
                                 "Windows XP Green", "Windows XP Silver"}));
    // Both 0 and 9 lie outside 1..7 and fall back to skin 1.
    for (int n : {0, 9}) {
      w.SelectSkin(n);
      QCOMPARE(w.skinNo(), 1);  // out of range: Corona
    }
    QStringList sheets;
    for (int n = 1; n <= 7; ++n) {
      const QString sheet = SkinStyleSheet(n);
      // Every name of the shared sheet has a value in each skin.
      QVERIFY2(!sheet.contains(QLatin1Char('@')), qPrintable(SkinFile(n)));
      QVERIFY(SkinPalette(n).color(QPalette::Window).isValid());
      sheets << sheet;
      w.SelectSkin(n);
      QCOMPARE(w.skinNo(), n);
      // Selecting a skin installs its sheet as the application-wide style sheet.
      QCOMPARE(qApp->styleSheet(), sheet);
    }
    // Seven entries left after removing duplicates means no two skins share a sheet.
    sheets.removeDuplicates();
    QCOMPARE(sheets.size(), 7);
  }

  void windowBoundsRules() {
    const QRect desktop(0, 0, 1920, 1080);
    TProgramSettings s;
    s.lastScreenWidth = 1920;
    s.lastScreenHeight = 1080;
    s.lastWidth = 900;
    s.lastHeight = 600;
    // Each case moves only the stored top-left; the stored 900 x 600 size fits the 1920 x 1080
    // desktop, so only the position is adjusted.
    struct Case {
      int x, y;
      QPoint want;
    } cases[] = {
        {40, 50, {40, 50}},
        {-5000, 50, {0, 50}},       // kept on the desktop
        {5000, 5000, {1820, 980}},  // 100 pixels stay on it
    };
    for (const Case& c : cases) {
      s.lastX = c.x;
      s.lastY = c.y;
      // The stored screen size equals the desktop, so the saved size is reused as it is.
      const OpeningBounds b = RestoreWindowBounds(s, desktop, desktop);
      QCOMPARE(b.rect, QRect(c.want, QSize(900, 600)));
      QVERIFY(!b.centred && !b.maximize);
    }
    // The desktop changed size since: the default size, centred.
    OpeningBounds b = RestoreWindowBounds(s, QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800));
    // The default size here is 1024 x 560; centring gives (1280 - 1024) / 2 = 128 and (800 - 560)
    // / 2 = 120.
    QCOMPARE(b.rect, QRect(128, 120, 1024, 560));
    QVERIFY(b.centred);
    // A small primary screen always opens maximized; so does a window closed maximized.
    QVERIFY(RestoreWindowBounds(s, QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)).maximize);
    // DefaultWindowSize is checked on its own for the same small screen.
    QCOMPARE(DefaultWindowSize({800, 600}), QSize(797, 540));
    s.WinMaximized = true;
    // The maximized flag wins even on the full-size desktop.
    QVERIFY(RestoreWindowBounds(s, desktop, desktop).maximize);

    // Closing maximized keeps the bounds from before, unless those are empty.
    TProgramSettings closed;
    // Storing while maximized records the normal rect 10, 20, 700, 500 along with the flag.
    StoreWindowBounds(closed, desktop, QRect(10, 20, 700, 500), true);
    QCOMPARE(QRect(closed.lastX, closed.lastY, closed.lastWidth, closed.lastHeight),
             QRect(10, 20, 700, 500));
    QVERIFY(closed.WinMaximized);
    // An empty rect leaves the 700-wide bounds from the first call in place, and the screen width
    // stays 1920.
    StoreWindowBounds(closed, desktop, QRect(0, 0, 0, 0), true);
    QCOMPARE(closed.lastWidth, 700);
    QCOMPARE(closed.lastScreenWidth, 1920);

    // A window that grew past the screen's edge to fit its page (1.5 x scale on 1920 x 1200)
    // is moved back onto it; one larger than the screen keeps its top-left corner on it.
    const QRect avail(0, 0, 1280, 770);
    // 128 + 1193 = 1321 passes the 1280 edge, so x moves to 1280 - 1193 = 87; y is already inside.
    QCOMPARE(KeepOnScreen(QRect(128, 120, 1193, 560), avail), QRect(87, 120, 1193, 560));
    QCOMPARE(KeepOnScreen(QRect(40, 50, 900, 600), avail), QRect(40, 50, 900, 600));
    // 1400 x 900 exceeds 1280 x 770 in both directions, so the corner goes to 0, 0 and the size is
    // kept.
    QCOMPARE(KeepOnScreen(QRect(-30, 700, 1400, 900), avail), QRect(0, 0, 1400, 900));
  }
};

// QTEST_MAIN creates the application and runs each private slot in declaration order; the moc
// include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
