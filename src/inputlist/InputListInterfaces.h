#pragma once

#include <QString>

namespace bv {

// The buttons of the duplicate question.
enum class DuplicateAnswer { Yes, No, Cancel, YesToAll };

// Asks whether a name already in the Input List is to be replaced. The window brings itself
// to the front and shows a Yes/No/Cancel/Yes to All box; the command line always says Yes.
class IDuplicateQuestion {
 public:
  virtual ~IDuplicateQuestion() = default;
  virtual DuplicateAnswer Ask(const QString& text) = 0;
};

// The small progress window of long list operations (adding, sorting).
class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  // Shows the progress with a label at 0 % and clears the cancel request.
  virtual void Begin(const QString& label) = 0;
  // Sets the percentage; 100 closes the progress window.
  virtual void SetPercent(int percent) = 0;
  // Lets pending window messages run, so the progress repaints and Cancel can be pressed.
  virtual void Pump() {}
  // True once the user asked to cancel.
  virtual bool Cancelled() = 0;
};

}  // namespace bv
