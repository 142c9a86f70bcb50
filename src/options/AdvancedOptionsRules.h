#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "options/Choices.h"
#include "options/OptionsInfo.h"

namespace bv {

// The rules the advanced options dialog applies to its values, kept apart from its widgets so
// that they can be called (and tested) without a window.

// The dialog's pages in their fixed order; a failing check brings its page to front by index.
enum AdvancedPage : int {
  kResizePage = 0,
  kRotatePage = 1,
  kCropPage = 2,
  kCanvasPage = 3,
  kColorDepthPage = 4,
  kAdjustmentsPage = 5,
  kDpiPage = 6,
  kTextPage = 7,
  kWatermarkPage = 8,
  kBorderPage = 9,
  kAdvancedPageCount = 10,
};

// The tab captions by page, exactly as shown (several end in two blanks).
std::span<const char* const> AdvancedPageCaptions();

// True when `page` is the index of one of the pages.
constexpr bool IsAdvancedPage(int page) {
  return page >= 0 && page < kAdvancedPageCount;
}

// --- checks before the values are committed ------------------------------------------------

struct OptionsCheckFailure {
  int page = 0;
  QString message;
};

inline const QString kResizeSizeMessage =
    QStringLiteral("New size in Resize tab must be greater than 0.");
inline const QString kResizePercentMessage =
    QStringLiteral("Percentage in Resize tab must be greater than 0.");
inline const QString kResizeSideMessage =
    QStringLiteral("The number of pixels in Resize tab must be greater than 0.");
inline const QString kRotateMessage = QStringLiteral("No function is selected in Rotate tab.");
inline const QString kCropMessage =
    QStringLiteral("Width and Height in Crop tab must be greater than 0.");
inline const QString kCanvasMessage =
    QStringLiteral("Width and Height in Canvas tab must be greater than 0.");
inline const QString kDpiMessage = QStringLiteral("DPI must be greater than 0.");
inline const QString kTextMessage = QStringLiteral("No text is defined in Text tab.");
inline const QString kWatermarkMessage =
    QStringLiteral("Image file does not exist in Watermark tab.");
inline const QString kOverwriteOptionsFileQuestion =
    QStringLiteral("Do you want to overwrite this file?");
inline const QString kOptionsFileFilter = QStringLiteral("Converter Configuration File (*.ccf)");

// The seven checks of the dialog's values, in order (resize, flip/rotate, crop, canvas, DPI,
// text, watermark); the first that fails, or none. Percentages and crop values are compared
// after rounding to an integer (halves to even), so 0.4 % or a 0.4-inch paper fails.
std::optional<OptionsCheckFailure> CheckAdvancedOptions(const TOptionsInfo& values);

// True when the text holds nothing but blanks and control characters.
bool IsBlankText(const QString& text);

// --- conversions between the record and the controls -----------------------------------------

// Percentages are stored multiplied by 1000; the controls show percent with three decimals.
double PercentFromStored(int stored);
int StoredPercent(double percent);

// The value whose radio button or alignment button shows a stored value: RotateIndex 90 and 180
// show as themselves, anything else as "-90" (270); colorDepthIndex values of the table show as
// themselves, anything else as 24-bit (167); TextAlign 0 and 1 as themselves, anything else as
// right (2).
int RotateRadioValue(int rotateIndex);
int ColorDepthRadioValue(int colorDepthIndex);
int TextAlignValue(int textAlign);

// The text of the font label: a blank, the font name, a comma, the size, then ", Bold",
// ", Italic", ", Underline", ", StrikeOut" for each style present (" Verdana,28, Bold").
QString FontLabelText(const QString& family, int size, FontStyles styles);

// --- preset lists ---------------------------------------------------------------------------

// Each list starts with its prompt item, which the list shows again after every choice.
inline const QString kPickStandardSize = QStringLiteral("<Pick a Standard Size>");
inline const QString kPickPresetPercentage = QStringLiteral("<Pick a Preset Percentage>");

QStringList ResizeStandardSizes();  // "<Pick a Standard Size>", "100 x 75", ... "Screen Size"
QStringList CropStandardSizes();    // the crop and canvas pages' shorter list
QStringList OneSideSizes();         // "<Pick a Standard Size>", "100", ... "Screen Height"
// The preset percentages after the prompt: "25%" 25 ... "500%" 500.
std::span<const Choice> PresetPercentages();

// The size a standard size item sets: "Screen Size" gives the screen's size; any other item is
// split at its first "x" and the trimmed parts read as integers (800 and 600 when unreadable).
// None for the prompt.
std::optional<QSize> StandardSizeOf(const QString& item, QSize screen);
// The length a one-side item sets: "Screen Width" and "Screen Height" give the screen's, any
// other item its number (800 when unreadable). None for the prompt.
std::optional<int> OneSideSizeOf(const QString& item, QSize screen);

// --- the copy kept aside around the conversion preview -----------------------------------------

// The record as a property stream, and back. Restoring gives back every value exactly, the empty
// texts and zero reals that a stream leaves out included (they are not taken from the defaults).
QByteArray StoreOptionsAside(const TOptionsInfo& record);
bool RestoreOptionsAside(const QByteArray& stream, TOptionsInfo& record);

}  // namespace bv
