#pragma once

#include <QString>
#include <QStringList>

namespace bv {

// Walks a command's arguments: words that are not options, and every word after "--", are
// paths; an option takes its value either as "--name=value" or from the next word.
class ArgScanner {
 public:
  explicit ArgScanner(const QStringList& args) : args_(args) {}

  // Moves to the next option, collecting the paths met on the way; false at the end.
  bool Next(QStringList& paths) {
    while (++i_ < args_.size()) {
      QString arg = args_[i_];
      if (optionsEnded_ || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
        paths << arg;
        continue;
      }
      if (arg == QLatin1String("--")) {
        optionsEnded_ = true;
        continue;
      }
      hasInline_ = arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='));
      if (hasInline_) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        inlineValue_ = arg.mid(eq + 1);
        arg = arg.left(eq);
      }
      option_ = arg;
      return true;
    }
    return false;
  }

  // The current option's name, without an inline value.
  const QString& option() const { return option_; }

  // The current option's value; false when it has none.
  bool Value(QString& out) {
    if (hasInline_) {
      out = inlineValue_;
      return true;
    }
    if (i_ + 1 >= args_.size()) return false;
    out = args_[++i_];
    return true;
  }

  // The usage error of an option given without its value.
  QString Needs() const { return QStringLiteral("'%1' needs a value").arg(option_); }

 private:
  const QStringList& args_;
  qsizetype i_ = -1;
  bool optionsEnded_ = false;
  bool hasInline_ = false;
  QString inlineValue_;
  QString option_;
};

}  // namespace bv
