#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include "imaging/ImageIO.h"
#include "ui/browser/FileTypeFilter.h"
#include "ui/browser/FolderModel.h"
#include "ui/browser/PropertiesBox.h"
#include "ui/browser/SourceBrowser.h"
#include "ui/browser/Trash.h"

using bv::TSourceBrowser;

namespace {

void Touch(const QString& path, const QByteArray& bytes = "x") {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A picture of w x h in one colour, written by our own writer.
void Picture(const QString& path, int w, int h, bv::OutputFormat format) {
  bv::Image img;
  QVERIFY(img.allocate(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, {200, std::uint8_t(x % 256), 40});
  QVERIFY(bv::SaveImage(img, format, path.toStdString()));
}

// Shows the folder and waits until its listing is in.
void Open(TSourceBrowser& b, const QString& folder) {
  QSignalSpy listed(&b, &TSourceBrowser::listed);
  b.setCurrentFolder(folder);
  QVERIFY(listed.wait(5000));
}

QString CountText(TSourceBrowser& b) {
  return b.findChild<QLabel*>(QStringLiteral("SourceFileCount"))->text();
}

QStringList Names(const QStringList& paths) {
  QStringList names;
  for (const QString& p : paths) names << QFileInfo(p).fileName();
  return names;
}

// Answers the message boxes a test provokes: with their default button (as Enter would), or by
// closing them (as Esc would).
struct BoxCloser {
  QTimer timer;
  int closed = 0;
  explicit BoxCloser(bool accept = false) {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this, accept] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      auto* box = qobject_cast<QMessageBox*>(w);
      if (accept && box && box->defaultButton())
        box->defaultButton()->click();
      else
        w->close();
      ++closed;
    });
    timer.start();
  }
};

// Receives what would go to the system file manager.
class UrlSink : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

}  // namespace

class SourceBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  // Folders first, then the pictures the mask lets through, both in natural order; the label
  // counts them after every listing.
  void listsFolderAndCounts() {
    QTemporaryDir dir;
    for (const char* d : {"b", "a", "c10", "c9"}) QVERIFY(QDir(dir.path()).mkdir(d));
    QVERIFY(QDir(dir.path()).rmdir("c9"));
    for (const char* f : {"img10.jpg", "img2.JPG", "x.psd", "y.tiff", "notes.txt", "clip.wmf"})
      Touch(dir.filePath(f));
    TSourceBrowser b;
    QCOMPARE(CountText(b).left(7), QStringLiteral("Source:"));
    Open(b, dir.path());
    QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.path()));
    QCOMPARE(Names(b.listedPaths()),
             QStringList({"a", "b", "c10", "img2.JPG", "img10.jpg", "x.psd", "y.tiff"}));
    QCOMPARE(CountText(b), QStringLiteral("Source: 3 Folders, 4 Files"));
    QCOMPARE(b.leadingFolderCount(), 3);

    Open(b, dir.filePath("a"));
    QCOMPARE(CountText(b), QStringLiteral("Source: 0 Files"));
    for (int i = 0; i < 5; ++i) Touch(dir.filePath(QStringLiteral("a/p%1.png").arg(i)));
    QSignalSpy listed(&b, &TSourceBrowser::listed);
    b.refresh();
    QVERIFY(listed.wait(5000));
    QCOMPARE(CountText(b), QStringLiteral("Source: 5 Files"));
  }

  void fileTypeListHasItsEntriesAndSetsAcceptedExtensions() {
    TSourceBrowser b;
    auto* list = b.findChild<QComboBox*>(QStringLiteral("FiletypeList"));
    QCOMPARE(list->count(), 12);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->itemText(2), QStringLiteral("JPEG 2000  Images (*.jp2;*.j2k)"));
    QCOMPARE(list->itemText(10), QStringLiteral("ICO Images (*.ico)"));
    QCOMPARE(list->itemText(11), QStringLiteral("Phone and camera images (*.heic;*.heif;*.avif;"
                                                "*.webp;*.jxl;*.dng;*.cr2;*.cr3;*.nef;*.arw;"
                                                "*.orf;*.rw2;*.raf)"));

    QTemporaryDir dir;
    for (const char* f : {"a.jpg", "b.jpeg", "c.wmf", "d.j2k", "e.ico", "f.tif", "g.heic", "h.nef"})
      Touch(dir.filePath(f));
    Open(b, dir.path());
    QSignalSpy changed(&b, &TSourceBrowser::acceptedExtensionsChanged);
    struct Row {
      int entry;
      QStringList extensions;
      QStringList listed;
    } rows[] = {
        {9, {".wmf"}, {"c.wmf"}},
        {1, {".jpg", ".jpeg"}, {"a.jpg", "b.jpeg"}},
        {2, {".jp2", ".j2k"}, {"d.j2k"}},
        {11,
         {".heic", ".heif", ".avif", ".webp", ".jxl", ".dng", ".cr2", ".cr3", ".nef", ".arw",
          ".orf", ".rw2", ".raf"},
         {"g.heic", "h.nef"}},
        {0,
         {".bmp", ".jpg", ".gif", ".png", ".psd", ".tif", ".tiff", ".pcx", ".jp2", ".j2k", ".tga",
          ".jpeg", ".ico"},
         {"a.jpg", "b.jpeg", "d.j2k", "e.ico", "f.tif"}},
    };
    for (const Row& r : rows) {
      QSignalSpy listed(&b, &TSourceBrowser::listed);
      b.setFileTypeIndex(r.entry);
      QCOMPARE(changed.takeLast().at(0).toStringList(), r.extensions);
      QVERIFY(listed.wait(5000));
      QCOMPARE(Names(b.listedPaths()), r.listed);
    }

    // Masks are read between the first brackets; one too short changes nothing.
    QCOMPARE(bv::FileTypeMask(QStringLiteral("X (*.ab)")), QStringLiteral("*.ab"));
    QCOMPARE(bv::FileTypeMask(QStringLiteral("X (*.a)")), QString());
    QCOMPARE(bv::FileTypeMask(QStringLiteral("X )*.abc(")), QString());
    QCOMPARE(bv::FileTypeMask(QStringLiteral("No brackets")), QString());
  }

  // "Up" opens the parent and selects, focuses and shows the folder it came from.
  void upSelectsTheFolderItCameFrom() {
    QTemporaryDir dir;
    for (int i = 0; i < 60; ++i) QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("f%1").arg(i)));
    TSourceBrowser b;
    b.resize(300, 300);
    b.show();
    Open(b, dir.filePath("f45"));
    QSignalSpy listed(&b, &TSourceBrowser::listed);
    QTest::mouseClick(b.findChild<QToolButton*>(QStringLiteral("ParentButton")), Qt::LeftButton);
    QVERIFY(listed.wait(5000));
    QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.path()));
    QCOMPARE(b.selectedPaths(), QStringList{QDir::cleanPath(dir.filePath("f45"))});
    QCOMPARE(b.focusedPath(), QDir::cleanPath(dir.filePath("f45")));
    auto* view = b.findChild<QTreeView*>(QStringLiteral("ShellList"));
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
  }

  // The folder combo takes a typed path: a folder opens, a file opens its folder with it
  // selected, a missing one is reported and nothing changes.
  void typedPathsOpenFolders() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("deep"));
    Touch(dir.filePath("deep/one.jpg"));
    TSourceBrowser b;
    b.show();
    Open(b, dir.path());
    // Typed as a keyboard does: the keys go to the combo, which has the focus.
    auto* combo = b.findChild<QComboBox*>(QStringLiteral("JamShellCombo"));
    auto type = [&](const QString& text) {
      combo->setFocus();
      combo->lineEdit()->selectAll();
      QTest::keyClicks(combo, text);
      QTest::keyClick(combo, Qt::Key_Return);
    };
    QSignalSpy listed(&b, &TSourceBrowser::listed);
    type(QStringLiteral("deep"));  // relative to the folder on show
    QVERIFY(listed.wait(5000));
    QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.filePath("deep")));

    Open(b, dir.path());
    type(dir.filePath("deep/one.jpg"));
    QVERIFY(listed.wait(5000));
    QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.filePath("deep")));
    QTRY_COMPARE(b.selectedPaths(), QStringList{QDir::cleanPath(dir.filePath("deep/one.jpg"))});

    // Enter while the completion list is open (nothing picked in it) takes the typed folder;
    // so does Enter on a folder picked in the list.
    for (bool pick : {false, true}) {
      Open(b, dir.path());
      combo->setFocus();
      combo->lineEdit()->selectAll();
      QTest::keyClicks(combo, dir.filePath(pick ? "de" : "deep"));
      // The completion model lists the folder on a thread of its own: give a busy machine time.
      QTRY_VERIFY_WITH_TIMEOUT(combo->completer()->popup()->isVisible(), 15000);
      if (pick) QTest::keyClick(combo->completer()->popup(), Qt::Key_Down);
      QTest::keyClick(combo->completer()->popup(), Qt::Key_Return);
      QVERIFY(listed.wait(5000));
      QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.filePath("deep")));
    }

    BoxCloser boxes;
    type(dir.filePath("nowhere"));
    QTRY_COMPARE(boxes.closed, 1);
    QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.filePath("deep")));
  }

  void doubleClickOpensFoldersAndViewsFiles() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    Touch(dir.filePath("pic.jpg"));
    TSourceBrowser b;
    b.resize(400, 300);
    b.show();
    Open(b, dir.path());
    auto* view = b.findChild<QTreeView*>(QStringLiteral("ShellList"));
    QSignalSpy view_(&b, &TSourceBrowser::viewImageRequested);
    const QModelIndex pic = view->model()->index(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(pic).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(pic).center());
    QCOMPARE(view_.count(), 1);
    QCOMPARE(view_.at(0).at(0).toString(), QDir::cleanPath(dir.filePath("pic.jpg")));
    QCOMPARE(view_.at(0).at(1).toInt(), 1);

    QSignalSpy listed(&b, &TSourceBrowser::listed);
    const QModelIndex sub = view->model()->index(0, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(sub).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(sub).center());
    QVERIFY(listed.wait(5000));
    QCOMPARE(b.currentFolder(), QDir::cleanPath(dir.filePath("sub")));
  }

  // The menu offers adding only with a selection; drags carry the selection as file addresses
  // in list order; W opens the focused folder, or the folder on show, in the file manager.
  void menuDragAndFileManager() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    Touch(dir.filePath("a.jpg"));
    Touch(dir.filePath("b.jpg"));
    TSourceBrowser b;
    b.resize(400, 300);
    b.show();
    Open(b, dir.path());
    auto* view = b.findChild<QTreeView*>(QStringLiteral("ShellList"));
    auto* menu = b.findChild<QMenu*>(QStringLiteral("LVMenu"));
    QAction* add = menu->actions().at(0);
    QCOMPARE(add->text(), QStringLiteral("Add to Input List"));
    emit view->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!add->isEnabled());
    menu->hide();

    b.selectAll();
    QCOMPARE(b.selectionCount(), 3);
    emit view->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(add->isEnabled());
    QSignalSpy adding(&b, &TSourceBrowser::addToInputListRequested);
    add->trigger();
    QCOMPARE(adding.count(), 1);
    menu->hide();

    QModelIndexList picked;
    for (int row : {2, 0}) picked << view->model()->index(row, 0) << view->model()->index(row, 2);
    std::unique_ptr<QMimeData> mime(view->model()->mimeData(picked));
    QCOMPARE(mime->urls(),
             QList<QUrl>({QUrl::fromLocalFile(QDir::cleanPath(dir.filePath("sub"))),
                          QUrl::fromLocalFile(QDir::cleanPath(dir.filePath("b.jpg")))}));

    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    b.selectItem(0);  // the folder, focused and selected
    QTest::keyClick(view, Qt::Key_W);
    b.selectItem(1);  // a file: the folder on show
    QTest::keyClick(view, Qt::Key_W, Qt::ShiftModifier);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(sink.urls, QList<QUrl>({QUrl::fromLocalFile(QDir::cleanPath(dir.filePath("sub"))),
                                     QUrl::fromLocalFile(QDir::cleanPath(dir.path()))}));
  }

  // A refresh merges the new listing: items that stay keep their selection.
  void refreshKeepsTheSelection() {
    QTemporaryDir dir;
    Touch(dir.filePath("b.jpg"));
    Touch(dir.filePath("d.jpg"));
    TSourceBrowser b;
    Open(b, dir.path());
    b.selectItem(1);
    Touch(dir.filePath("a.jpg"));
    QVERIFY(QFile::remove(dir.filePath("b.jpg")));
    Touch(dir.filePath("c.jpg"));
    QSignalSpy listed(&b, &TSourceBrowser::listed);
    b.refresh();
    QVERIFY(listed.wait(5000));
    QCOMPARE(Names(b.listedPaths()), QStringList({"a.jpg", "c.jpg", "d.jpg"}));
    QCOMPARE(Names(b.selectedPaths()), QStringList{"d.jpg"});
    QCOMPARE(Names({b.focusedPath()}), QStringList{"d.jpg"});
  }

  // Renaming in the list never replaces another file.
  void renameInPlaceRefusesExistingNames() {
    QTemporaryDir dir;
    Touch(dir.filePath("a.jpg"), "A");
    Touch(dir.filePath("b.jpg"), "B");
    TSourceBrowser b;
    Open(b, dir.path());
    auto* model = b.findChild<QTreeView*>(QStringLiteral("ShellList"))->model();
    BoxCloser boxes;
    QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("b.jpg")));
    QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("x/y.jpg")));
    QCOMPARE(QFile(dir.filePath("b.jpg")).size(), 1);
    QVERIFY(QFile::exists(dir.filePath("a.jpg")));
    QCOMPARE(boxes.closed, 2);  // each refusal said why
    QVERIFY(model->setData(model->index(0, 0), QStringLiteral("z.jpg")));
    QVERIFY(QFile::exists(dir.filePath("z.jpg")));
    QVERIFY(!QFile::exists(dir.filePath("a.jpg")));
    QCOMPARE(Names(b.listedPaths()), QStringList({"b.jpg", "z.jpg"}));
  }

  // Delete asks, then moves the selection to the trash (never deleting for good) while the page
  // is told to wait; the list follows.
  void deleteMovesToTheTrash() {
    QTemporaryDir dir, home;
    // A fresh account: the data folder that holds the trash does not exist yet.
    const QDir data(home.filePath("share"));
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Touch(dir.filePath("keep.jpg"));
    Touch(dir.filePath("gone.jpg"), "precious");
    TSourceBrowser b;
    b.show();
    Open(b, dir.path());
    b.selectItem(0);  // gone.jpg
    QSignalSpy busy(&b, &TSourceBrowser::busyChanged);
    QSignalSpy listed(&b, &TSourceBrowser::listed);
    auto* view = b.findChild<QTreeView*>(QStringLiteral("ShellList"));
    {
      BoxCloser no;  // Esc on the question: nothing happens
      QTest::keyClick(view, Qt::Key_Delete);
      QCOMPARE(no.closed, 1);
    }
    QVERIFY(QFile::exists(dir.filePath("gone.jpg")));
    QCOMPARE(busy.count(), 0);
    {
      BoxCloser yes(true);
      QTest::keyClick(view, Qt::Key_Delete);
      QCOMPARE(yes.closed, 1);
    }
    QVERIFY(!QFile::exists(dir.filePath("gone.jpg")));
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QFile trashed(data.filePath("Trash/files/gone.jpg"));
    QVERIFY(trashed.open(QIODevice::ReadOnly));
    QCOMPARE(trashed.readAll(), QByteArray("precious"));
    QVERIFY(QFile::exists(data.filePath("Trash/info/gone.jpg.trashinfo")));
    QVERIFY(listed.wait(5000));
    QCOMPARE(Names(b.listedPaths()), QStringList{"keep.jpg"});
    QVERIFY(!bv::MoveToTrash(dir.filePath("missing.jpg")));

    // No trash can be made where the data folder should be: the file stays where it is, rather
    // than going to some stray folder.
    Touch(home.filePath("blocker"));
    qputenv("XDG_DATA_HOME", home.filePath("blocker/share").toUtf8());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home.path()));
    const bool moved = bv::MoveToTrash(dir.filePath("keep.jpg"));
    QDir::setCurrent(before);
    if (!moved) QVERIFY(QFile::exists(dir.filePath("keep.jpg")));
    QVERIFY(!QFile::exists(home.filePath("files/keep.jpg")));
    qunsetenv("XDG_DATA_HOME");
  }

  // Thumbnails of painted items arrive from the workers, fitted into the box; a file that
  // cannot be read is given up on.
  void thumbnailsArrive() {
    QTemporaryDir dir;
    Picture(dir.filePath("wide.jpg"), 400, 200, bv::OutputFormat::JPEG);
    Picture(dir.filePath("tall.png"), 60, 300, bv::OutputFormat::PNG);
    Picture(dir.filePath("small.bmp"), 30, 20, bv::OutputFormat::BMP);
    Touch(dir.filePath("broken.jpg"), "not a picture");
    TSourceBrowser b;
    b.resize(600, 500);
    b.show();
    Open(b, dir.path());
    b.setViewStyle(TSourceBrowser::ViewStyle::Thumbnail);
    auto* view = b.findChild<QListView*>(QStringLiteral("ShellListIcons"));
    QVERIFY(view->isVisible());
    auto* model = view->model();
    const QStringList names = Names(b.listedPaths());
    auto thumb = [&](const char* name) {
      return model->data(model->index(int(names.indexOf(name)), 0), bv::TFolderModel::ThumbnailRole)
          .value<QPixmap>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        !thumb("wide.jpg").isNull() && !thumb("tall.png").isNull() && !thumb("small.bmp").isNull(),
        10000);
    const qreal ratio = view->devicePixelRatioF();
    QCOMPARE(thumb("wide.jpg").deviceIndependentSize().toSize(), QSize(100, 50));
    QCOMPARE(thumb("tall.png").deviceIndependentSize().toSize(), QSize(18, 90));
    QCOMPARE(thumb("small.bmp").size(), QSize(30, 20));
    QVERIFY(ratio >= 1);
    QTRY_VERIFY(model
                    ->data(model->index(int(names.indexOf("broken.jpg")), 0),
                           bv::TFolderModel::ThumbnailFailedRole)
                    .toBool());

    // Another folder: what was cached or queued for this one is dropped.
    auto* loader = static_cast<bv::TFolderModel*>(model)->thumbnails();
    QVERIFY(QDir(dir.path()).mkdir("empty"));
    Open(b, dir.filePath("empty"));
    QCOMPARE(loader->pendingCount(), 0);
    QVERIFY(!loader->hasFailed(QDir::cleanPath(dir.filePath("broken.jpg"))));
  }

  void propertiesDescribeTheSelection() {
    QTemporaryDir dir;
    Picture(dir.filePath("p.png"), 40, 30, bv::OutputFormat::PNG);
    Touch(dir.filePath("t.jpg"), QByteArray(3000, 'x'));
    bv::TPropertiesBox one({QDir::cleanPath(dir.filePath("p.png"))});
    QCOMPARE(one.rowText(QStringLiteral("Name:")), QStringLiteral("p.png"));
    QTRY_COMPARE(one.rowText(QStringLiteral("Image size:")), QStringLiteral("40 x 30 (PNG)"));
    bv::TPropertiesBox bad({QDir::cleanPath(dir.filePath("t.jpg"))});
    QCOMPARE(bad.rowText(QStringLiteral("Size:")), QStringLiteral("3 KB (3,000 bytes)"));
    QTRY_COMPARE(bad.rowText(QStringLiteral("Image size:")),
                 QStringLiteral("not a readable picture"));
    bv::TPropertiesBox both({QDir::cleanPath(dir.path()), QDir::cleanPath(dir.filePath("t.jpg"))});
    QCOMPARE(both.rowText(QStringLiteral("Selected:")), QStringLiteral("1 Folders, 1 Files"));
    QCOMPARE(both.rowText(QStringLiteral("Size of files:")), QStringLiteral("3 KB (3,000 bytes)"));
  }
};

QTEST_MAIN(SourceBrowserTest)
#include "SourceBrowserTest.moc"
