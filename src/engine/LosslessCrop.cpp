/*
 * Decides when a JPEG conversion can be a crop without re-encoding, and performs it. The crop
 * rectangle is computed on the upright picture, mapped into the file's stored orientation, and
 * snapped to the file's crop grid before the crop. The resolution is then patched, first from the
 * paper size and then from the DPI option. A patch that fails is recorded as a step failure and
 * does not fail the crop.
 */
#include "engine/LosslessCrop.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/GeometrySteps.h"
#include "imaging/LosslessJpeg.h"
#include "imaging/Metadata.h"
#include "imaging/Rounding.h"

namespace bv {

bool IsLosslessCropCase(int outputFormat, bool useAdvancedOptions, const TOptionsInfo& o) {
  // A pixel crop at a given X/Y position is excluded.
  if (outputFormat != 0 || !useAdvancedOptions || !o.UseCrop || !o.CropLossless) return false;
  if (o.CropMethod == 0 && o.CropUseXY) return false;
  // Any other active step would change the pixels, so it rules out the lossless path.
  return !(o.UseResize || o.UseRotate || o.UseCanvasResize || o.UseEffects || o.UseText ||
           o.UseWatermark || o.UseColorDepth || o.UseBorder);
}

bool LosslessCropJpeg(const std::vector<std::uint8_t>& input, int W, int H, int orientation,
                      const TOptionsInfo& o, LosslessCropOutput& out, std::string& error) {
  // Resetting the output first means no failures or paper flag from an earlier call are carried
  // over.
  out = {};
  JpegCropFacts facts;
  if (!ReadJpegCropFacts(input.data(), input.size(), facts, error)) return false;
  const CropRect r = ComputeCropRect(W, H, CropParamsFrom(o));

  // The paper's sides in inches, matched to the rectangle's long side.
  double pw = -1, ph = -1;
  if (o.CropMethod == 1) {
    pw = DecimalTextValue(o.CropPW);
    ph = DecimalTextValue(o.CropPH);
    if (o.CropUnit == 1) {
      // Centimetres are converted to inches.
      pw /= 2.54;
      ph /= 2.54;
    }
    // The longer paper side is matched to the longer side of the rectangle: a 3000x2000 rectangle
    // on 4x6 paper gives pw 6 and ph 4. A square rectangle keeps the order as entered.
    if ((r.width > r.height && pw <= ph) || (r.width < r.height && pw >= ph)) std::swap(pw, ph);
  }

  if (r.width <= 0 || r.height <= 0) {
    out.jpeg = input;  // no rectangle: nothing to crop
  } else {
    // The box holds inclusive corners, so x 10 with width 100 spans columns 10 to 109.
    const PixelBox upright{r.x, r.y, r.x + r.width - 1, r.y + r.height - 1};
    const PixelBox stored =
        SnapToCropGrid(MapRectToStoredOrientation(upright, W, H, orientation), facts.width,
                       facts.height, facts.gridWidth, facts.gridHeight);
    if (!LosslessJpegCrop(input.data(), input.size(), stored, out.jpeg, error)) return false;
    if (pw > 0 && ph > 0) {
      // The stored width lies along the paper's height when the file is stored turned.
      const double side = orientation >= 5 && orientation <= 8 ? ph : pw;
      // The DPI is the stored width over the paper side in inches, rounded half to even and
      // clamped to the int range; for example 1800 px over 6 in gives 300.
      const int dpi =
          int(std::clamp<std::int64_t>(RoundToEven(double(stored.width()) / side), 0, 0x7FFFFFFF));
      std::string why;
      if (!PatchJpegResolution(out.jpeg, dpi, dpi, why))
        out.failures.push_back({"crop", kPatchFailedMessage});
      out.paperSize = true;
    }
  }
  // This runs after the paper patch, so an active DPI option overrides the DPI that the paper size
  // gave.
  if (o.UseDPI && o.DPIX > 0 && o.DPIY > 0) {
    std::string why;
    if (!PatchJpegResolution(out.jpeg, o.DPIX, o.DPIY, why))
      out.failures.push_back({"DPI", kPatchFailedMessage});
  }
  return true;
}

}  // namespace bv
