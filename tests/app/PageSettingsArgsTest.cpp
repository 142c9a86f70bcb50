/*
 * Checks that ApplyPageSettingsArgs layers settings files, then options files, then name=value
 * assignments. It also checks that each failure's message names the file or assignment at fault.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/PageSettingsArgs.h"
#include "app/SettingsStore.h"
#include "options/OptionsFile.h"

namespace bv {
namespace {

TEST(PageSettingsArgs, SettingsThenOptionsThenSetsInOrder) {
  QTemporaryDir dir;
  TResizerSettings page;
  page.OutputFormat = 4;
  page.AdvancedOptions.UseCrop = true;
  page.AdvancedOptions.CropW = 10;
  page.IOPara.JPEGQuality = 50;
  TProgramSettings program;
  StorePageRecords(page, program);
  const QString db = dir.filePath(QStringLiteral("s.db"));
  ASSERT_TRUE(WriteProgramSettingsFile(db, program));
  TOptionsInfo options;
  options.CropW = 20;
  const QString ccf = dir.filePath(QStringLiteral("o.ccf"));
  ASSERT_TRUE(SaveOptionsFile(ccf, options));

  TResizerSettings s;
  QString error;
  // The second assignment has spaces around "=" and is still accepted.
  ASSERT_TRUE(ApplyPageSettingsArgs({ccf}, {db}, {"CropW=30", "JPEGQuality = 75"}, s, &error))
      << error.toStdString();
  EXPECT_EQ(s.OutputFormat, 4);             // from the settings file
  EXPECT_FALSE(s.AdvancedOptions.UseCrop);  // the options file replaced the advanced options
  EXPECT_EQ(s.AdvancedOptions.CropW, 30);   // and --set came last
  EXPECT_EQ(s.IOPara.JPEGQuality, 75);
}

TEST(PageSettingsArgs, ErrorsNameTheCulprit) {
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.ccf"));
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
  }
  // Each case gives one bad input and a fragment its error must contain: an unreadable or missing
  // options file, an unreadable settings file, an unknown name, a missing "=", an empty name and
  // an invalid boolean value.
  struct Case {
    QStringList options, settings, sets;
    QString inError;
  } cases[] = {
      {{junk}, {}, {}, QStringLiteral("Cannot read from the file, it may be corrupted.")},
      {{dir.filePath("none.ccf")}, {}, {}, QStringLiteral("File does NOT exist.")},
      {{}, {junk}, {}, QStringLiteral("--settings '") + junk},
      {{}, {}, {"Bogus=1"}, QStringLiteral("Bogus")},
      {{}, {}, {"NoEquals"}, QStringLiteral("NoEquals")},
      {{}, {}, {"=5"}, QStringLiteral("=5")},
      {{}, {}, {"UseCrop=maybe"}, QStringLiteral("UseCrop")},
  };
  for (const Case& c : cases) {
    TResizerSettings s;
    QString error;
    EXPECT_FALSE(ApplyPageSettingsArgs(c.options, c.settings, c.sets, s, &error));
    EXPECT_TRUE(error.contains(c.inError)) << error.toStdString();
  }
}

}  // namespace
}  // namespace bv
