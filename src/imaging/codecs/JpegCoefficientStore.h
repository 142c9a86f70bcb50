#pragma once

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace bv::codecs {

// Holds the coefficients of a progressive (or otherwise multi-scan) JPEG compactly while the
// decoder reads its scans. The library keeps every 8 x 8 block of such a file whole, 128 bytes
// each: 100 MB for a 16-megapixel picture without chroma subsampling, whatever size it is
// decoded at. Most coefficients are zero, so each row of blocks is stored here packed
// (JpegBlockPacking.h), the DC coefficients apart, and only the few rows the decoder is working
// on at a time are held whole; the picture decoded is the same.
//
// Install it on a decompressor after jpeg_create_decompress and before jpeg_start_decompress;
// it takes over the memory manager's block arrays of the image pool. It must outlive every
// call into the library for that decompressor (in practice: destroy the decompressor first).
class JpegCoefficientStore {
 public:
  JpegCoefficientStore() = default;
  JpegCoefficientStore(const JpegCoefficientStore&) = delete;
  JpegCoefficientStore& operator=(const JpegCoefficientStore&) = delete;
  ~JpegCoefficientStore();

  void Install(j_decompress_ptr cinfo);

  // Bytes held now: the compact rows and the rows held whole.
  std::size_t BytesHeld() const;
  // The most bytes held at any time, and what the library would have held for the same arrays.
  std::size_t PeakBytesHeld() const { return peak_; }
  std::size_t FullBytes() const { return full_; }

  struct Array;

 private:
  static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero,
                                  JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess);
  static void Realize(j_common_ptr cinfo);
  static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                            JDIMENSION rowCount, boolean writable);
  static JpegCoefficientStore& Of(j_common_ptr cinfo);

  // Stores one row of blocks compactly (clearing their DC coefficients in passing); false when
  // out of memory.
  bool Pack(Array& a, JDIMENSION row, JBLOCK* blocks);
  void Unpack(const Array& a, JDIMENSION row, JBLOCK* blocks) const;
  static void StoreDc(Array& a, JDIMENSION row, const JBLOCK* blocks);
  static void LoadDc(const Array& a, JDIMENSION row, JBLOCK* blocks);
  void Account(std::ptrdiff_t delta);
  [[noreturn]] static void Fail(j_common_ptr cinfo, int code);

  j_decompress_ptr cinfo_ = nullptr;
  jvirt_barray_ptr (*request_)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION,
                               JDIMENSION) = nullptr;
  void (*realize_)(j_common_ptr) = nullptr;
  JBLOCKARRAY (*access_)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION,
                         boolean) = nullptr;
  Array* arrays_ = nullptr;  // a list, newest first
  unsigned char* scratch_ = nullptr;
  std::size_t scratchSize_ = 0;
  std::size_t held_ = 0;
  std::size_t peak_ = 0;
  std::size_t full_ = 0;
};

}  // namespace bv::codecs
