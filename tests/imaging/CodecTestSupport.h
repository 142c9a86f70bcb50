#pragma once

// Helpers shared by the codec and metadata tests: images with flat quadrants (which survive
// lossy coding), Exif blocks built with the Exif library, and temporary files.

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Image.h"

namespace bv::test {

// Four flat colours, one per quadrant, so any flip or turn is visible after lossy coding.
inline const Rgb kQuadrant[4] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {240, 230, 60}};

inline Image MakeQuadrants(int w, int h) {
  Image img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, kQuadrant[(y >= h / 2) * 2 + (x >= w / 2)]);
  return img;
}

inline int MaxDiff(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The mean absolute channel difference of two images of the same size.
inline double MeanDiff(const Image& a, const Image& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (std::size_t i = 0; i < a.rowBytes(); ++i) sum += std::abs(a.row(y)[i] - b.row(y)[i]);
  return sum / (double(a.rowBytes()) * a.height());
}

// An Exif block (TIFF structure, without the "Exif\0\0" header) holding the given tags.
inline std::vector<std::uint8_t> MakeExifBlock(
    const std::vector<std::pair<std::string, std::string>>& tags, int orientation = 0) {
  Exiv2::ExifData ed;
  for (const auto& [key, value] : tags) ed[key] = value;
  if (orientation) ed["Exif.Image.Orientation"] = std::uint16_t(orientation);
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
  return {blob.begin(), blob.end()};
}

inline std::string WriteTemp(const QTemporaryDir& dir, const std::string& name,
                             const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace bv::test
