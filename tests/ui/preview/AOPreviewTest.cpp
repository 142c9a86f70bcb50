/*
 * Tests the preview window TAOPreview in both of its modes: Conversion Preview, which steps
 * through a TInputList with resizer settings, and View Image, which steps through a plain list of
 * paths. initTestCase writes four 1600 x 1200 pictures into a temporary folder once, and all tests
 * share them through `list_` and `settings_`. Each test builds a window over a PreviewMemory,
 * which the window reads when it opens and writes back to with its position, zoom and scroll.
 * Pictures are converted in the background, so the helpers wait on imageShown and check isWorking
 * before they wait.
 */
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "inputlist/InputList.h"
#include "ui/common/ZoomImageView.h"
#include "ui/preview/AOPreview.h"

using namespace bv;

// The Input List of these tests, in tree order:
//   0 a.png, 1 sub (folder), 2 sub/b.png, 3 sub/c.png, 4 z.png
// Each picture is larger than the window, so that 100 % can be scrolled.
class AOPreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Five nodes in tree order, because "sub" adds a folder node. fileCount is 4.
  TInputList list_;
  TResizerSettings settings_;

  QString Path(const QString& name) const { return dir_.filePath(name); }

  static void WritePicture(const QString& path, QColor colour) {
    QImage img(1600, 1200, QImage::Format_RGB32);
    img.fill(colour);
    QVERIFY(img.save(path));
  }

  // Visits every node and counts them in the order ForEachNode gives, so the index matches the
  // tree order listed above. An index past the end returns null.
  const TInputNode* Node(int index) const {
    const TInputNode* found = nullptr;
    int i = 0;
    list_.ForEachNode([&](const TInputNode* n) {
      if (i++ == index) found = n;
    });
    return found;
  }

  // Opens a Conversion Preview and waits for its first picture.
  static void Open(TAOPreview& w) {
    // The spy is set up before show() so that a picture emitted while the window opens is not
    // missed.
    QSignalSpy shown(&w, &TAOPreview::imageShown);
    w.show();
    QVERIFY(shown.wait(10000));
  }

  static void Step(TAOPreview& w, bool forward) {
    QSignalSpy shown(&w, &TAOPreview::imageShown);
    forward ? w.BntNextClick() : w.BntPreviousClick();
    // It waits only if a step started a conversion. At either end nothing starts, and waiting
    // would time out.
    if (w.isWorking()) QVERIFY(shown.wait(10000));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    WritePicture(Path(QStringLiteral("a.png")), Qt::red);
    WritePicture(Path(QStringLiteral("sub/b.png")), Qt::green);
    WritePicture(Path(QStringLiteral("sub/c.png")), Qt::blue);
    WritePicture(Path(QStringLiteral("z.png")), Qt::yellow);
    list_.AddPathsToInputList({Path(QStringLiteral("a.png")), Path(QStringLiteral("sub")),
                               Path(QStringLiteral("z.png"))});
    QCOMPARE(list_.fileCount(), 4);
    QCOMPARE(Node(1)->data.displayName, QStringLiteral("sub"));
    settings_.OutputFormat = 1;  // BMP: quick to write
  }

  void startPosition() {
    // The result is one before the node's own position: Node(0) gives -1 and Node(4) gives 3.
    // Opening then moves forward to the next file, so the window lands on the node itself. A null
    // node and an empty list also give -1.
    QCOMPARE(TAOPreview::StartPosition(list_, nullptr), -1);
    QCOMPARE(TAOPreview::StartPosition(list_, Node(0)), -1);
    QCOMPARE(TAOPreview::StartPosition(list_, Node(4)), 3);
    QCOMPARE(TAOPreview::StartPosition(TInputList(), nullptr), -1);
  }

  // Next and Previous step over folders; at either end nothing changes.
  void navigation() {
    PreviewMemory memory;
    memory.position = TAOPreview::StartPosition(list_, Node(0));
    TAOPreview w(list_, settings_, memory);
    QSignalSpy nodes(&w, &TAOPreview::nodeShown);
    Open(w);
    QCOMPARE(memory.position, 0);
    QVERIFY(w.statusText().startsWith(QStringLiteral("a.png (1600 x 1200    ")));
    QVERIFY(w.statusText().contains(QStringLiteral("  --->  BMP Format (1600 x 1200    ")));

    // From 0, Next passes over the folder at 1 and reaches 2. Previous goes back to 0, and a
    // second Previous at 0 emits nothing. That leaves 3 nodeShown signals: opening, Next and the
    // first Previous.
    Step(w, true);
    QCOMPARE(memory.position, 2);
    QVERIFY(w.statusText().startsWith(QStringLiteral("b.png")));
    Step(w, false);
    QCOMPARE(memory.position, 0);
    Step(w, false);
    QCOMPARE(memory.position, 0);
    QCOMPARE(nodes.count(), 3);
    QCOMPARE(nodes.at(1).first().value<const TInputNode*>(), Node(2));

    // Page Down is Next.
    QSignalSpy shown(&w, &TAOPreview::imageShown);
    QTest::keyClick(w.view(), Qt::Key_PageDown);
    QVERIFY(shown.wait(10000));
    QCOMPARE(memory.position, 2);
  }

  void lastFileAndNext() {
    PreviewMemory memory;
    memory.position = TAOPreview::StartPosition(list_, Node(4));
    TAOPreview w(list_, settings_, memory);
    Open(w);
    QCOMPARE(memory.position, 4);
    const QString status = w.statusText();
    QSignalSpy nodes(&w, &TAOPreview::nodeShown);
    // At the last file Next starts no conversion, emits no node and keeps the status text.
    w.BntNextClick();
    QVERIFY(!w.isWorking());
    QCOMPARE(nodes.count(), 0);
    QCOMPARE(memory.position, 4);
    QCOMPARE(w.statusText(), status);
  }

  // Steps asked for while a picture is converted move at once; the file reached last is the one
  // shown.
  void stepsDuringAConversion() {
    PreviewMemory memory;
    memory.position = -1;
    TAOPreview w(list_, settings_, memory);
    Open(w);
    QSignalSpy shown(&w, &TAOPreview::imageShown);
    // Each click moves the position at once, so after three clicks it is at 4 while the first
    // conversion is still running. Only one imageShown follows, for z.png, and nothing is shown
    // for the files passed over.
    w.BntNextClick();
    w.BntNextClick();
    w.BntNextClick();
    QCOMPARE(memory.position, 4);
    QVERIFY(w.view()->isProcessing());
    QVERIFY(shown.wait(10000));
    QTRY_VERIFY(!w.isWorking());
    QCOMPARE(shown.count(), 1);
    QVERIFY(w.statusText().startsWith(QStringLiteral("z.png")));
    QVERIFY(!w.view()->isProcessing());
  }

  // Closing at 100 % scrolled somewhere reopens there; closing at fit reopens at fit.
  void remembersTheView() {
    PreviewMemory memory;
    memory.position = -1;
    {
      TAOPreview w(list_, settings_, memory);
      Open(w);
      QVERIFY(w.view()->zoom() < 100);
      // Key 3 sets 300 % and the title shows it. Key 1 then sets 100 %, and the scroll offset is
      // saved when Esc closes the window.
      QTest::keyClick(w.view(), Qt::Key_3);
      QCOMPARE(w.view()->zoom(), 300.0);
      QCOMPARE(w.windowTitle(), QStringLiteral("Conversion Preview  ( 300% )"));
      QTest::keyClick(w.view(), Qt::Key_1);
      w.view()->setScrollOffset({300, 200});
      QTest::keyClick(&w, Qt::Key_Escape);
    }
    // Conversion Preview writes only its own section of the memory, and the View Image section
    // stays as it was.
    QVERIFY(memory.conversion.openAt100);
    QCOMPARE(memory.conversion.scroll100, QPoint(300, 200));
    QVERIFY(!memory.viewImage.openAt100);
    {
      // The window wrote its last position back to the memory, so it is reset to start from a.png
      // again.
      memory.position = -1;
      TAOPreview w(list_, settings_, memory);
      Open(w);
      QCOMPARE(w.view()->zoom(), 100.0);
      QCOMPARE(w.view()->scrollOffset(), QPoint(300, 200));
      // Key 0 returns to fit, and closing at fit clears openAt100.
      QTest::keyClick(w.view(), Qt::Key_0);
      w.findChild<QPushButton*>(QStringLiteral("BntClose"))->click();
    }
    QVERIFY(!memory.conversion.openAt100);
    {
      memory.position = -1;
      TAOPreview w(list_, settings_, memory);
      Open(w);
      QCOMPARE(w.view()->zoom(), w.view()->fitZoom());
    }
  }

  // View Image: moves only onto existing files of the list, counting the files after the
  // folders.
  void viewImage() {
    PreviewMemory memory;
    const QStringList items = {Path(QStringLiteral("sub")), Path(QStringLiteral("a.png")),
                               Path(QStringLiteral("gone.png")), Path(QStringLiteral("z.png"))};
    // Start index 1 is a.png, and the status counts it as "[ 1 / 2 ]".
    TAOPreview w(items, 1, memory);
    QSignalSpy items_(&w, &TAOPreview::itemShown);
    Open(w);
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("View Image  ( ")));
    QVERIFY(w.statusText().startsWith(QStringLiteral("a.png (1600 x 1200    ")));
    QVERIFY(w.statusText().endsWith(QStringLiteral(")  [ 1 / 2 ]")));
    // Neither step moves: the item before is a folder and the one after no longer exists, and
    // z.png is not reached by passing over it. The index stays at 1 and itemShown has fired only
    // for the opening.
    Step(w, false);  // a folder
    Step(w, true);   // a file that is gone
    QCOMPARE(w.itemIndex(), 1);
    QCOMPARE(items_.count(), 1);

    QSignalSpy add(&w, &TAOPreview::addToInputListRequested);
    // The Add button only emits the request; the window itself adds nothing.
    w.findChild<QPushButton*>(QStringLiteral("BntAdd"))->click();
    QCOMPARE(add.count(), 1);
  }
};

QTEST_MAIN(AOPreviewTest)
#include "AOPreviewTest.moc"
