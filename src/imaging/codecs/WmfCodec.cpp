#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/codecs/Codecs.h"
#include "imaging/codecs/WmfCommon.h"
#include "imaging/codecs/WmfHelper.h"

namespace bv::codecs {

namespace {

constexpr int kDefaultTimeoutMs = 30'000;
// After a kill the process is gone at once; this only bounds a wait that should be instant.
constexpr int kReapMs = 5'000;
constexpr int kMaxMessageChars = 200;

QMutex& OverrideMutex() {
  static QMutex m;
  return m;
}
QString& HelperOverride() {
  static QString path;
  return path;
}
std::atomic<int> g_timeoutMs{0};

bool IsProgram(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

QString HelperName() {
#ifdef _WIN32
  return QStringLiteral("brisvane-wmf.exe");
#else
  return QStringLiteral("brisvane-wmf");
#endif
}

// The folder of the running program, also without an application object (tests, tools).
// Found once: the application's own lookup is not meant for several workers at a time.
QString ProgramDir() {
  static const QString dir = [] {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
  }();
  return dir;
}

std::uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) |
         (std::uint32_t(u[3]) << 24);
}

// The first line the renderer wrote to standard error, bounded.
std::string FirstLine(const QByteArray& text) {
  QByteArray line = text.left(text.indexOf('\n')).trimmed();
  if (line.size() > kMaxMessageChars) line.truncate(kMaxMessageChars);
  return line.toStdString();
}

// Checks the renderer's picture against the layout and the reader's limits before it becomes
// an image; anything else is a failed rendering.
bool TakeResult(const QByteArray& out, Image& img, std::string& error) {
  error = "WMF: invalid renderer output";
  if (std::size_t(out.size()) < kWmfResultHeaderBytes ||
      std::memcmp(out.constData(), kWmfResultMagic, sizeof kWmfResultMagic) != 0)
    return false;
  const std::uint32_t width = Le32(out.constData() + 8);
  const std::uint32_t height = Le32(out.constData() + 12);
  const std::uint32_t flags = Le32(out.constData() + 16);
  if (width < 1 || height < 1 || width > std::uint32_t(kWmfMaxRenderedSide) ||
      height > std::uint32_t(kWmfMaxRenderedSide) || (flags & ~kWmfResultHasAlpha) != 0 ||
      std::int64_t(width) * height > ImageLimits::kMaxPixels)
    return false;
  const bool alpha = (flags & kWmfResultHasAlpha) != 0;
  const std::size_t count = std::size_t(width) * height;
  if (std::size_t(out.size()) != kWmfResultHeaderBytes + count * (alpha ? 4 : 3)) return false;
  if (!img.allocate(int(width), int(height), alpha)) {
    error = "WMF: image too large";
    return false;
  }
  const char* p = out.constData() + kWmfResultHeaderBytes;
  std::memcpy(img.data(), p, count * 3);
  if (alpha) std::memcpy(img.alphaData(), p + count * 3, count);
  error.clear();
  return true;
}

}  // namespace

QString WmfHelperPath() {
  {
    QMutexLocker lock(&OverrideMutex());
    if (!HelperOverride().isEmpty())
      return IsProgram(HelperOverride()) ? HelperOverride() : QString();
  }
  if (const QString dir = ProgramDir(); !dir.isEmpty()) {
    const QString beside = dir + QLatin1Char('/') + HelperName();
    if (IsProgram(beside)) return beside;
  }
#ifdef BRISVANE_WMF_HELPER
  if (const QString built = QStringLiteral(BRISVANE_WMF_HELPER); IsProgram(built)) return built;
#endif
  return {};
}

void SetWmfHelperPathForTesting(const QString& path) {
  QMutexLocker lock(&OverrideMutex());
  HelperOverride() = path;
}

void SetWmfTimeoutForTesting(int milliseconds) { g_timeoutMs = std::max(0, milliseconds); }

// The metafile player is not robust against hostile files, so it runs in brisvane-wmf, which
// bounds its own memory and processor time; this side bounds the wall-clock time, kills a
// renderer that takes longer and trusts nothing of its output it has not checked.
bool ReadWmf(const std::uint8_t* data, std::size_t size, Image& img, std::string& error) {
  img.clearPixels();
  if (!data || size < 18) {
    error = "WMF: invalid file size";
    return false;
  }
  if (size > kWmfMaxInputBytes) {
    error = "WMF: file too large";
    return false;
  }
  std::vector<std::uint8_t> copy;
  try {
    copy.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    error = "WMF: out of memory";
    return false;
  }
  if (!CheckWmfRecords(copy, error)) return false;

  const QString helper = WmfHelperPath();
  if (helper.isEmpty()) {
    error = "WMF renderer not found";
    return false;
  }
  const int timeoutMs = g_timeoutMs.load() > 0 ? g_timeoutMs.load() : kDefaultTimeoutMs;
  QDeadlineTimer deadline(timeoutMs);
  QProcess process;
  process.start(helper, {}, QIODevice::ReadWrite);
  if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime())))) {
    process.kill();
    process.waitForFinished(kReapMs);
    error = "WMF: cannot start the renderer";
    return false;
  }
  process.write(reinterpret_cast<const char*>(copy.data()), qint64(copy.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))) &&
      process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(kReapMs);
    error = "WMF: renderer timed out";
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit) {
    error = "WMF: renderer crashed";
    return false;
  }
  if (process.exitCode() != 0) {
    error = FirstLine(process.readAllStandardError());
    if (error.empty()) error = "WMF: cannot render metafile";
    return false;
  }
  if (!TakeResult(process.readAllStandardOutput(), img, error)) return false;
  img.params.fileType = FileType::WMF;
  img.params.bitsPerSample = 8;
  img.params.samplesPerPixel = 3;
  img.params.dpiX = img.params.dpiY = kWmfRenderDpi;
  return true;
}

}  // namespace bv::codecs
