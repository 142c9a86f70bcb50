#pragma once

#include <QString>

#include "options/IOParas.h"
#include "options/OptionsInfo.h"
#include "options/PropertyTable.h"

namespace bv {

// The page settings record: everything a run is configured with, plus the two option records.
// Member names are the stored property names, in stored order. The two sub-records are
// persisted as records of their own, never inside this one.
struct TResizerSettings {
  int OutputFormat = 0;
  QString OutputFolder;
  bool UsefolderStructure = true;
  bool UseAdvancedOptions = false;
  bool UseRename = false;
  QString RenameFormatString = QStringLiteral("Image#####");
  int CaseNo = 0;
  bool AskBeforeOverwrite = true;
  bool KeepOriginalDate = true;
  bool MainPreviewEnabled = true;
  QString RenameFormatString2 = QStringLiteral("Image#####");
  bool ContinueSN = false;
  int CaseNo2 = 0;
  bool MainPreviewEnabled2 = true;
  TIOParas IOPara;
  TOptionsInfo AdvancedOptions;
  int AdvancedPageNo = 0;
};

template <>
const RecordClass& RecordClassOf<TResizerSettings>();

}  // namespace bv
