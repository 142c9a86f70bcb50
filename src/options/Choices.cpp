/*
 * Keeps every coded property's choices as fixed tables and hands each one out as a span, with
 * lookups by stored value or by command-line word. The arrays are constexpr in an unnamed
 * namespace and have static storage, so the spans and the Choice pointers the lookups return stay
 * valid for the whole run and are never freed. Entry order is list order, but a stored value is
 * not always the entry's position, so code that maps a list row to a record has to go through the
 * Choice value. Every lookup is a linear scan that stops at the first match.
 */
#include "options/Choices.h"

#include <QStringList>

namespace bv {

namespace {

// Value equals position here. This is the only table that fills in extension, and each extension
// keeps its leading dot so it can be appended to a base name as it stands.
constexpr Choice kOutputFormats[] = {
    {0, "JPEG Format (*.jpg)", "jpg", ".jpg"},      {1, "BMP Format (*.bmp)", "bmp", ".bmp"},
    {2, "GIF Format (*.gif)", "gif", ".gif"},       {3, "PNG Format (*.png)", "png", ".png"},
    {4, "JPEG 2000 Format (*.jp2)", "jp2", ".jp2"}, {5, "TIFF Format (*.tif)", "tif", ".tif"},
};
constexpr Choice kConvertExtCase[] = {{0, "lower", "lower"}, {1, "UPPER", "upper"}};
constexpr Choice kRenameExtCase[] = {
    {0, "NoChange", "nochange"}, {1, "lower", "lower"}, {2, "UPPER", "upper"}};
// Values 5 to 8 are the descending forms of 1 to 4: the caption is put in parentheses and the word
// gets a "-desc" suffix.
constexpr Choice kSort[] = {
    {0, "No Sort", "none"},     {1, "Name", "name"},
    {2, "Size", "size"},        {3, "Date Taken", "date"},
    {4, "Type", "type"},        {5, "(Name)", "name-desc"},
    {6, "(Size)", "size-desc"}, {7, "(Date Taken)", "date-desc"},
    {8, "(Type)", "type-desc"},
};
// Values start at 1, so FindChoice with 0 finds no skin and returns null.
constexpr Choice kSkins[] = {
    {1, "Corona"},
    {2, "MacX"},
    {3, "WinAqua"},
    {4, "Windows Classic"},
    {5, "Windows XP Blue"},
    {6, "Windows XP Green"},
    {7, "Windows XP Silver"},
};
constexpr Choice kJpegDct[] = {{0, "ISLOW"}, {1, "IFAST"}, {2, "FLOAT"}};
constexpr Choice kJpegPhotometric[] = {{0, "(No Change)"}, {1, "RGB"},  {2, "GrayScale"},
                                       {3, "YCbCr"},       {4, "CMYK"}, {5, "YCbCrK"}};
constexpr Choice kBmpCompression[] = {{0, "UNCOMPRESSED"}, {1, "RLE"}};
constexpr Choice kBmpColor[] = {{0, "16M(24bit)"}, {1, "65536"}, {2, "256"}, {3, "16"}, {4, "B/W"}};
constexpr Choice kGifColor[] = {{0, "256"}, {1, "128"}, {2, "64"}, {3, "32"},
                                {4, "16"},  {5, "8"},   {6, "4"},  {7, "B/W"}};
constexpr Choice kPngColor[] = {{0, "16M(24bit)"}, {1, "256"}, {2, "B/W"}};
constexpr Choice kPngCompression[] = {{0, "None"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"},
                                      {5, "5"},    {6, "6"}, {7, "7"}, {8, "8"}, {9, "Max"}};
constexpr Choice kPngFilter[] = {{0, "None"}, {1, "Sub"}, {2, "Paeth"}};
constexpr Choice kJpeg2000Photometric[] = {{0, "RGB"}, {1, "GrayScale"}};
constexpr Choice kTiffCompression[] = {{0, "UNCOMPRESSED"}, {1, "LZW"},     {2, "JPEG"},
                                       {3, "PACKBITS"},     {4, "G3FAX1D"}, {5, "G3FAX2D"},
                                       {6, "G4FAX"}};
constexpr Choice kTiffPhotometric[] = {
    {0, "(No Change)"}, {1, "RGB"},   {2, "RGBPalette(256 Colors)"},
    {3, "CMYK"},        {4, "YCbCr"}, {5, "CIELab"}};
// Entry 7 carries the "(Default)" caption, and it matches the ResizeFilter value of a fresh
// TOptionsInfo.
constexpr Choice kResizeFilters[] = {
    {0, "<None>", "none"},      {1, "Bell", "bell"},
    {2, "Bicubic", "bicubic"},  {3, "Bilinear", "bilinear"},
    {4, "BSpline", "bspline"},  {5, "FastLinear", "fastlinear"},
    {6, "Hermite", "hermite"},  {7, "Lanczos3 (Default)", "lanczos3"},
    {8, "Linear", "linear"},    {9, "Mitchell", "mitchell"},
    {10, "Nearest", "nearest"}, {11, "Triangle", "triangle"},
};
constexpr Choice kBasedSide[] = {{0, "Width"}, {1, "Height"}, {2, "Long Side"}, {3, "Short Side"}};
// The list shows "-90" first, but its stored value is 270, so row 0 has to be mapped to 270 rather
// than 0.
constexpr Choice kRotate[] = {{270, "-90"}, {90, "90"}, {180, "180"}};
constexpr Choice kCropMethod[] = {{0, "In Pixels"}, {1, "In Paper Size"}, {2, "In Aspect Ratio"}};
constexpr Choice kCropUnit[] = {{0, "inch"}, {1, "cm"}};
constexpr Choice kCanvasWAlign[] = {{0, "Left"}, {1, "Right"}, {2, "Both"}};
constexpr Choice kCanvasHAlign[] = {{0, "Top"}, {1, "Bottom"}, {2, "Both"}};
// Values are stored colorDepthIndex codes, not positions: row 0 stores 167 and row 1 stores 256.
constexpr Choice kColorDepth[] = {
    {167, "16.7 Million (24bit)"},
    {256, "256 (8bit)"},
    {128, "128 (7bit)"},
    {64, "64 (6bit)"},
    {32, "32 (5bit)"},
    {16, "16 (4bit)"},
    {8, "8 (3bit)"},
    {4, "4 (2bit)"},
    {2, "2 (1bit)"},
};
constexpr Choice kTextAlign[] = {{0, "Align Left"}, {1, "Center"}, {2, "Align Right"}};
constexpr Choice kPositions[] = {
    {0, "Top-Left"},    {1, "Top-Center"},    {2, "Top-Right"},    {3, "Center"},
    {4, "Bottom-Left"}, {5, "Bottom-Center"}, {6, "Bottom-Right"},
};

}  // namespace

std::span<const Choice> OutputFormatChoices() {
  return kOutputFormats;
}
std::span<const Choice> ConvertExtCaseChoices() {
  return kConvertExtCase;
}
std::span<const Choice> RenameExtCaseChoices() {
  return kRenameExtCase;
}
std::span<const Choice> SortChoices() {
  return kSort;
}
std::span<const Choice> SkinChoices() {
  return kSkins;
}
std::span<const Choice> JpegDctChoices() {
  return kJpegDct;
}
std::span<const Choice> JpegPhotometricChoices() {
  return kJpegPhotometric;
}
std::span<const Choice> BmpCompressionChoices() {
  return kBmpCompression;
}
std::span<const Choice> BmpColorChoices() {
  return kBmpColor;
}
std::span<const Choice> GifColorChoices() {
  return kGifColor;
}
std::span<const Choice> PngColorChoices() {
  return kPngColor;
}
std::span<const Choice> PngCompressionChoices() {
  return kPngCompression;
}
std::span<const Choice> PngFilterChoices() {
  return kPngFilter;
}
std::span<const Choice> Jpeg2000PhotometricChoices() {
  return kJpeg2000Photometric;
}
std::span<const Choice> TiffCompressionChoices() {
  return kTiffCompression;
}
std::span<const Choice> TiffPhotometricChoices() {
  return kTiffPhotometric;
}
std::span<const Choice> ResizeFilterChoices() {
  return kResizeFilters;
}
std::span<const Choice> BasedSideChoices() {
  return kBasedSide;
}
std::span<const Choice> RotateChoices() {
  return kRotate;
}
std::span<const Choice> CropMethodChoices() {
  return kCropMethod;
}
std::span<const Choice> CropUnitChoices() {
  return kCropUnit;
}
std::span<const Choice> CanvasWAlignChoices() {
  return kCanvasWAlign;
}
std::span<const Choice> CanvasHAlignChoices() {
  return kCanvasHAlign;
}
std::span<const Choice> ColorDepthChoices() {
  return kColorDepth;
}
std::span<const Choice> TextAlignChoices() {
  return kTextAlign;
}
std::span<const Choice> PositionChoices() {
  return kPositions;
}

// Returns a pointer into the table, or null when no entry has the value. For example,
// RotateChoices() with 0 gives null, while 270 gives the "-90" entry.
const Choice* FindChoice(std::span<const Choice> choices, int value) {
  for (const Choice& c : choices) {
    if (c.value == value) return &c;
  }
  return nullptr;
}

// Entries without a word are skipped, so a table without words never matches. The comparison
// ignores case, so "PNG" finds the value 3 entry of OutputFormatChoices.
const Choice* FindChoiceByWord(std::span<const Choice> choices, const QString& word) {
  for (const Choice& c : choices) {
    if (c.word != nullptr && word.compare(QLatin1String(c.word), Qt::CaseInsensitive) == 0)
      return &c;
  }
  return nullptr;
}

// Only entries with a word contribute, in table order, and a table without words gives an empty
// string. SortChoices joined with ", " begins "none, name, size".
QString ChoiceWords(std::span<const Choice> choices, const QString& separator) {
  QStringList words;
  for (const Choice& c : choices) {
    if (c.word != nullptr) words << QLatin1String(c.word);
  }
  return words.join(separator);
}

}  // namespace bv
