/*
 * Maps each outcome to the word the progress list, command line and reports show; a value outside
 * the enumeration falls out of the switch and yields an empty string.
 */
#include "engine/Outcome.h"

namespace bv {

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Processing: return QStringLiteral("Processing");
    case Outcome::NotExist: return QStringLiteral("Not Exist");
    case Outcome::Skipped: return QStringLiteral("Skipped");
    case Outcome::Canceled: return QStringLiteral("Canceled");
    case Outcome::UnknownFormat: return QStringLiteral("Unknown format");
    case Outcome::Failed: return QStringLiteral("Failed");
    case Outcome::Replaced: return QStringLiteral("Replaced");
    case Outcome::OK: return QStringLiteral("OK");
  }
  return QString();
}

}  // namespace bv
