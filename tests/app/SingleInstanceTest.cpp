/*
 * Tests that a TSingleInstance name in a given folder can be held by only one object at a time,
 * that a refused start can still reach the holder through activationRequested, and that the name
 * is free again once the holder is destroyed. A second test checks that a lock file and a
 * socket-named file left in the folder do not stop a start. A last test checks that
 * DecimalPointLocale changes only a comma decimal point.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "app/ProcessLocale.h"
#include "app/SingleInstance.h"

namespace bv {
namespace {

// Lets queued socket events run until `done` holds or a second has passed.
template <class F>
bool ProcessUntil(F done) {
  // The timer caps the wait at 1000 ms. Each processEvents call blocks for at most 20 ms, so
  // `done` is checked again about every 20 ms.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // `done` is checked once more, so a condition that became true during the last pass is still
  // reported.
  return done();
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt allows one application object per process. One is made only when none exists, and app_
    // destroys it with the fixture.
    if (QCoreApplication::instance() == nullptr) {
      // QCoreApplication keeps references to argc and argv, so they are static and outlive the
      // object.
      static int argc = 1;
      static char name[] = "test_app";
      static char* argv[] = {name, nullptr};
      app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
  }
  std::unique_ptr<QCoreApplication> app_;
  // Each test gets a fresh folder, so lock and socket files from one test never reach another.
  QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, SecondStartSignalsTheFirstAndAThirdCanTakeOverAfterIt) {
  int activations = 0;
  {
    // The inner block ends the lives of first, second and other before `later` tries the same
    // name.
    TSingleInstance first(QStringLiteral("Test_Resizer"), dir.path());
    QObject::connect(&first, &TSingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.TryBecomePrimary());

    TSingleInstance second(QStringLiteral("Test_Resizer"), dir.path());
    EXPECT_FALSE(second.TryBecomePrimary());
    EXPECT_TRUE(second.SignalPrimary());
    // The signal arrives through queued socket events, so the count is read only after
    // ProcessUntil has let them run.
    EXPECT_TRUE(ProcessUntil([&] { return activations == 1; }));
    // Another name is another program.
    TSingleInstance other(QStringLiteral("Other_Resizer"), dir.path());
    EXPECT_TRUE(other.TryBecomePrimary());
  }
  TSingleInstance later(QStringLiteral("Test_Resizer"), dir.path());
  // This succeeds only because first was destroyed at the end of the block.
  EXPECT_TRUE(later.TryBecomePrimary());
  // With nobody listening, signalling fails rather than hangs.
  TSingleInstance nobody(QStringLiteral("None_Resizer"), dir.path());
  // None_Resizer has no primary, so SignalPrimary(200) must return false instead of blocking.
  EXPECT_FALSE(nobody.SignalPrimary(200));
}

TEST_F(SingleInstanceTest, LeftoversOfACrashedInstanceDoNotBlockTheStart) {
  // The lock of a process that no longer runs, and a socket file nobody listens on.
  QFile lock(dir.filePath(QStringLiteral("Test_Resizer.lock")));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write("2147483000\nbrisvane\n\n");
  lock.close();
  // An empty regular file takes the name the socket would use, so the start has to deal with a
  // file already there.
  QFile socket(dir.filePath(QStringLiteral("Test_Resizer")));
  ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
  socket.close();

  int activations = 0;
  TSingleInstance first(QStringLiteral("Test_Resizer"), dir.path());
  QObject::connect(&first, &TSingleInstance::activationRequested, [&] { ++activations; });
  // TryBecomePrimary must succeed despite both leftover files, and it must still receive the
  // signal sent at 75.
  ASSERT_TRUE(first.TryBecomePrimary());
  TSingleInstance second(QStringLiteral("Test_Resizer"), dir.path());
  EXPECT_TRUE(second.SignalPrimary());
  EXPECT_TRUE(ProcessUntil([&] { return activations == 1; }));
}

TEST(ProcessLocale, OnlyTheDecimalPointIsFixed) {
  // A locale writing "." keeps its own grouping; one writing "," gives way to "." and ",".
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  // English keeps its own grouping: 1131 becomes "1,131".
  EXPECT_EQ(DecimalPointLocale(us).toString(1131), QStringLiteral("1,131"));
  const QLocale ch(QLocale::German, QLocale::Switzerland);
  // Swiss German already writes ".", so it comes back equal to the input.
  EXPECT_EQ(DecimalPointLocale(ch), ch);
  const QLocale de(QLocale::German, QLocale::Germany);
  // German writes "1,5" and groups with ".". The fixed locale writes "1.5" and "1,131" and parses
  // "2.25" as 2.25.
  const QLocale fixed = DecimalPointLocale(de);
  EXPECT_EQ(fixed.toString(1.5, 'f', 1), QStringLiteral("1.5"));
  EXPECT_EQ(fixed.toString(1131), QStringLiteral("1,131"));
  EXPECT_EQ(fixed.toDouble(QStringLiteral("2.25")), 2.25);
}

}  // namespace
}  // namespace bv
