#pragma once

// Cropping a JPEG without decoding and re-encoding it: the DCT blocks of the kept region are
// copied as they are, with every marker of the source.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bv {

// A pixel rectangle with inclusive edges.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Maps a rectangle on the upright W x H image to the stored pixel grid of a file with Exif
// orientation o; the inverse of how the loader turns the file upright (5 is a transpose, 7 a
// transverse). The stored grid is W x H for o <= 4 and H x W for o >= 5; other values: unchanged.
PixelBox MapRectToStoredOrientation(const PixelBox& upright, int W, int H, int orientation);

// Moves the rectangle's origin onto the crop grid, per axis, keeping its size: the origin is
// rounded to the nearest multiple of the grid (halves to even); when the rectangle would then
// pass the far edge, it is rounded down instead and cut at the edge.
PixelBox SnapToCropGrid(const PixelBox& r, int storedWidth, int storedHeight, int gridWidth,
                        int gridHeight);

// What the lossless crop needs to know of a JPEG: its stored size, the grid its crop origin
// must sit on (the iMCU of its sampling, widened to 16 pixels), and its coding.
struct JpegCropFacts {
  int width = 0;
  int height = 0;
  int gridWidth = 16;
  int gridHeight = 16;
  bool progressive = false;
};

// False when the data is not a JPEG whose sampling the lossless transform can handle.
bool ReadJpegCropFacts(const std::uint8_t* data, std::size_t size, JpegCropFacts& facts,
                       std::string& error);

// Crops to the stored rectangle, whose origin must sit on the crop grid, without re-encoding;
// every APPn and COM marker is copied, progressive coding is kept. False (with error) when the
// transform fails or its output is not exactly the rectangle's size.
bool LosslessJpegCrop(const std::uint8_t* data, std::size_t size, const PixelBox& stored,
                      std::vector<std::uint8_t>& out, std::string& error);

}  // namespace bv
