#pragma once

#include <QString>
#include <optional>
#include <span>

namespace bv {

// One choice of a coded property: the stored value, the caption its list or radio button shows,
// and where it applies the command-line word and the file extension.
struct Choice {
  int value;
  const char* caption;
  const char* word = nullptr;       // command-line word (lower case)
  const char* extension = nullptr;  // file extension with its dot
};

// The choices of each coded property, in the order their list shows them. Every list, combo box,
// writer mapping and command-line parser reads these tables; no second copy exists.
std::span<const Choice> OutputFormatChoices();    // OutputFormat: "JPEG Format (*.jpg)" ...
std::span<const Choice> ConvertExtCaseChoices();  // CaseNo: "lower", "UPPER"
std::span<const Choice> RenameExtCaseChoices();   // CaseNo2: "NoChange", "lower", "UPPER"
std::span<const Choice> SortChoices();            // "Sort Files By:"
std::span<const Choice> SkinChoices();            // SkinNo 1..7
// Output format parameters.
std::span<const Choice> JpegDctChoices();              // JPEGDCT
std::span<const Choice> JpegPhotometricChoices();      // JPEGPhotometric
std::span<const Choice> BmpCompressionChoices();       // BMPCompression
std::span<const Choice> BmpColorChoices();             // BMPColor
std::span<const Choice> GifColorChoices();             // GIFColor
std::span<const Choice> PngColorChoices();             // PNGColor
std::span<const Choice> PngCompressionChoices();       // PNGCompression
std::span<const Choice> PngFilterChoices();            // PNGFilter
std::span<const Choice> Jpeg2000PhotometricChoices();  // JPEG2000Photometric
std::span<const Choice> TiffCompressionChoices();      // TIFFCompression
std::span<const Choice> TiffPhotometricChoices();      // TIFFPhotometric
// Advanced options.
std::span<const Choice> ResizeFilterChoices();  // ResizeFilter
std::span<const Choice> BasedSideChoices();     // BasedSideNo
std::span<const Choice> RotateChoices();        // RotateIndex radios "-90", "90", "180"
std::span<const Choice> CropMethodChoices();    // CropMethod
std::span<const Choice> CropUnitChoices();      // CropUnit
std::span<const Choice> CanvasWAlignChoices();  // canvasWAlign
std::span<const Choice> CanvasHAlignChoices();  // canvasHAlign
std::span<const Choice> ColorDepthChoices();    // colorDepthIndex radios
std::span<const Choice> TextAlignChoices();     // TextAlign buttons
std::span<const Choice> PositionChoices();      // TextPosition, WaterPosition

// The choice with this value, or none.
const Choice* FindChoice(std::span<const Choice> choices, int value);
// The choice whose command-line word is `word` (case-insensitive), or none.
const Choice* FindChoiceByWord(std::span<const Choice> choices, const QString& word);
// The command-line words of a table joined by `separator` ("jpg, bmp, gif ...").
QString ChoiceWords(std::span<const Choice> choices, const QString& separator);

}  // namespace bv
