#pragma once

#include <QImage>
#include <QStringList>

#include "imaging/Image.h"
#include "imaging/TextDraw.h"
#include "imaging/Watermark.h"

namespace bv {

// The layers the design previews of the advanced options dialog show. They are built with the
// operations the conversion uses; only what the previews do differently is here.

// The key colour of the preview's text bitmap without background: RGB(11, 13, 17).
inline constexpr Rgb kPreviewTextKey{11, 13, 17};

// The text layer of the preview: the lines as typed (no variables expanded, no wrapping), each
// padded with a blank on both sides, drawn smoothed in the text colour on the background colour
// (or the key colour), lines (line height + 3) apart from y = 2; then clipped (rounded corners
// with `round`), keyed and shadowed as the text stamp is. The layer is 3 pixels wider and higher
// with a shadow. False when it cannot be drawn (no GUI application, a box beyond the limits).
bool BuildTextPreviewLayer(const QStringList& lines, const TextStampParams& params, Image& layer);

// The watermark layer of the preview: the conversion's layer, except that the shadow is offset
// 2 pixels right and down (the conversion's is 1). False when memory runs out.
bool BuildWatermarkPreviewLayer(const Image& watermark, const WatermarkParams& params,
                                Image& layer);

// The image as a QImage for painting (ARGB32, straight alpha; opaque without an alpha plane).
QImage ToQImage(const Image& image);

}  // namespace bv
