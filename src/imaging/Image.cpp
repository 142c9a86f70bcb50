/*
 * Manages the Image's pixel buffers. allocate checks the size against ImageLimits and catches
 * bad_alloc, so every failure leaves an empty image. pixels_ holds width × height × 3 bytes and
 * alpha_ holds width × height bytes or nothing, and every method here keeps both sizes in step
 * with width_ and height_. Alpha can be added, dropped or blended away. swapPixels lets
 * whole-buffer operations replace the storage, and cropInPlace shrinks the image inside its
 * existing buffers.
 */
#include "imaging/Image.h"

#include <cstring>
#include <new>

namespace bv {

// The switch names every enumerator. The final return covers values cast into the enum from
// outside its list.
const char* FileTypeName(FileType t) {
  switch (t) {
    case FileType::Unknown: return "unknown";
    case FileType::TIFF: return "TIFF";
    case FileType::GIF: return "GIF";
    case FileType::JPEG: return "JPEG";
    case FileType::PCX: return "PCX";
    case FileType::BMP: return "BMP";
    case FileType::ICO: return "ICO";
    case FileType::CUR: return "CUR";
    case FileType::PNG: return "PNG";
    case FileType::WMF: return "WMF";
    case FileType::EMF: return "EMF";
    case FileType::TGA: return "TGA";
    case FileType::PXM: return "PXM";
    case FileType::JP2: return "JPEG 2000";
    case FileType::J2K: return "J2K";
    case FileType::PSD: return "PSD";
    case FileType::HEIF: return "HEIF";
    case FileType::AVIF: return "AVIF";
    case FileType::WEBP: return "WebP";
    case FileType::JXL: return "JPEG XL";
    case FileType::RAW: return "camera RAW";
  }
  return "unknown";
}

bool Image::allocate(int width, int height, bool withAlpha) {
  // Clearing first leaves the image empty on every failure path. It also lets the resize below
  // take a fresh block from the zeroing allocator.
  clearPixels();
  if (width <= 0 || height <= 0 || width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide)
    return false;
  // The product is taken in 64 bits because 131072 × 131072 overflows int before the kMaxPixels
  // test.
  const std::int64_t pixels = std::int64_t(width) * std::int64_t(height);
  if (pixels > ImageLimits::kMaxPixels) return false;
  try {
    // For example, 1000 × 800 gives 2,400,000 colour bytes and, with alpha, 800,000 alpha bytes.
    pixels_.resize(std::size_t(pixels) * 3);  // zero, from the allocator
    if (withAlpha) alpha_.assign(std::size_t(pixels), 255);
  } catch (const std::bad_alloc&) {
    clearPixels();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void Image::clearPixels() {
  // Swapping with an empty temporary releases the capacity, which clear() would keep.
  decltype(pixels_)().swap(pixels_);
  std::vector<std::uint8_t>().swap(alpha_);
  width_ = height_ = 0;
}

void Image::reset() {
  clearPixels();
  params = IOParams{};
  background = clWhite;
}

bool Image::addAlpha() {
  // An image that already has alpha returns true. An empty image returns false and gains no plane.
  if (hasAlpha() || isEmpty()) return !isEmpty();
  try {
    alpha_.assign(std::size_t(width_) * std::size_t(height_), 255);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void Image::removeAlpha() { std::vector<std::uint8_t>().swap(alpha_); }

void Image::blendAlphaOnto(Color backgroundColor) {
  if (!hasAlpha()) return;
  const int br = ColorRed(backgroundColor), bg = ColorGreen(backgroundColor),
            bb = ColorBlue(backgroundColor);
  const std::size_t n = std::size_t(width_) * std::size_t(height_);
  std::uint8_t* p = pixels_.data();
  const std::uint8_t* a = alpha_.data();
  for (std::size_t i = 0; i < n; ++i, p += 3) {
    const int al = a[i];
    // Example: c 200, background 255, alpha 128 gives 255 + ((-55 × 131072) >> 18) = 255 - 28 =
    // 227.
    p[0] = BlendChannel(p[0], br, al);
    p[1] = BlendChannel(p[1], bg, al);
    p[2] = BlendChannel(p[2], bb, al);
  }
  removeAlpha();
}

bool Image::alphaUsed() const {
  // An image without an alpha plane loops over nothing and returns false.
  for (std::uint8_t v : alpha_)
    if (v != 255) return true;
  return false;
}

void Image::setRowFromRgba(int y, const std::uint8_t* rgba) {
  std::uint8_t* d = row(y);
  // The caller must have added the alpha plane, and rgba must hold width × 4 bytes.
  std::uint8_t* a = alphaRow(y);
  for (int x = 0; x < width_; ++x, rgba += 4, d += 3) {
    d[0] = rgba[0];
    d[1] = rgba[1];
    d[2] = rgba[2];
    a[x] = rgba[3];
  }
}

void Image::swapPixels(Image& other) {
  // Dimensions move with the buffers. params and background stay with their own images.
  pixels_.swap(other.pixels_);
  alpha_.swap(other.alpha_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
}

bool Image::cropInPlace(int x, int y, int w, int h) {
  // Testing x > width_ - w rather than x + w > width_ avoids overflow. With width 100, x 90 and w
  // 20, 90 > 80 rejects the crop.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x > width_ - w || y > height_ - h) return false;
  // Each row moves to an address no later than its own, so copying in order is safe.
  const std::size_t oldRow = rowBytes(), newRow = std::size_t(w) * 3;
  for (int r = 0; r < h; ++r) {
    std::memmove(pixels_.data() + std::size_t(r) * newRow,
                 pixels_.data() + std::size_t(y + r) * oldRow + std::size_t(x) * 3, newRow);
  }
  // Shrinking keeps the bytes already moved to the front.
  pixels_.resize(newRow * std::size_t(h));
  if (hasAlpha()) {
    for (int r = 0; r < h; ++r) {
      std::memmove(alpha_.data() + std::size_t(r) * std::size_t(w),
                   alpha_.data() + std::size_t(y + r) * std::size_t(width_) + std::size_t(x),
                   std::size_t(w));
    }
    // The alpha rows above are read with the old width_ as their stride, so width_ is changed only
    // after this.
    alpha_.resize(std::size_t(w) * std::size_t(h));
  }
  width_ = w;
  height_ = h;
  return true;
}

}  // namespace bv
