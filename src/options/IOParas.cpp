/*
 * Describes TIOParas to the property machinery as a single table named "TIOParas". Each of the
 * struct's 23 members has one BV_PROPERTY entry, and the entries follow declaration order. The
 * table is a function-local static, so it is built once on the first call and returned by
 * reference after that, and callers may keep the reference.
 */
#include "options/IOParas.h"

namespace bv {

template <>
const RecordClass& RecordClassOf<TIOParas>() {
  // One entry per property, in stored order.
  // clang-format off
  static const RecordClass table{"TIOParas", {
      BV_PROPERTY(TIOParas, JPEGQuality),
      BV_PROPERTY(TIOParas, JPEGDCT),
      BV_PROPERTY(TIOParas, JPEGUseOriginalQuality),
      BV_PROPERTY(TIOParas, JPEGPhotometric),
      BV_PROPERTY(TIOParas, JPEGSmoothing),
      BV_PROPERTY(TIOParas, JPEGOptimalHuffman),
      BV_PROPERTY(TIOParas, JPEGProgressive),
      BV_PROPERTY(TIOParas, JPEGKeepEXIF),
      BV_PROPERTY(TIOParas, BMPCompression),
      BV_PROPERTY(TIOParas, BMPColor),
      BV_PROPERTY(TIOParas, GIFColor),
      BV_PROPERTY(TIOParas, GIFTransparent),
      BV_PROPERTY(TIOParas, GIFTransColor),
      BV_PROPERTY(TIOParas, GIFInterlaced),
      BV_PROPERTY(TIOParas, PNGColor),
      BV_PROPERTY(TIOParas, PNGCompression),
      BV_PROPERTY(TIOParas, PNGFilter),
      BV_PROPERTY(TIOParas, PNGInterlaced),
      BV_PROPERTY(TIOParas, PNGBackground),
      BV_PROPERTY(TIOParas, JPEG2000Rate),
      BV_PROPERTY(TIOParas, JPEG2000Photometric),
      BV_PROPERTY(TIOParas, TIFFCompression),
      BV_PROPERTY(TIOParas, TIFFPhotometric),
  }};
  // clang-format on
  return table;
}

}  // namespace bv
