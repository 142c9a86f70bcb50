#include <gtest/gtest.h>

#include <random>

#include "options/ProgramSettings.h"
#include "options/OptionsInfo.h"
#include "options/RecordIO.h"
#include "options/ResizerSettings.h"

namespace bv {
namespace {

// A record with a value of every kind and every string tag in it.
TOptionsInfo Rich() {
  TOptionsInfo o;
  o.gamma = 0.7;
  o.Text = QStringLiteral("caf\u00e9 ") + QString(300, QLatin1Char('x'));
  o.TextFont = QStringLiteral("\u4e2d\u6587");
  o.ImageFilename = QStringLiteral("/tmp/w.png");
  o.TextColor = 0x123456;
  o.TextStyle = FontStyles(fsBold | fsItalic);
  o.resizeWidth = 70000;
  return o;
}

QByteArray Bytes(const TOptionsInfo& o) {
  QByteArray b;
  WriteRecord(o, b);
  return b;
}

// Every proper prefix of a stream is cut short, so every one must fail and change nothing.
TEST(CorruptInput, EveryTruncatedStreamFails) {
  const QByteArray good = Bytes(Rich());
  for (qsizetype n = 0; n < good.size(); ++n) {
    TOptionsInfo o;
    o.CropW = 4242;
    EXPECT_FALSE(ReadRecord(good.left(n), o)) << n;
    EXPECT_EQ(o.CropW, 4242);
  }
  TProgramSettings ps;
  QByteArray settings;
  WriteRecord(ps, settings);
  for (qsizetype n = 0; n < settings.size(); ++n) EXPECT_FALSE(ReadRecord(settings.left(n), ps));
}

// A flipped bit may still give a valid stream (a changed value); otherwise the read fails with
// the record unchanged. Either way nothing crashes and a success re-encodes cleanly.
TEST(CorruptInput, BitFlippedStreamsNeverCrash) {
  const QByteArray good = Bytes(Rich());
  int failed = 0;
  for (qsizetype at = 0; at < good.size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      QByteArray bad = good;
      bad[at] = char(bad[at] ^ (1 << bit));
      TOptionsInfo o;
      o.CropW = 4242;
      if (ReadRecord(bad, o)) {
        QByteArray again;
        WriteRecord(o, again);
        TOptionsInfo back;
        EXPECT_TRUE(ReadRecord(again, back));
      } else {
        ++failed;
        EXPECT_EQ(o.CropW, 4242);
      }
    }
  EXPECT_GT(failed, 0);
}

TEST(CorruptInput, RandomBytesNeverCrash) {
  std::mt19937 rng(12345);
  const QByteArray good = Bytes(Rich());
  for (int round = 0; round < 3000; ++round) {
    QByteArray bad = good.left(std::uniform_int_distribution<int>(5, int(good.size()))(rng));
    const int changes = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int k = 0; k < changes; ++k)
      bad[std::uniform_int_distribution<int>(4, int(bad.size()) - 1)(rng)] =
          char(std::uniform_int_distribution<int>(0, 255)(rng));
    TOptionsInfo o;
    ReadRecord(bad, o);
    RecordToText(o);
    StreamBytesToText(bad);
  }
}

TEST(CorruptInput, EveryTruncatedTextFailsAndMutatedTextNeverCrashes) {
  const QString good = RecordToText(Rich());
  // Cutting before the closing "end" always fails.
  const qsizetype endAt = good.lastIndexOf(QStringLiteral("end"));
  for (qsizetype n = 0; n < endAt + 2; ++n) {
    TOptionsInfo o;
    o.CropW = 4242;
    EXPECT_FALSE(TextToRecord(good.left(n), o)) << n;
    EXPECT_EQ(o.CropW, 4242);
  }
  std::mt19937 rng(777);
  const char alphabet[] = "'#+=[],.-0123456789 \r\nabcE\x01";
  for (int round = 0; round < 3000; ++round) {
    QString bad = good;
    const int changes = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int k = 0; k < changes; ++k)
      bad[std::uniform_int_distribution<int>(0, int(bad.size()) - 1)(rng)] =
          QLatin1Char(alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 2)(rng)]);
    TOptionsInfo o;
    if (TextToRecord(bad, o)) {
      TOptionsInfo back;
      EXPECT_TRUE(TextToRecord(RecordToText(o), back));
    }
  }
}

}  // namespace
}  // namespace bv
