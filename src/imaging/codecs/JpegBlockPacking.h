#pragma once

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace bv::codecs {

// A compact form of rows of 8 x 8 coefficient blocks, most of whose coefficients are zero. Each
// block is the mask of its non-zero coefficients (8 bytes, natural order), a byte telling which
// of its eight rows of coefficients need two bytes a value, then the non-zero values of each row
// in turn: one signed byte each, or two (little-endian) when a value of that row does not fit in
// one. Where the processor allows it, eight coefficients are packed or unpacked at a time.

// Bytes the reader may look at past the end of packed data, and the writer may write past it.
constexpr std::size_t kPackedSlack = 16;

// The most bytes n blocks can take, slack included.
constexpr std::size_t PackedBlocksBound(std::size_t n) {
  return n * (8 + 1 + DCTSIZE2 * 2) + kPackedSlack;
}

// Packs n blocks into out (PackedBlocksBound(n) bytes); returns the bytes used.
std::size_t PackBlocks(const JBLOCK* blocks, std::size_t n, unsigned char* out);

// Unpacks n blocks packed by PackBlocks; kPackedSlack bytes past the packed data must be
// readable.
void UnpackBlocks(const unsigned char* in, std::size_t n, JBLOCK* blocks);

// The same with plain code only, whatever the processor (the two give the same bytes).
std::size_t PackBlocksPortable(const JBLOCK* blocks, std::size_t n, unsigned char* out);
void UnpackBlocksPortable(const unsigned char* in, std::size_t n, JBLOCK* blocks);

}  // namespace bv::codecs
