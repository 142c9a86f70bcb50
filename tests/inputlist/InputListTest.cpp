/*
 * Exercises TInputList, the tree of folder and file nodes built from disk paths. The tests cover
 * how AddPathsToInputList expands folders recursively, filters files through its ExtensionList,
 * places additions under a target node, settles name clashes through a question object, and stops
 * when a progress object cancels. They also check that folderCount and fileCount stay in step
 * through Adopt, Remove and Clear. Further tests cover creating and renaming folder nodes in
 * place, dropped-path filtering and the depth-first ForEachNode walk. Most tests build real files
 * under a fresh QTemporaryDir with WriteFile and read the tree back through the Outline and Names
 * fixtures.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "InputListFixtures.h"
#include "inputlist/InputList.h"

namespace bv {
namespace {

using test::Names;
using test::Outline;
using test::WriteFile;

// Each test gets its own temporary folder, which QTemporaryDir deletes with its contents when the
// fixture is destroyed.
class InputListTest : public ::testing::Test {
 protected:
  // Only joins the relative path onto the temporary folder and creates nothing, so WriteFile or
  // mkpath must make the file or folder first.
  QString Path(const QString& rel) const { return dir_.filePath(rel); }
  QTemporaryDir dir_;
};

// Natural order puts 2.jpg before 10.jpg, where plain text order would give 1, 10, 2. At each
// level the folders come before the files.
TEST_F(InputListTest, FolderIsExpandedRecursivelyInNaturalOrderWithCounts) {
  // A with sub-folders B and C and files 1.jpg, 10.jpg, 2.jpg.
  WriteFile(Path("A/10.jpg"));
  // The files are written out of order, so the sorted outline cannot come from creation order.
  WriteFile(Path("A/2.jpg"));
  WriteFile(Path("A/1.jpg"));
  WriteFile(Path("A/C/x.png"));
  // B stays empty but still becomes a folder node and is counted.
  QDir().mkpath(Path("A/B"));

  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("A")}));
  // Outline indents two spaces per level and marks folders with a trailing "/".
  EXPECT_EQ(Outline(list),
            (QStringList{"A/", "  B/", "  C/", "    x.png", "  1.jpg", "  2.jpg", "  10.jpg"}));
  // Three folders: A, the empty B and C.
  EXPECT_EQ(list.folderCount(), 3);
  // Four files: the three jpgs in A and x.png in C.
  EXPECT_EQ(list.fileCount(), 4);

  const TInputNode* a = list.topLevel()[0].get();
  EXPECT_EQ(a->data.fullPath, Path("A"));
  // Index 2 is 1.jpg because the folders B and C take indexes 0 and 1.
  EXPECT_EQ(a->children[2]->data.fullPath, Path("A") + "/1.jpg");
  EXPECT_EQ(a->children[2]->parent, a);
  // children[1] is C, so its only child is x.png.
  EXPECT_EQ(a->children[1]->children[0]->data.fullPath, Path("A") + "/C/x.png");
  // Folder nodes carry no size or modification time.
  EXPECT_EQ(a->data.size, 0);
  EXPECT_EQ(a->data.modified, 0);
}

// Extensions are matched without regard to case (a.JPG, e.HEIC). Hidden files pass when their
// extension is accepted, and folders such as .cache are kept whatever their name.
TEST_F(InputListTest, ExpansionFiltersByAcceptedExtensionsAndKeepsHiddenFiles) {
  WriteFile(Path("F/a.JPG"));
  WriteFile(Path("F/b.psd"));
  WriteFile(Path("F/c.wmf"));
  WriteFile(Path("F/d.txt"));
  // Accepted by its .png extension, even though the name starts with a dot.
  WriteFile(Path("F/.hidden.png"));
  // A name without an extension matches no entry and is dropped.
  WriteFile(Path("F/noext"));
  WriteFile(Path("F/e.HEIC"));
  WriteFile(Path("F/f.dng"));
  QDir().mkpath(Path("F/.cache"));

  // The starting list takes phone and camera files besides the classic formats.
  TInputList start;
  ASSERT_TRUE(start.AddPathsToInputList({Path("F")}));
  // The default list drops b.psd, d.txt and noext but keeps c.wmf. The names starting with "."
  // sort first because "." comes before letters.
  EXPECT_EQ(Names(start.topLevel()[0]->children),
            (QStringList{".cache", ".hidden.png", "a.JPG", "c.wmf", "e.HEIC", "f.dng"}));

  // After picking "Common Graphic Images" .psd is taken and .wmf is not.
  TInputList common;
  // setFromMask replaces the whole list. This mask has .psd but no .wmf, .heic or .dng.
  common.acceptedExtensions.setFromMask(
      "*.bmp;*.jpg;*.gif;*.png;*.psd;*.tif;*.tiff;*.pcx;*.jp2;*.j2k;*.tga;*.jpeg;*.ico");
  ASSERT_TRUE(common.AddPathsToInputList({Path("F")}));
  EXPECT_EQ(Names(common.topLevel()[0]->children),
            (QStringList{".cache", ".hidden.png", "a.JPG", "b.psd"}));
}

// Paths given as files are added whatever their extension, and a path that does not exist is
// skipped without making the call fail.
TEST_F(InputListTest, ExplicitFilesIgnoreTheExtensionListAndMissingPathsAreSkipped) {
  const QString psd = WriteFile(Path("x.psd"), 1234);
  const QString txt = WriteFile(Path("notes.txt"));
  TInputList list;
  std::vector<TInputNode*> added;
  ASSERT_TRUE(
      list.AddPathsToInputList({psd, Path("missing.jpg"), txt}, nullptr, nullptr, nullptr, &added));
  // Explicit files stay in the order they were given under the default sort key, not in name
  // order.
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"x.psd", "notes.txt"}));
  EXPECT_EQ(list.fileCount(), 2);
  ASSERT_EQ(added.size(), 2u);
  // 1234 is the size WriteFile was asked to write.
  EXPECT_EQ(added[0]->data.size, 1234);
  EXPECT_GT(added[0]->data.modified, 40000.0);  // some day after 2009
  // The date taken is not filled in for this plain file.
  EXPECT_EQ(added[0]->data.dateTaken, 0);
}

// A folder target takes the new nodes as children, and a file target sends them to its parent
// folder. Either way they are appended after the existing children.
TEST_F(InputListTest, AdditionGoesIntoTargetFolderOrTheFolderOfATargetFile) {
  WriteFile(Path("D/in.jpg"));
  const QString extra = WriteFile(Path("extra.jpg"));
  const QString more = WriteFile(Path("more.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("D")}));
  TInputNode* folder = list.topLevel()[0].get();
  ASSERT_TRUE(list.AddPathsToInputList({extra}, folder));
  // The target is in.jpg, a file, so more.jpg goes into D beside it.
  ASSERT_TRUE(list.AddPathsToInputList({more}, folder->children[0].get()));
  EXPECT_EQ(Names(folder->children), (QStringList{"in.jpg", "extra.jpg", "more.jpg"}));
  EXPECT_EQ(list.fileCount(), 3);
}

// Adopt moves the top-level nodes of another list under a target and carries their file and folder
// counts across.
TEST_F(InputListTest, AdoptMovesAStagedAdditionWithItsCounts) {
  WriteFile(Path("D/in.jpg"));
  WriteFile(Path("S/a.jpg"));
  WriteFile(Path("S/T/b.jpg"));
  const QString loose = WriteFile(Path("loose.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("D")}));
  // Cleared so that the later check proves Adopt itself set changed.
  list.changed = false;
  TInputList staged;
  ASSERT_TRUE(staged.AddPathsToInputList({Path("S"), loose}));

  TInputNode* d = list.topLevel()[0].get();
  // A file as target puts the nodes beside it, in its folder.
  const auto moved = list.Adopt(staged, d->children[0].get());
  // The two moved nodes are the staged top level: folder S and loose.jpg.
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0]->parent, d);
  EXPECT_EQ(moved[0]->children[0]->parent, moved[0]);  // the subtree stays linked
  // S keeps its inner order (T before a.jpg) and is appended after in.jpg.
  EXPECT_EQ(Outline(list), (QStringList{"D/", "  in.jpg", "  S/", "    T/", "      b.jpg",
                                        "    a.jpg", "  loose.jpg"}));
  // Files in.jpg, a.jpg, b.jpg and loose.jpg; folders D, S and T.
  EXPECT_EQ(list.fileCount(), 4);
  EXPECT_EQ(list.folderCount(), 3);
  EXPECT_TRUE(list.changed);
  // The staged list is left empty and its counts reset.
  EXPECT_TRUE(staged.empty());
  EXPECT_EQ(staged.fileCount() + staged.folderCount(), 0);
  // Removing an adopted folder lowers the counts by its subtree.
  list.Remove(moved[0]);
  // S took T, a.jpg and b.jpg with it: 4 - 2 = 2 files and 3 - 2 = 1 folder.
  EXPECT_EQ(list.fileCount(), 2);
  EXPECT_EQ(list.folderCount(), 1);
}

// The display name comes from the last non-empty path component, so the trailing "/" does not
// leave the name empty.
TEST_F(InputListTest, FolderGivenWithTrailingSlashIsNamedByItsLastComponent) {
  WriteFile(Path("Trip/a.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("Trip") + "/"}));
  EXPECT_EQ(list.topLevel()[0]->data.displayName, "Trip");
  // A child's full path is joined with a single "/", not "//".
  EXPECT_EQ(list.topLevel()[0]->children[0]->data.fullPath, Path("Trip") + "/a.jpg");
}

// A symbolic link inside L points back at L. Expansion adds it as a folder node but does not
// descend into it, so the walk ends.
TEST_F(InputListTest, LinkBackToAnAncestorStaysEmpty) {
  WriteFile(Path("L/a.jpg"));
  // On Unix, QFile::link makes a symbolic link.
  ASSERT_TRUE(QFile::link(Path("L"), Path("L/loop")));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("L")}));
  // The loop appears once, as an empty folder node.
  EXPECT_EQ(Outline(list), (QStringList{"L/", "  loop/", "  a.jpg"}));
}

// Cancel is checked after each given path. a.jpg is added, b.jpg and c.jpg are not, and the call
// still returns true.
TEST_F(InputListTest, CancelStopsAfterTheCurrentPathAndKeepsWhatWasAdded) {
  const QString a = WriteFile(Path("a.jpg"));
  const QString b = WriteFile(Path("b.jpg"));
  const QString c = WriteFile(Path("c.jpg"));
  TInputList list;
  // NameDesc would normally start a re-sort step with a label of its own, so the single label
  // shows that the re-sort was skipped.
  list.sortKey = SortKey::NameDesc;
  test::FakeProgress progress(0);  // the first poll already sees the cancel
  ASSERT_TRUE(list.AddPathsToInputList({a, b, c}, nullptr, nullptr, &progress));
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"a.jpg"}));
  EXPECT_EQ(progress.labels, (QStringList{"Adding to Input List ..."}));  // no re-sort
  // The progress is driven to 100 even when the addition is cancelled.
  EXPECT_EQ(progress.percents.back(), 100);
}

// Cancel in the middle of a folder keeps the files it already holds and adds no later paths, such
// as later.jpg.
TEST_F(InputListTest, CancelDuringExpansionKeepsWhatTheFolderHasSoFar) {
  WriteFile(Path("P/1.jpg"));
  WriteFile(Path("P/2.jpg"));
  WriteFile(Path("P/3.jpg"));
  const QString later = WriteFile(Path("later.jpg"));
  TInputList list;
  test::FakeProgress progress(1);  // the second file of the folder sees the cancel
  ASSERT_TRUE(list.AddPathsToInputList({Path("P"), later}, nullptr, nullptr, &progress));
  // Only 1.jpg was added before the second file's poll saw the cancel.
  EXPECT_EQ(Outline(list), (QStringList{"P/", "  1.jpg"}));
  EXPECT_EQ(list.fileCount(), 1);
  EXPECT_EQ(list.folderCount(), 1);
}

// With NameDesc the top level is re-sorted after the addition, so b.jpg comes before a.jpg.
TEST_F(InputListTest, AdditionResortsByTheChosenKey) {
  const QString a = WriteFile(Path("a.jpg"));
  const QString b = WriteFile(Path("b.jpg"));
  TInputList list;
  list.sortKey = SortKey::NameDesc;
  ASSERT_TRUE(list.AddPathsToInputList({a, b}));
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"b.jpg", "a.jpg"}));
}

// ConfirmDuplicates: one row per answer.
struct DuplicateRow {
  // The answers the scripted question returns, in order.
  std::vector<DuplicateAnswer> answers;
  // The expected return value of AddPathsToInputList.
  bool result;
  QStringList names;  // top level afterwards
  // Printed with any failed expectation, to name the row.
  const char* rule;
};

TEST_F(InputListTest, DuplicateAnswers) {
  WriteFile(Path("one/x.jpg"));
  WriteFile(Path("two/X.JPG"));
  WriteFile(Path("two/y.jpg"));
  WriteFile(Path("two/z.jpg"));
  const QString first = Path("one/x.jpg");
  const QString second = Path("two/X.JPG");  // same name from another folder, other case
  const QString fresh = Path("two/z.jpg");

  // Yes and Yes to All remove x.jpg and append X.JPG at the end, giving y.jpg, X.JPG, z.jpg.
  // Cancel returns false and does not add z.jpg either.
  const DuplicateRow rows[] = {
      {{DuplicateAnswer::No},
       true,
       {"x.jpg", "y.jpg", "z.jpg"},
       "No keeps the old node and skips the new path"},
      {{DuplicateAnswer::Yes},
       true,
       {"y.jpg", "X.JPG", "z.jpg"},
       "Yes deletes the old node and appends the new one"},
      {{DuplicateAnswer::YesToAll},
       true,
       {"y.jpg", "X.JPG", "z.jpg"},
       "Yes to All replaces like Yes"},
      {{DuplicateAnswer::Cancel},
       false,
       {"x.jpg", "y.jpg"},
       "Cancel aborts the whole addition, paths without conflict included"},
  };
  for (const DuplicateRow& row : rows) {
    // A fresh list for each row, so no answer carries over to the next row.
    TInputList list;
    ASSERT_TRUE(list.AddPathsToInputList({first, Path("two/y.jpg")}));
    test::ScriptedQuestion question(row.answers);
    EXPECT_EQ(list.AddPathsToInputList({second, fresh}, nullptr, &question), row.result)
        << row.rule;
    EXPECT_EQ(Names(list.topLevel()), row.names) << row.rule;
    EXPECT_EQ(list.fileCount(), row.names.size()) << row.rule;
    // Each row asks exactly one question, with this exact text.
    EXPECT_EQ(question.asked, QStringList{"\"X.JPG\" is already in the Input List, replace ?"})
        << row.rule;
  }
}

// After one Yes to All, the two later clashes are replaced without asking, so one question covers
// all three.
TEST_F(InputListTest, YesToAllAnswersLaterConflictsWithoutAsking) {
  QStringList olds, news;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
    olds << WriteFile(Path(QString("old/") + n));
    news << WriteFile(Path(QString("new/") + n));
  }
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList(olds));
  test::ScriptedQuestion question({DuplicateAnswer::YesToAll});
  ASSERT_TRUE(list.AddPathsToInputList(news, nullptr, &question));
  EXPECT_EQ(question.asked.size(), 1);
  ASSERT_EQ(list.topLevel().size(), 3u);
  // Every top-level node now points into the new folder.
  for (const auto& n : list.topLevel()) EXPECT_TRUE(n->data.fullPath.contains("/new/"));
}

// Only nodes on the target level are checked. F/x.jpg sits inside F, and the two x.jpg of one call
// are not checked against each other.
TEST_F(InputListTest, OnlyTheTargetLevelIsCheckedAndEqualNamesInOneAdditionPass) {
  WriteFile(Path("F/x.jpg"));
  const QString one = WriteFile(Path("one/x.jpg"));
  const QString two = WriteFile(Path("two/x.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("F")}));
  // An empty script; asked stays empty, which shows no question was put.
  test::ScriptedQuestion question({});
  ASSERT_TRUE(list.AddPathsToInputList({one, two}, nullptr, &question));
  EXPECT_TRUE(question.asked.isEmpty());
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"F", "x.jpg", "x.jpg"}));
}

// A file and a folder clash by name alone, compared without regard to case. With no question
// object the new path replaces the old node.
TEST_F(InputListTest, FolderAndFileOfTheSameNameCollideAndNullQuestionReplaces) {
  WriteFile(Path("p/photos/a.jpg"));
  // A file named PHOTOS without an extension; explicit files skip the extension filter.
  const QString file = WriteFile(Path("q/PHOTOS"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("p/photos")}));
  EXPECT_EQ(list.folderCount(), 1);
  ASSERT_TRUE(list.AddPathsToInputList({file}));  // no question: replace
  EXPECT_EQ(Names(list.topLevel()), QStringList{"PHOTOS"});
  // The replaced folder node's count goes with it.
  EXPECT_EQ(list.folderCount(), 0);
  EXPECT_EQ(list.fileCount(), 1);
}

// Before removal there are two folders (R, S) and three files (a.jpg, b.jpg, c.jpg).
TEST_F(InputListTest, RemoveLowersCountsByTheWholeSubtreeAndClearEmpties) {
  WriteFile(Path("R/S/a.jpg"));
  WriteFile(Path("R/b.jpg"));
  const QString c = WriteFile(Path("c.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("R"), c}));
  EXPECT_EQ(list.folderCount(), 2);
  EXPECT_EQ(list.fileCount(), 3);

  // A folder and one of its own files selected together: the folder takes the file along.
  TInputNode* r = list.topLevel()[0].get();
  // b.jpg is inside R, so removing R already takes it. The counts drop once, by R's subtree: 3 - 2
  // files and 2 - 2 folders.
  list.Remove(std::vector<TInputNode*>{r, r->children[1].get()});
  EXPECT_EQ(Names(list.topLevel()), QStringList{"c.jpg"});
  EXPECT_EQ(list.folderCount(), 0);
  EXPECT_EQ(list.fileCount(), 1);

  list.Clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.fileCount(), 0);
}

// CreateFolder with no parent makes a top-level folder with the first free name: "New Folder",
// then "(n)" without a space. The full path of a created folder is just that name, with no disk
// path.
TEST(InputListModel, CreateFolderPicksTheFirstFreeName) {
  TInputList list;
  list.CreateFolder(nullptr);
  list.CreateFolder(nullptr);
  TInputNode* third = list.CreateFolder(nullptr);
  EXPECT_EQ(Names(list.topLevel()), (QStringList{"New Folder", "New Folder(1)", "New Folder(2)"}));
  EXPECT_EQ(third->data.fullPath, "New Folder(2)");
  EXPECT_EQ(list.folderCount(), 3);
  // Inside a folder the names are counted afresh.
  EXPECT_EQ(list.CreateFolder(third)->data.displayName, "New Folder");
  // Names compare without regard to case.
  ASSERT_TRUE(list.RenameFolderNode(third, "Other"));
  // "New Folder" and "New Folder(1)" are now taken only when names are compared without regard to
  // case, so the next free name is "(2)".
  list.topLevel()[0]->data.displayName = "NEW FOLDER";
  EXPECT_EQ(list.CreateFolder(nullptr)->data.displayName, "New Folder(2)");
}

// The rows run in order on the same node, so the rejected rows are tried while it is still "New
// Folder", and the two accepted rows rename it in turn.
TEST(InputListModel, InPlaceRenameRules) {
  TInputList list;
  TInputNode* node = list.CreateFolder(nullptr);
  list.CreateFolder(nullptr);  // "New Folder(1)", a sibling
  // Cleared so the final check shows that accepted renames set changed.
  list.changed = false;
  struct Row {
    const char* name;
    bool accepted;
    const char* rule;
  } rows[] = {
      {"a\\b", false, "no backslash"},
      {"a/b", false, "no slash"},
      {"", false, "not empty"},
      {"  \t", false, "not blank"},
      {"new folder(1)", false, "unique among siblings without regard to case"},
      {"My.Folder", false, "the extension may not change"},
      {"NEW FOLDER", true, "its own name in another case is free"},
      {"Holiday", true, "a new plain name"},
  };
  // "My.Folder" fails because it would give the name an extension that "New Folder" lacks.
  for (const Row& row : rows) {
    EXPECT_EQ(list.RenameFolderNode(node, row.name), row.accepted) << row.rule;
  }
  EXPECT_EQ(node->data.displayName, "Holiday");
  EXPECT_EQ(node->data.fullPath, "New Folder");  // the full path is not changed
  EXPECT_TRUE(list.changed);
}

// Only folder nodes can be renamed in place. A file node is refused both by the static check and
// by RenameFolderNode itself.
TEST_F(InputListTest, FileNodesCannotBeRenamedInPlace) {
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({WriteFile(Path("f.jpg"))}));
  TInputNode* file = list.topLevel()[0].get();
  EXPECT_FALSE(TInputList::CanRenameInPlace(file));
  EXPECT_FALSE(list.RenameFolderNode(file, "g.jpg"));
}

// Folders come first, then files whose extension the list accepts, in the order they were dropped.
// .psd is not in the default list.
TEST_F(InputListTest, DropsTakeFoldersFirstThenAcceptedFiles) {
  QDir().mkpath(Path("dropped"));
  TInputList list;
  // Only "dropped" exists on disk, so the files are judged by name alone.
  const QStringList names = {Path("a.psd"), Path("b.JPG"), Path("dropped"), Path("c.tga")};
  EXPECT_EQ(list.FilterDroppedPaths(names),
            (QStringList{Path("dropped"), Path("b.JPG"), Path("c.tga")}));
  // The text counts files only, and there are none.
  EXPECT_EQ(list.FileCountText(), "0 Files");
}

// Pre-order walk: each folder comes before its children, and inside T the folder S comes before
// b.jpg.
TEST_F(InputListTest, ForEachNodeWalksDepthFirstInTreeOrder) {
  WriteFile(Path("T/S/a.jpg"));
  WriteFile(Path("T/b.jpg"));
  TInputList list;
  ASSERT_TRUE(list.AddPathsToInputList({Path("T"), WriteFile(Path("c.jpg"))}));
  QStringList visited;
  list.ForEachNode([&](TInputNode* n) { visited.append(n->data.displayName); });
  EXPECT_EQ(visited, (QStringList{"T", "S", "a.jpg", "b.jpg", "c.jpg"}));
  // Three files: a.jpg, b.jpg and c.jpg; the folders T and S are not counted.
  EXPECT_EQ(list.FileCountText(), "3 Files");
}

// The defaults are stored in upper case with a leading dot, yet contains matches any case. After
// setFromMask the entries keep the mask's case with the "*" removed.
TEST(ExtensionList, DefaultsAndMaskParsing) {
  // The twelve classic entries first, then the phone and camera formats.
  ExtensionList list;
  // 25 entries: the 12 classic ones, of which .TGA is the last, followed by 13 more starting with
  // .HEIC.
  EXPECT_EQ(list.entries().size(), 12 + 13);
  EXPECT_EQ(list.entries()[11], ".TGA");
  EXPECT_EQ(list.entries()[12], ".HEIC");
  EXPECT_TRUE(list.contains(".jpeg"));
  EXPECT_TRUE(list.contains(".Cr3"));
  EXPECT_TRUE(list.contains(".Wmf"));
  EXPECT_FALSE(list.contains(".psd"));
  EXPECT_FALSE(list.contains(".ico"));
  list.setFromMask("*.jpg;*.jpeg");
  EXPECT_EQ(list.entries(), (QStringList{".jpg", ".jpeg"}));
  // acceptsFile takes a whole path and matches only its extension, without regard to case.
  EXPECT_TRUE(list.acceptsFile("/x/Y.JPEG"));
  EXPECT_FALSE(list.acceptsFile("/x/Y.png"));
}

}  // namespace
}  // namespace bv
