#pragma once

#include "imaging/Color.h"
#include "options/PropertyTable.h"

namespace bv {

// Output format parameters, one group per output format. Member names are the stored
// property names; the defaults are those of a fresh record.
struct TIOParas {
  int JPEGQuality = 90;
  int JPEGDCT = 0;
  bool JPEGUseOriginalQuality = false;
  int JPEGPhotometric = 0;
  int JPEGSmoothing = 0;
  bool JPEGOptimalHuffman = false;
  bool JPEGProgressive = false;
  bool JPEGKeepEXIF = true;
  int BMPCompression = 0;
  int BMPColor = 0;
  int GIFColor = 0;
  bool GIFTransparent = false;
  Color GIFTransColor = clWhite;
  bool GIFInterlaced = false;
  int PNGColor = 0;
  int PNGCompression = 6;
  int PNGFilter = 0;
  bool PNGInterlaced = false;
  Color PNGBackground = clWhite;
  int JPEG2000Rate = 800;
  int JPEG2000Photometric = 0;
  int TIFFCompression = 0;
  int TIFFPhotometric = 0;
};

template <>
const RecordClass& RecordClassOf<TIOParas>();

}  // namespace bv
