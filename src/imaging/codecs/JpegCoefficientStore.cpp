#include "imaging/codecs/JpegCoefficientStore.h"

#include "imaging/codecs/JpegBlockPacking.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>


namespace bv::codecs {

namespace {

// The library's block smoothing reads a row or so beyond the rows it asks for when it reads
// the picture out (with its own manager every row is in reach), so reads are given this many
// more rows on either side.
constexpr JDIMENSION kReadMargin = 2;

}  // namespace

// One block array: its rows stored compactly, and a few slots holding rows whole for the
// decoder. A row with no stored bytes is all zeros.
struct JpegCoefficientStore::Array {
  Array* next = nullptr;
  JDIMENSION blocksPerRow = 0;
  JDIMENSION rows = 0;
  JDIMENSION maxAccess = 0;  // the most rows one access asks for
  JDIMENSION slotCount = 0;  // the most rows held whole: those and the margins
  struct Row {
    unsigned char* bytes = nullptr;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
  };
  // The DC coefficients apart, one per block, so that the scans of DC alone need not unpack
  // and pack whole rows; packed rows hold the rest.
  JCOEF* dc = nullptr;
  Row* packed = nullptr;
  JBLOCKROW slotData = nullptr;  // slotCount rows of blocks
  JDIMENSION* slotRow = nullptr;  // the row each slot holds, or rows when empty
  bool* slotDirty = nullptr;
  bool* slotDcOnly = nullptr;  // the slot holds its row's DC coefficients only
  std::uint64_t* slotUsed = nullptr;
  JBLOCKROW* view = nullptr;  // what Access hands out, margins included
  JBLOCKROW zeroRow = nullptr;  // stands in for rows beyond the array's ends
  std::uint64_t clock = 0;

