/*
 * Loads a watermark image and stamps it onto another image. StampWatermark finds the box with
 * PlaceWatermark. BuildWatermarkLayer then copies the watermark into an RGB-plus-alpha layer,
 * makes a key colour transparent when the watermark has no alpha of its own, rounds corners and
 * adds the shadow. BlendLayer composites the layer at the computed corner with the requested
 * opacity.
 */
#include "imaging/Watermark.h"

#include <cstring>

#include "imaging/ImageIO.h"

namespace bv {

namespace {

// Extra pixels on the right and bottom that hold the shadow; placement and layer both use it, so
// they agree on the box size.
constexpr int kShadowMargin = 3;

bool HasPsdExtension(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string ext = path.substr(path.size() - 4);
  // OR-ing 0x20 folds ASCII upper case to lower case, so ".PSD" and ".Psd" match too; only the
  // last four characters are tested.
  return ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 's' &&
         (ext[3] | 0x20) == 'd';
}

}  // namespace

bool LoadWatermark(const std::string& path, Image& watermark, std::string* error) {
  if (HasPsdExtension(path)) return LoadPsdImage(path, watermark, error);
  LoadOptions opt;
  // Alpha is kept so that a transparent watermark stays transparent when blended.
  opt.autoOrient = true;
  opt.keepAlpha = true;
  return LoadImage(path, watermark, opt, error);
}

BoxPosition PlaceWatermark(int imageWidth, int imageHeight, int watermarkWidth, int watermarkHeight,
                           const WatermarkParams& params) {
  const int r = params.shadow ? kShadowMargin : 0;
  return PlaceBox(params.position, imageWidth, imageHeight, watermarkWidth + r, watermarkHeight + r,
                  params.offsetX, params.offsetY);
}

bool BuildWatermarkLayer(const Image& watermark, const WatermarkParams& params, Image& layer) {
  if (watermark.isEmpty()) return false;
  const int w = watermark.width(), h = watermark.height();
  const int r = params.shadow ? kShadowMargin : 0;
  if (!layer.allocate(w + r, h + r, true)) return false;
  // The margin is transparent; the watermark's pixels go in at (0, 0).
  for (int y = 0; y < layer.height(); ++y) std::memset(layer.alphaRow(y), 0, layer.width());
  for (int y = 0; y < h; ++y) {
    std::memcpy(layer.row(y), watermark.row(y), watermark.rowBytes());
    if (watermark.hasAlpha())
      std::memcpy(layer.alphaRow(y), watermark.alphaRow(y), std::size_t(w));
    else
      std::memset(layer.alphaRow(y), 255, std::size_t(w));
  }
  if (!watermark.hasAlpha()) {
    // Without an alpha plane of its own, a key colour says what is transparent.
    const Rgb key = params.background ? kWatermarkKey : watermark.pixel(w - 1, h - 1);
    KeyColorToTransparent(layer, key);
    if (params.background && params.round) ClipLayer(layer, w, h, true);
  }
  // The shadow comes last, so it is cast by the final transparent shape, rounded corners included.
  if (params.shadow) AddLayerShadow(layer, Rgb{0, 0, 0}, 1, 1, 1);
  return true;
}

bool StampWatermark(Image& image, const Image& watermark, const WatermarkParams& params) {
  if (image.isEmpty() || watermark.isEmpty()) return false;
  // A zero or negative opacity would draw nothing, so the image is left untouched and the call
  // still succeeds.
  if (params.opacity <= 0) return true;
  const BoxPosition at =
      PlaceWatermark(image.width(), image.height(), watermark.width(), watermark.height(), params);
  Image layer;
  if (!BuildWatermarkLayer(watermark, params, layer)) return false;
  BlendLayer(image, layer, at.x, at.y, params.opacity);
  return true;
}

}  // namespace bv
