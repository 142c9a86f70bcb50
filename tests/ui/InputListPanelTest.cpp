/*
 * Checks the Input List panel: adding files and folders, counts, selection, duplicate questions,
 * folder creation and renaming, drops, sorting and cancelling a long addition. initTestCase builds
 * one shared folder tree, and each test makes its own panel, feeds it paths through AddPaths, key
 * clicks, drag events or model edits, then compares the model's outline, the list's counts and the
 * selection. Questions and messages go through ScriptedBoxes, which records what was shown and
 * answers from a prepared list.
 */
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "support/UiTestSupport.h"
#include "ui/common/InputListPanel.h"
#include "ui/common/InputTreeModel.h"
#include "ui/common/InputTreeView.h"
#include "ui/common/ProgressDialog.h"

using namespace bv;
using bv::test::ScriptedBoxes;

namespace {

// The tree as indented lines, "name/" for folders, as the view's model shows it.
QStringList Outline(QAbstractItemModel* m, const QModelIndex& parent = {}, int depth = 0) {
  // Walks the model depth-first with two spaces per level, so B under A reads "  B/" and x.png
  // inside C reads "    x.png"; the folder mark comes from the TInputNode each index points to.
  QStringList lines;
  for (int r = 0; r < m->rowCount(parent); ++r) {
    const QModelIndex i = m->index(r, 0, parent);
    const bool folder = static_cast<TInputNode*>(i.internalPointer())->data.isFolder;
    lines << QString(depth * 2, QLatin1Char(' ')) + i.data().toString() +
                 (folder ? QStringLiteral("/") : QString());
    lines << Outline(m, i, depth + 1);
  }
  return lines;
}

// Sorted so that the comparison does not depend on the order in which nodes were selected.
QStringList SelectedNames(TInputTreeView* tree) {
  QStringList names;
  for (TInputNode* n : tree->SelectedNodes()) names << n->data.displayName;
  names.sort();
  return names;
}

}  // namespace

class InputListPanelTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  QString Path(const QString& rel) const { return tmp.filePath(rel); }

 private slots:
  // Runs once for all tests; every file is 10 bytes, A/B stays empty, and big/x.jpg shares its
  // name with x.jpg for the duplicate test.
  void initTestCase() {
    // A with sub-folders B and C and files 1.jpg, 10.jpg, 2.jpg (and a text file left out).
    QDir().mkpath(Path("A/B"));
    QDir().mkpath(Path("A/C"));
    for (const char* f : {"A/1.jpg", "A/10.jpg", "A/2.jpg", "A/C/x.png", "A/notes.txt", "x.jpg",
                          "y.jpg", "big/x.jpg"})
      test::WriteBytes(Path(f), 10);
  }

  void addingAFolderExpandsItOffTheUiThreadWithCountsAndDependentRefresh() {
    TInputListPanel panel(TInputListPanel::Page::Convert);
    panel.show();
    int files = -1, folders = -1;
    connect(&panel, &TInputListPanel::countRefreshed, [&](int f, int d) {
      files = f;
      folders = d;
    });
    // missing.jpg does not exist and adds no node, yet AddPaths still reports success.
    QVERIFY(panel.AddPaths({Path("A"), Path("x.jpg"), Path("missing.jpg")}));
    // Folders come before files, and files sort by number, so 2.jpg precedes 10.jpg; notes.txt is
    // not a picture and is left out.
    QCOMPARE(Outline(panel.model()), QStringList({"A/", "  B/", "  C/", "    x.png", "  1.jpg",
                                                  "  2.jpg", "  10.jpg", "x.jpg"}));
    // 5 files are x.png, 1.jpg, 2.jpg, 10.jpg and x.jpg; 3 folders are A, B and C.
    QCOMPARE(panel.findChild<QLabel*>("LabelFileNumber")->text(), QStringLiteral("5 Files"));
    QCOMPARE(files, 5);
    QCOMPARE(folders, 3);
    QVERIFY(panel.tree()->rootIsDecorated());
    // The addition's own top-level nodes end up selected.
    QCOMPARE(SelectedNames(panel.tree()), QStringList({"A", "x.jpg"}));

    // Removing the folder lowers both counts by its subtree; the tree lines go with it.
    panel.tree()->SelectOnly(panel.list().topLevel()[0].get());
    // Delete on the tree removes the selected node along with its subtree.
    QTest::keyClick(panel.tree(), Qt::Key_Delete);
    QCOMPARE(Outline(panel.model()), QStringList({"x.jpg"}));
    QCOMPARE(files, 1);
    QCOMPARE(folders, 0);
    // With no folder left, the tree draws no root decoration.
    QVERIFY(!panel.tree()->rootIsDecorated());
  }

  void additionGoesIntoTheSelectedFolderUnlessAPageControlStartedIt() {
    TInputListPanel panel(TInputListPanel::Page::Convert);
    QVERIFY(panel.AddPaths({Path("A")}));
    // children[0] is B, the first folder under A.
    TInputNode* b = panel.list().topLevel()[0]->children[0].get();
    panel.tree()->SelectOnly(b);
    QVERIFY(panel.AddPaths({Path("x.jpg")}, false));  // a drop: the selection decides
    // x.jpg went under B, the selected folder.
    QCOMPARE(b->children.size(), std::size_t(1));
    panel.tree()->SelectOnly(b);
    QVERIFY(panel.AddPaths({Path("y.jpg")}));  // a button: the top level
    QCOMPARE(panel.list().topLevel().back()->data.displayName, QStringLiteral("y.jpg"));
    // The folder that received the drop is expanded so its new child shows.
    QVERIFY(panel.tree()->isExpanded(panel.model()->indexOf(b)));
  }

  void duplicateNamesAreAskedAboutAndCancelAddsNothing() {
    ScriptedBoxes boxes;
    TInputListPanel panel(TInputListPanel::Page::Convert);
    QVERIFY(panel.AddPaths({Path("x.jpg")}));
    // Cancel aborts the whole addition, paths without a conflict included.
    boxes.answers = {BoxButton::Cancel};
    // y.jpg comes first and has no conflict, yet Cancel on big/x.jpg leaves it out too, and
    // AddPaths reports false.
    QVERIFY(!panel.AddPaths({Path("y.jpg"), Path("big/x.jpg")}));
    QCOMPARE(Outline(panel.model()), QStringList({"x.jpg"}));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text,
             QStringLiteral("\"x.jpg\" is already in the Input List, replace ?"));
    // Four buttons: unlike the overwrite question in conversion, there is no No to All.
    QCOMPARE(boxes.shown[0].buttons, (QList<BoxButton>{BoxButton::Yes, BoxButton::No,
                                                       BoxButton::Cancel, BoxButton::YesToAll}));
    // Yes replaces the old node, which goes; the new one is appended.
    boxes.answers = {BoxButton::Yes};
    QVERIFY(panel.AddPaths({Path("big/x.jpg"), Path("y.jpg")}));
    QCOMPARE(Outline(panel.model()), QStringList({"x.jpg", "y.jpg"}));
    // The first node now has the new path, so the node kept is the replacement.
    QCOMPARE(panel.list().topLevel()[0]->data.fullPath, Path("big/x.jpg"));
    QCOMPARE(panel.list().fileCount(), 2);
  }

  void keysSelectAllAndNoneAndMenuStateFollowsTheSelection() {
    TInputListPanel panel(TInputListPanel::Page::Convert);
    panel.show();
    QVERIFY(panel.AddPaths({Path("A")}));
    // Ctrl+A selects 7 nodes: A, B, C, x.png, 1.jpg, 2.jpg and 10.jpg.
    QTest::keyClick(panel.tree(), Qt::Key_A, Qt::ControlModifier);
    // Every node at all depths, collapsed ones included.
    QCOMPARE(panel.tree()->SelectedNodes().size(), 7);
    QTest::keyClick(panel.tree(), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(panel.tree()->SelectedNodes().isEmpty());
    // Clear empties the list, and both counts drop to zero.
    panel.Clear();
    QVERIFY(panel.list().empty());
    QCOMPARE(panel.list().fileCount() + panel.list().folderCount(), 0);
  }

  void createFolderNamesAndInPlaceRenameRules() {
    ScriptedBoxes boxes;
    TInputListPanel panel(TInputListPanel::Page::Convert);
    panel.show();
    for (int i = 0; i < 3; ++i) {
      // Each folder is created with nothing selected; the names count up as New Folder, New
      // Folder(1), New Folder(2).
      panel.tree()->clearSelection();
      panel.CreateFolder();
    }
    QCOMPARE(Outline(panel.model()),
             QStringList({"New Folder/", "New Folder(1)/", "New Folder(2)/"}));
    QCOMPARE(panel.list().folderCount(), 3);
    QVERIFY(panel.tree()->rootIsDecorated());
    // The last one is being edited; a refused name keeps the old one and says why.
    const QModelIndex first = panel.model()->index(0, 0);
    // Refused names: one with a slash, one of spaces only, an existing name in another case, and
    // one that adds an extension.
    for (const char* bad : {"a/b", "  ", "new folder(1)", "My.Folder"}) {
      QVERIFY(!panel.model()->setData(first, QString::fromUtf8(bad)));
      QCOMPARE(first.data().toString(), QStringLiteral("New Folder"));
    }
    // The messages come later than setData, so WaitFor runs events until all four are recorded.
    QVERIFY(test::WaitFor([&] { return boxes.shown.size() == 4; }));
    QCOMPARE(boxes.shown[0].text,
             QStringLiteral("Name failed to change. It cannot contain \"/\" \"\\\", it must be "
                            "unque and its file extension cannot be changed."));
    QVERIFY(panel.model()->setData(first, QStringLiteral("Holiday")));
    QCOMPARE(first.data().toString(), QStringLiteral("Holiday"));
    // Files are never edited in place.
    QVERIFY(panel.AddPaths({Path("x.jpg")}));
    // Row 3 is x.jpg, added at the top level after the three folders.
    const QModelIndex file = panel.model()->index(3, 0);
    QVERIFY(!(panel.model()->flags(file) & Qt::ItemIsEditable));
    // The rename page edits nothing.
    TInputListPanel rename(TInputListPanel::Page::Rename);
    // On the Rename page CreateFolder adds nothing.
    rename.CreateFolder();
    QVERIFY(rename.list().empty());
  }

  void dropOfLocalFilesIsAddedByTheTimerFoldersFirst() {
    TInputListPanel panel(TInputListPanel::Page::Convert);
    panel.show();
    // Drag events are sent to the viewport, which needs the window on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Path("A/notes.txt")), QUrl::fromLocalFile(Path("x.jpg")),
                  QUrl::fromLocalFile(Path("A/B")),
                  QUrl(QStringLiteral("https://example.org/a.jpg"))});
    QWidget* viewport = panel.tree()->viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // The drop is only delivered after the enter event is accepted.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The drop only records the names; the text file is not an accepted picture.
    QCOMPARE(panel.pendingDrop(), QStringList({Path("A/B"), Path("x.jpg")}));
    QVERIFY(panel.list().empty());
    // The paths are added later from a timer, so WaitFor turns the event loop until both top-level
    // nodes appear.
    QVERIFY(test::WaitFor([&] { return panel.list().topLevel().size() == 2; }));
    // The dropped folder B becomes a top-level node under its own name.
    QCOMPARE(Outline(panel.model()), QStringList({"B/", "x.jpg"}));
  }

  void sortReordersFilesAmongTheirPlacesAndLaterAdditionsFollowIt() {
    TInputListPanel panel(TInputListPanel::Page::Convert);
    int sortNo = 0;
    connect(&panel, &TInputListPanel::sortApplied, [&](int i) { sortNo = i; });
    QVERIFY(panel.AddPaths({Path("A/2.jpg"), Path("A"), Path("A/10.jpg")}));
    panel.SortListClick(5);  // "(Name)"
    QCOMPARE(sortNo, 5);
    // The expected orders are descending by name, with numbers compared by value: 10.jpg, then A/
    // kept in its place, then 2.jpg last.
    QCOMPARE(Outline(panel.model()).first(), QStringLiteral("10.jpg"));
    QCOMPARE(Outline(panel.model()).at(1), QStringLiteral("A/"));  // folders stay in place
    QCOMPARE(Outline(panel.model()).last(), QStringLiteral("2.jpg"));
    // Inside A, after B, C and x.png, the files read 10, 2, 1 in the same order.
    QCOMPARE(Outline(panel.model()).mid(5, 3), QStringList({"  10.jpg", "  2.jpg", "  1.jpg"}));
    QVERIFY(panel.AddPaths({Path("x.jpg")}));
    // x.jpg is placed first, as the sort already applied places it before names that start with
    // digits.
    QCOMPARE(Outline(panel.model()).first(), QStringLiteral("x.jpg"));
  }

  void cancelInTheProcessingWindowKeepsWhatWasAdded() {
    // A folder big enough to be still going when Cancel comes.
    QTemporaryDir many;
    // 1000 folders, each holding one 1-byte a.jpg, so the addition takes long enough to be
    // cancelled.
    for (int d = 0; d < 1000; ++d) {
      QDir().mkpath(many.filePath(QStringLiteral("d%1").arg(d)));
      test::WriteBytes(many.filePath(QStringLiteral("d%1/a.jpg").arg(d)), 1);
    }
    TInputListPanel panel(TInputListPanel::Page::Convert);
    panel.show();
    // A show delay of 0 brings the processing window up at once.
    panel.progressDialog()->setShowDelay(0);
    // AddPaths returns only when the processing is over, so this timer fires from the event loop
    // it runs meanwhile and cancels mid-way.
    QTimer::singleShot(0, panel.progressDialog(), [&] { panel.progressDialog()->RequestCancel(); });
    const bool finished = panel.AddPaths({many.path()});
    QVERIFY(!finished);
    QVERIFY(!panel.progressDialog()->isVisible());
    // The folder node stays with what it got; counts match the tree.
    QCOMPARE(panel.list().topLevel().size(), std::size_t(1));
    int files = 0;
    // Counts the files actually in the tree, so the list's file count can be checked against the
    // partial result.
    panel.list().ForEachNode([&](TInputNode* n) { files += n->data.isFolder ? 0 : 1; });
    QCOMPARE(panel.list().fileCount(), files);
    QVERIFY(files < 1000);
  }
};

QTEST_MAIN(InputListPanelTest)
#include "InputListPanelTest.moc"