  JBLOCKROW Slot(JDIMENSION s) const { return slotData + std::size_t(s) * blocksPerRow; }
};

JpegCoefficientStore::~JpegCoefficientStore() {
  while (arrays_ != nullptr) {
    Array* a = arrays_;
    arrays_ = a->next;
    if (a->packed != nullptr) {
      for (JDIMENSION r = 0; r < a->rows; ++r) std::free(a->packed[r].bytes);
    }
    std::free(a->packed);
    std::free(a->dc);
    std::free(a->slotDcOnly);
    std::free(a->slotData);
    std::free(a->slotRow);
    std::free(a->slotDirty);
    std::free(a->slotUsed);
    std::free(a->view);
    std::free(a->zeroRow);
    delete a;
  }
  std::free(scratch_);
}

void JpegCoefficientStore::Install(j_decompress_ptr cinfo) {
  cinfo_ = cinfo;
  cinfo->client_data = this;
  request_ = cinfo->mem->request_virt_barray;
  realize_ = cinfo->mem->realize_virt_arrays;
  access_ = cinfo->mem->access_virt_barray;
  cinfo->mem->request_virt_barray = Request;
  cinfo->mem->realize_virt_arrays = Realize;
  cinfo->mem->access_virt_barray = Access;
}

std::size_t JpegCoefficientStore::BytesHeld() const { return held_; }

JpegCoefficientStore& JpegCoefficientStore::Of(j_common_ptr cinfo) {
  return *static_cast<JpegCoefficientStore*>(cinfo->client_data);
}

void JpegCoefficientStore::Fail(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  (*cinfo->err->error_exit)(cinfo);
  std::abort();  // error_exit does not return
}

void JpegCoefficientStore::Account(std::ptrdiff_t delta) {
  held_ = std::size_t(std::ptrdiff_t(held_) + delta);
  if (held_ > peak_) peak_ = held_;
}

jvirt_barray_ptr JpegCoefficientStore::Request(j_common_ptr cinfo, int pool, boolean preZero,
                                               JDIMENSION blocksPerRow, JDIMENSION rows,
                                               JDIMENSION maxAccess) {
  JpegCoefficientStore& self = Of(cinfo);
  // Only the picture's own arrays, which start out zero, are kept here.
  if (pool != JPOOL_IMAGE || !preZero)
    return self.request_(cinfo, pool, preZero, blocksPerRow, rows, maxAccess);
  auto* a = new (std::nothrow) Array;
  if (a == nullptr) Fail(cinfo, JERR_OUT_OF_MEMORY);
  a->blocksPerRow = blocksPerRow;
  a->rows = rows;
  a->maxAccess = maxAccess;
  const std::uint64_t slots = std::uint64_t(maxAccess) + 2 * kReadMargin;
  a->slotCount = JDIMENSION(slots < rows ? slots : rows);
  a->next = self.arrays_;
  self.arrays_ = a;
  return reinterpret_cast<jvirt_barray_ptr>(a);
}

void JpegCoefficientStore::Realize(j_common_ptr cinfo) {
  JpegCoefficientStore& self = Of(cinfo);
  self.realize_(cinfo);
  std::size_t widest = 0;
  for (Array* a = self.arrays_; a != nullptr; a = a->next) {
    if (a->packed != nullptr) continue;
    const std::size_t slots = a->slotCount == 0 ? 1 : a->slotCount;
    a->packed = static_cast<Array::Row*>(std::calloc(a->rows == 0 ? 1 : a->rows, sizeof(Array::Row)));
    a->slotData = static_cast<JBLOCKROW>(
        std::calloc(slots * (a->blocksPerRow == 0 ? 1 : a->blocksPerRow), sizeof(JBLOCK)));
    a->slotRow = static_cast<JDIMENSION*>(std::malloc(slots * sizeof(JDIMENSION)));
    a->slotDirty = static_cast<bool*>(std::calloc(slots, sizeof(bool)));
    a->slotDcOnly = static_cast<bool*>(std::calloc(slots, sizeof(bool)));
    a->dc = static_cast<JCOEF*>(std::calloc(std::size_t(a->rows == 0 ? 1 : a->rows) *
                                                (a->blocksPerRow == 0 ? 1 : a->blocksPerRow),
                                            sizeof(JCOEF)));
    a->slotUsed = static_cast<std::uint64_t*>(std::calloc(slots, sizeof(std::uint64_t)));
    a->view = static_cast<JBLOCKROW*>(
        std::calloc(std::size_t(a->maxAccess) + 2 * kReadMargin, sizeof(JBLOCKROW)));
    a->zeroRow = static_cast<JBLOCKROW>(
        std::calloc(a->blocksPerRow == 0 ? 1 : a->blocksPerRow, sizeof(JBLOCK)));
    if (!a->packed || !a->slotData || !a->slotRow || !a->slotDirty || !a->slotUsed || !a->view ||
        !a->zeroRow || !a->slotDcOnly || !a->dc)
      Fail(cinfo, JERR_OUT_OF_MEMORY);
    for (std::size_t s = 0; s < slots; ++s) a->slotRow[s] = a->rows;
    self.Account(std::ptrdiff_t(slots * a->blocksPerRow * sizeof(JBLOCK) +
                                a->rows * (sizeof(Array::Row) + a->blocksPerRow * sizeof(JCOEF))));
    self.full_ += std::size_t(a->rows) * a->blocksPerRow * sizeof(JBLOCK);
    if (a->blocksPerRow > widest) widest = a->blocksPerRow;
  }
  if (PackedBlocksBound(widest) > self.scratchSize_) {
    std::free(self.scratch_);
    self.scratchSize_ = PackedBlocksBound(widest);
    self.scratch_ = static_cast<unsigned char*>(std::malloc(self.scratchSize_));
    if (self.scratch_ == nullptr) Fail(cinfo, JERR_OUT_OF_MEMORY);
  }
}

void JpegCoefficientStore::StoreDc(Array& a, JDIMENSION row, const JBLOCK* blocks) {
  JCOEF* dc = a.dc + std::size_t(row) * a.blocksPerRow;
  for (JDIMENSION b = 0; b < a.blocksPerRow; ++b) dc[b] = blocks[b][0];
}

void JpegCoefficientStore::LoadDc(const Array& a, JDIMENSION row, JBLOCK* blocks) {
  const JCOEF* dc = a.dc + std::size_t(row) * a.blocksPerRow;
  for (JDIMENSION b = 0; b < a.blocksPerRow; ++b) blocks[b][0] = dc[b];
}

bool JpegCoefficientStore::Pack(Array& a, JDIMENSION row, JBLOCK* blocks) {
  // The DC coefficients go to their plane; the slot is given up afterwards.
  StoreDc(a, row, blocks);
  for (JDIMENSION b = 0; b < a.blocksPerRow; ++b) blocks[b][0] = 0;
  const std::size_t size = PackBlocks(blocks, a.blocksPerRow, scratch_);
  Array::Row& r = a.packed[row];
  if (size + kPackedSlack > r.capacity) {
    // Rows grow as later scans fill in coefficients: leave room for some of that.
    const std::size_t capacity = size + size / 4 + kPackedSlack;
    auto* bytes = static_cast<unsigned char*>(std::realloc(r.bytes, capacity));
    if (bytes == nullptr) return false;
    Account(std::ptrdiff_t(capacity) - std::ptrdiff_t(r.capacity));
    r.bytes = bytes;
    r.capacity = std::uint32_t(capacity);
  }
  std::memcpy(r.bytes, scratch_, size);
  r.size = std::uint32_t(size);
  return true;
}

void JpegCoefficientStore::Unpack(const Array& a, JDIMENSION row, JBLOCK* blocks) const {
  const Array::Row& r = a.packed[row];
  if (r.size == 0)
    std::memset(blocks, 0, std::size_t(a.blocksPerRow) * sizeof(JBLOCK));
  else
    UnpackBlocks(r.bytes, a.blocksPerRow, blocks);
  LoadDc(a, row, blocks);
}

JBLOCKARRAY JpegCoefficientStore::Access(j_common_ptr cinfo, jvirt_barray_ptr array,
                                         JDIMENSION startRow, JDIMENSION rowCount,
                                         boolean writable) {
  JpegCoefficientStore& self = Of(cinfo);
  Array* a = nullptr;
  for (Array* it = self.arrays_; it != nullptr; it = it->next) {
    if (reinterpret_cast<jvirt_barray_ptr>(it) == array) {
      a = it;
      break;
    }
  }
  // Arrays the library keeps itself (none in practice) go back to it.
  if (a == nullptr) return self.access_(cinfo, array, startRow, rowCount, writable);
  if (a->slotData == nullptr || rowCount > a->maxAccess || startRow > a->rows ||
      rowCount > a->rows - startRow)
    Fail(cinfo, JERR_BAD_VIRTUAL_ACCESS);

  // A scan of DC coefficients writes nothing else: its rows need only those.
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  const bool dcOnly = writable && d->progressive_mode && d->Ss == 0;
  // Rows held for this access: those asked for, and for reads the margins.
  const JDIMENSION margin = writable ? 0 : kReadMargin;
  const JDIMENSION first = startRow > margin ? startRow - margin : 0;
  const JDIMENSION end = rowCount + margin > a->rows - startRow ? a->rows
                                                                : startRow + rowCount + margin;
  JBLOCKROW* view = a->view + kReadMargin;  // view[0] is startRow
  for (JDIMENSION i = 0; i < kReadMargin; ++i) {
    a->view[i] = a->zeroRow;
    a->view[kReadMargin + rowCount + i] = a->zeroRow;
  }
  const std::uint64_t now = ++a->clock;
  for (JDIMENSION row = first; row < end; ++row) {
    JDIMENSION slot = a->slotCount;
    for (JDIMENSION s = 0; s < a->slotCount; ++s) {
      if (a->slotRow[s] == row) {
        slot = s;
        break;
      }
    }
    if (slot < a->slotCount && a->slotDcOnly[slot] && !dcOnly) {
      // Held for a DC scan: the rest of the row is needed now.
      if (a->slotDirty[slot]) StoreDc(*a, row, a->Slot(slot));
      self.Unpack(*a, row, a->Slot(slot));
      a->slotDcOnly[slot] = false;
      a->slotDirty[slot] = false;
    }
    if (slot == a->slotCount) {
      // The least recently used slot whose row this access does not need.
      std::uint64_t oldest = UINT64_MAX;
      for (JDIMENSION s = 0; s < a->slotCount; ++s) {
        const JDIMENSION held = a->slotRow[s];
        const bool needed = held < a->rows && held >= first && held < end;
        if (!needed && a->slotUsed[s] < oldest) {
          oldest = a->slotUsed[s];
          slot = s;
        }
      }
      if (a->slotRow[slot] < a->rows && a->slotDirty[slot]) {
        if (a->slotDcOnly[slot])
          StoreDc(*a, a->slotRow[slot], a->Slot(slot));
        else if (!self.Pack(*a, a->slotRow[slot], a->Slot(slot)))
          Fail(cinfo, JERR_OUT_OF_MEMORY);
      }
      if (dcOnly)
        LoadDc(*a, row, a->Slot(slot));
      else
        self.Unpack(*a, row, a->Slot(slot));
      a->slotRow[slot] = row;
      a->slotDirty[slot] = false;
      a->slotDcOnly[slot] = dcOnly;
    }
    a->slotUsed[slot] = now;
    const bool asked = row >= startRow && row < startRow + rowCount;
    if (writable && asked) a->slotDirty[slot] = true;
    view[std::ptrdiff_t(row) - std::ptrdiff_t(startRow)] = a->Slot(slot);
  }
  return view;
}

}  // namespace bv::codecs
