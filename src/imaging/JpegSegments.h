#pragma once

// The marker segments at the head of a JPEG file (everything before the first scan), for reading
// and replacing metadata without decoding or re-encoding the image.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv {

struct JpegSegment {
  std::uint8_t marker = 0;   // the byte after 0xFF
  std::size_t offset = 0;    // of the 0xFF byte
  std::size_t size = 0;      // whole segment: marker, length field and payload
  std::size_t dataOffset = 0;
  std::size_t dataSize = 0;  // payload only
};

// Lists the segments after SOI up to, not including, the first SOS. False when the data does not
// start with SOI or a segment runs past the end before any scan.
bool ListJpegSegments(const std::uint8_t* data, std::size_t size, std::vector<JpegSegment>& out);

// Width and height from the frame header; false when there is none.
bool JpegFrameSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

// The first APP1 Exif payload (without "Exif\0\0") and the IPTC record of the first Photoshop
// APP13 segment; either may come back empty. False when the data is not a JPEG.
bool ExtractJpegMetadata(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& exif,
                         std::vector<std::uint8_t>& iptc);

// Removes every APP1 Exif segment and, when exif is not empty, inserts one holding it after SOI
// and any leading APP0 segments. False when the data is not a JPEG or the block does not fit one
// segment.
bool ReplaceJpegExif(std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& exif);

}  // namespace bv
