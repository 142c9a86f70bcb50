#pragma once

#include <string>

#include "imaging/Image.h"

namespace bv {

// What a thumbnail load learned about the file besides the small picture.
struct ThumbnailInfo {
  FileType fileType = FileType::Unknown;
  // The picture's full size, upright (a JPEG's declared frame size, turned by its orientation).
  int fullWidth = 0;
  int fullHeight = 0;
};

// Loads a small upright picture of an image file, fitted into boxWidth x boxHeight keeping its
// aspect ratio (never enlarged): a JPEG is decoded at the smallest DCT scale that still covers the
// fitted size, a HEIF or AVIF file or a camera raw file gives the preview stored in it when that
// covers the fitted size, orientation is applied, and any alpha is blended onto white. Every
// input format of the program is read through its own codec, so files Qt cannot read get
// thumbnails too. Safe to call from any thread. False, with the image empty, when the file cannot
// be read.
bool LoadThumbnail(const std::string& path, int boxWidth, int boxHeight, Image& thumb,
                   ThumbnailInfo* info = nullptr, std::string* error = nullptr);

// The size a width x height picture takes when fitted into boxWidth x boxHeight keeping its
// aspect ratio, rounded, each side at least 1; a picture that fits already keeps its size.
void FitIntoBox(int width, int height, int boxWidth, int boxHeight, int& fitWidth, int& fitHeight);

}  // namespace bv
