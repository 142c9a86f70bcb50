#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>

#include "TestSupport.h"
#include "imaging/ImageIO.h"

using namespace bv;

namespace {

// Every file below `root` by its relative path, with its bytes; folders map to "<dir>".
QMap<QString, QByteArray> Tree(const QString& root) {
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    files[rel] = it.fileInfo().isDir() ? QByteArray("<dir>") : test::ReadBytes(path);
  }
  return files;
}

// The rows of the output as "number output outcome", the output relative to `outFolder`.
QStringList Rows(const QString& stdoutText, const QString& outFolder) {
  QStringList rows;
  for (const QString& line : stdoutText.split(QLatin1Char('\n'))) {
    const QStringList cells = line.split(QLatin1Char('\t'));
    if (cells.size() < 4 || cells[0].isEmpty() || !cells[0].at(0).isDigit()) continue;
    rows << cells[0] + ' ' + QDir(outFolder).relativeFilePath(cells[2]) + ' ' + cells[3];
  }
  return rows;
}

int Number(const QString& row) {
  return row.section(' ', 0, 0).toInt();
}

void Save(int w, int h, OutputFormat f, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  std::string err;
  ASSERT_TRUE(SaveImage(test::MakeGradient(w, h), f, path.toStdString(), &err)) << err;
}

}  // namespace

// Three slices of one Input List, each written into a folder of its own as on three machines,
// give together exactly the files and rows of one whole run: names, numbering (reset at mirrored
// folders or continuous) and the clash rule are reckoned over the whole list.
TEST(ShardCli, SlicesTogetherWriteExactlyTheFilesOfOneRun) {
  QTemporaryDir tmp;
  const QString src = tmp.filePath("photos");
  // a.jpg and a.png in one folder want the same output without renaming: the second is skipped
  // in the whole run, and must be in its slice too although the first is another slice's.
  Save(24, 16, OutputFormat::JPEG, src + "/a.jpg");
  Save(16, 24, OutputFormat::PNG, src + "/a.png");
  Save(20, 20, OutputFormat::JPEG, src + "/b.jpg");
  Save(18, 12, OutputFormat::JPEG, src + "/trip/c.jpg");
  Save(12, 18, OutputFormat::BMP, src + "/trip/d.bmp");
  Save(30, 10, OutputFormat::JPEG, src + "/trip/day1/e.jpg");
  Save(10, 30, OutputFormat::PNG, src + "/trip/day1/f.png");
  Save(14, 14, OutputFormat::JPEG, src + "/trip/day2/g.jpg");

  const struct {
    const char* name;
    QStringList args;
  } cases[] = {
      {"rename pattern, mirrored folders", {"--rename", "$P_##_*", "--start", "7"}},
      {"own names, mirrored folders", {"-f", "png"}},
      {"continuous numbering", {"--rename", "img###", "--continuous", "--ext-case", "upper"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString base = tmp.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
    auto run = [&](const QString& out, const QStringList& extra, QString* o) {
      QString e;
      const int status =
          test::RunCli(QStringList{"convert", "-o", out, "--jobs", "2", "--overwrite", "yes"} +
                           c.args + extra + QStringList{src},
                       o, &e);
      EXPECT_EQ(status, 0) << e.toStdString();
    };
    QString wholeText;
    run(base + "/whole", {}, &wholeText);
    const QStringList wholeRows = Rows(wholeText, base + "/whole");
    ASSERT_EQ(wholeRows.size(), 8);

    QMap<QString, QByteArray> united;
    QStringList shardRows;
    for (int k = 1; k <= 3; ++k) {
      const QString out = base + QStringLiteral("/shard%1").arg(k);
      QString text;
      run(out, {"--shard", QStringLiteral("%1/3").arg(k)}, &text);
      const QStringList rows = Rows(text, out);
      EXPECT_EQ(rows.size(), k < 3 ? 3 : 2) << "slices are balanced";
      for (const QString& row : rows) EXPECT_EQ((Number(row) - 1) % 3, k - 1) << row.toStdString();
      shardRows << rows;
      const auto files = Tree(out);
      for (auto it = files.begin(); it != files.end(); ++it) {
        if (it.value() != "<dir>") {
          EXPECT_FALSE(united.contains(it.key())) << "written twice";
        }
        united[it.key()] = it.value();
      }
    }
    const auto whole = Tree(base + "/whole");
    EXPECT_EQ(united.keys().join('\n').toStdString(), whole.keys().join('\n').toStdString());
    EXPECT_TRUE(united == whole) << "the same files with other bytes";
    // The rows of the slices, sorted by number, are the rows of the whole run.
    std::sort(shardRows.begin(), shardRows.end(),
              [](const QString& x, const QString& y) { return Number(x) < Number(y); });
    EXPECT_EQ(shardRows.join('\n').toStdString(), wholeRows.join('\n').toStdString());
  }
}

TEST(ShardCli, BadSliceIsAUsageError) {
  QTemporaryDir tmp;
  Save(8, 8, OutputFormat::JPEG, tmp.filePath("in/a.jpg"));
  for (const char* shard : {"0/3", "4/3", "1/0", "2", "a/b", "1/2/3"}) {
    QString e;
    EXPECT_EQ(
        test::RunCli({"convert", "-o", tmp.filePath("out"), "--shard", shard, tmp.filePath("in")},
                     nullptr, &e),
        2)
        << shard;
    EXPECT_TRUE(e.contains("--shard")) << e.toStdString();
  }
}
