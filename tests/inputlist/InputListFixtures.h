#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

#include "inputlist/InputList.h"

// Readable QString values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace bv::test {

// Writes a file of `size` bytes, making its folders; returns its path.
QString WriteFile(const QString& path, qint64 size = 1);

// Sets a file's last-write time.
void SetModified(const QString& path, const QDateTime& when);

// Writes a small JPEG; non-empty dates ("YYYY:MM:DD HH:MM:SS") go into its Exif block.
QString WriteJpeg(const QString& path, const char* dateTimeOriginal = nullptr,
                  const char* dateTimeDigitized = nullptr);

// The display names of a level, in order.
QStringList Names(const std::vector<std::unique_ptr<TInputNode>>& level);

// The tree as indented lines: "name" for files, "name/" for folders, two blanks per depth.
QStringList Outline(const TInputList& list);

// A question that answers from a script and records the texts it was asked.
class ScriptedQuestion : public IDuplicateQuestion {
 public:
  explicit ScriptedQuestion(std::vector<DuplicateAnswer> answers) : answers_(std::move(answers)) {}
  DuplicateAnswer Ask(const QString& text) override {
    asked.append(text);
    if (next_ < answers_.size()) return answers_[next_++];
    return DuplicateAnswer::No;
  }
  QStringList asked;

 private:
  std::vector<DuplicateAnswer> answers_;
  std::size_t next_ = 0;
};

// A progress that asks to cancel once it has been polled `cancelAfter` times (never for -1).
class FakeProgress : public IProgressSink {
 public:
  explicit FakeProgress(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}
  void Begin(const QString& text) override { labels.append(text); }
  void SetPercent(int p) override { percents.push_back(p); }
  bool Cancelled() override { return cancelAfter_ >= 0 && ++polls_ > cancelAfter_; }
  QStringList labels;
  std::vector<int> percents;

 private:
  int cancelAfter_;
  int polls_ = 0;
};

}  // namespace bv::test
