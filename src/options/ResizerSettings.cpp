/*
 * Builds the persisted property table of TResizerSettings, with stored names taken from the member
 * names in table order.
 */
#include "options/ResizerSettings.h"

namespace bv {

// The two RenameFormatString entries are of WideString kind. RecordToStream and ApplyValue handle
// WideString exactly like String, so on write the string rule chooses the encoding.
template <>
const RecordClass& RecordClassOf<TResizerSettings>() {
  // One entry per property, in stored order.
  // clang-format off
  static const RecordClass table{"TResizerSettings", {
      BV_PROPERTY(TResizerSettings, OutputFormat),
      BV_PROPERTY(TResizerSettings, OutputFolder),
      BV_PROPERTY(TResizerSettings, UsefolderStructure),
      BV_PROPERTY(TResizerSettings, UseAdvancedOptions),
      BV_PROPERTY(TResizerSettings, UseRename),
      BV_WIDE_PROPERTY(TResizerSettings, RenameFormatString),
      BV_PROPERTY(TResizerSettings, CaseNo),
      BV_PROPERTY(TResizerSettings, AskBeforeOverwrite),
      BV_PROPERTY(TResizerSettings, KeepOriginalDate),
      BV_PROPERTY(TResizerSettings, MainPreviewEnabled),
      BV_WIDE_PROPERTY(TResizerSettings, RenameFormatString2),
      BV_PROPERTY(TResizerSettings, ContinueSN),
      BV_PROPERTY(TResizerSettings, CaseNo2),
      BV_PROPERTY(TResizerSettings, MainPreviewEnabled2),
      BV_PROPERTY(TResizerSettings, IOPara),
      BV_PROPERTY(TResizerSettings, AdvancedOptions),
      BV_PROPERTY(TResizerSettings, AdvancedPageNo),
  }};
  // clang-format on
  return table;
}

}  // namespace bv
