/*
 * Turns blocks of JPEG coefficients into a compact byte form and back. Each block becomes a 9-byte
 * header followed by its non-zero values, row by row. The header is the 64-bit non-zero mask,
 * copied in host byte order, then a byte flagging the rows of eight that need 16-bit values. A
 * scalar path and an SSSE3 path write the same format. PackBlocks and UnpackBlocks choose between
 * them at run time from the processor's features. The SSSE3 path loads and stores whole 8- or
 * 16-byte vectors, so it touches bytes past the packed data, which the header's slack allows for.
 */
#include "imaging/codecs/JpegBlockPacking.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BV_PACK_SSSE3 1
#include <immintrin.h>
#endif

namespace bv::codecs {

namespace {

// The SSSE3 packer loads two rows per step, so this count must be even.
constexpr int kGroups = DCTSIZE2 / 8;  // rows of eight coefficients in a block

// A value such as 128 or -129 fails this check and makes its whole row wide.
bool FitsByte(int v) { return v >= -128 && v <= 127; }

// A packed block starts with the mask of its non-zero coefficients and the byte telling which
// rows of eight take two bytes a value.
unsigned char* WriteBlockHeader(unsigned char* out, std::uint64_t mask, unsigned wide) {
  std::memcpy(out, &mask, 8);
  out[8] = static_cast<unsigned char>(wide);
  return out + 9;
}

const unsigned char* ReadBlockHeader(const unsigned char* in, std::uint64_t& mask,
                                     unsigned& wide) {
  std::memcpy(&mask, in, 8);
  wide = in[8];
  return in + 9;
}

}  // namespace

std::size_t PackBlocksPortable(const JBLOCK* blocks, std::size_t n, unsigned char* out) {
  unsigned char* const start = out;
  for (std::size_t b = 0; b < n; ++b) {
    const JCOEF* c = blocks[b];
    std::uint64_t mask = 0;
    unsigned wide = 0;
    for (int i = 0; i < DCTSIZE2; ++i) {
      if (c[i] != 0) mask |= std::uint64_t(1) << i;
      // Bit i/8 marks the row, so one value of 200 at coefficient 40 sets bit 5. Every non-zero
      // value in row 5 then takes two bytes, even small ones.
      if (!FitsByte(c[i])) wide |= 1u << (i / 8);
    }
    out = WriteBlockHeader(out, mask, wide);
    for (int i = 0; i < DCTSIZE2; ++i) {
      if (c[i] == 0) continue;
      if (wide & (1u << (i / 8))) {
        // The unsigned cast keeps the two's-complement bits. For example, -300 becomes 0xFED4 and
        // is written as D4 then FE.
        const auto v = static_cast<std::uint16_t>(c[i]);
        *out++ = static_cast<unsigned char>(v & 0xFF);
        *out++ = static_cast<unsigned char>(v >> 8);
      } else {
        *out++ = static_cast<unsigned char>(static_cast<std::int8_t>(c[i]));
      }
    }
  }
  // This is 9 bytes per block plus one or two bytes per non-zero value.
  return std::size_t(out - start);
}

void UnpackBlocksPortable(const unsigned char* in, std::size_t n, JBLOCK* blocks) {
  for (std::size_t b = 0; b < n; ++b) {
    JCOEF* c = blocks[b];
    std::uint64_t mask;
    unsigned wide;
    in = ReadBlockHeader(in, mask, wide);
    for (int i = 0; i < DCTSIZE2; ++i) {
      // Every coefficient is assigned, so the output blocks need not be cleared beforehand.
      if (!(mask & (std::uint64_t(1) << i))) {
        c[i] = 0;
      } else if (wide & (1u << (i / 8))) {
        // The low byte comes first. The int16_t cast restores the sign, so D4 FE gives back -300.
        c[i] = static_cast<JCOEF>(static_cast<std::int16_t>(in[0] | (in[1] << 8)));
        in += 2;
      } else {
        // This sign-extends the single byte.
        c[i] = static_cast<JCOEF>(static_cast<std::int8_t>(*in++));
      }
    }
  }
}

#if BV_PACK_SSSE3

namespace {

// Shuffle tables indexed by the mask of the non-zero lanes of eight coefficients: gathering
// those lanes to the front (as bytes or as 16-bit words) and spreading them back.
struct ShuffleTables {
  alignas(16) unsigned char gatherBytes[256][16];
  alignas(16) unsigned char gatherWords[256][16];
  alignas(16) unsigned char spreadBytes[256][16];
  alignas(16) unsigned char spreadWords[256][16];
};

// 0x80 makes pshufb write zero, which is why it fills every unused entry. For mask 0b101 (lanes 0
// and 2), gatherBytes is {0, 2, 0x80...}, gatherWords is {0, 1, 4, 5, 0x80...}, and spreadBytes
// puts source byte 0 in lane 0 and byte 1 in lane 2.
constexpr ShuffleTables MakeShuffleTables() {
  ShuffleTables t{};
  for (int m = 0; m < 256; ++m) {
    for (int i = 0; i < 16; ++i) {
      t.gatherBytes[m][i] = t.gatherWords[m][i] = t.spreadBytes[m][i] = t.spreadWords[m][i] =
          0x80;
    }
    int k = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (!(m & (1 << lane))) continue;
      t.gatherBytes[m][k] = static_cast<unsigned char>(lane);
      t.gatherWords[m][2 * k] = static_cast<unsigned char>(2 * lane);
      t.gatherWords[m][2 * k + 1] = static_cast<unsigned char>(2 * lane + 1);
      t.spreadBytes[m][lane] = static_cast<unsigned char>(k);
      t.spreadWords[m][2 * lane] = static_cast<unsigned char>(2 * k);
      t.spreadWords[m][2 * lane + 1] = static_cast<unsigned char>(2 * k + 1);
      ++k;
    }
  }
  return t;
}

// The tables are built at compile time: four tables of 256 × 16 bytes.
constexpr ShuffleTables kTables = MakeShuffleTables();

__attribute__((target("ssse3,popcnt"))) std::size_t PackBlocksSsse3(const JBLOCK* blocks,
                                                                    std::size_t n,
                                                                    unsigned char* out) {
  unsigned char* const start = out;
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_set1_epi16(127), low = _mm_set1_epi16(-128);
  const __m128i bias = _mm_set1_epi16(128), highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (std::size_t b = 0; b < n; ++b) {
    const JCOEF* c = blocks[b];
    __m128i v[kGroups];
    std::uint64_t mask = 0;
    __m128i biased = zero;  // every value plus 128 ORed together: a byte holds [0, 255] only
    for (int g = 0; g < kGroups; g += 2) {
      v[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * g));
      v[g + 1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * g + 8));
      const __m128i zeros =
          _mm_packs_epi16(_mm_cmpeq_epi16(v[g], zero), _mm_cmpeq_epi16(v[g + 1], zero));
      // cmpeq gives 0xFFFF for zero lanes. packs_epi16 saturates that to one 0xFF byte per
      // coefficient, so movemask yields 16 bits for rows g and g+1. Inverting them gives the
      // non-zero bits, which land at bit 8 × g.
      mask |= std::uint64_t(~unsigned(_mm_movemask_epi8(zeros)) & 0xFFFFu) << (8 * g);
      biased = _mm_or_si128(biased, _mm_or_si128(_mm_add_epi16(v[g], bias), _mm_add_epi16(v[g + 1], bias)));
    }
    // Most blocks hold no value beyond a byte; only then is each row of eight looked at.
    unsigned wide = 0;
    // Adding 128 maps [-128, 127] onto [0, 255]; any value outside that range leaves a high-byte
    // bit set, including wrapped ones: 32767 becomes 0x807F. With no high byte set, no row is wide
    // and the per-row compares are skipped.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(biased, highByte), zero)) != 0xFFFF) {
      for (int g = 0; g < kGroups; ++g) {
        const __m128i outside =
            _mm_or_si128(_mm_cmpgt_epi16(v[g], high), _mm_cmplt_epi16(v[g], low));
        if (_mm_movemask_epi8(outside) != 0) wide |= 1u << g;
      }
    }
    out = WriteBlockHeader(out, mask, wide);
    for (int g = 0; g < kGroups; ++g) {
      const unsigned m = unsigned(mask >> (8 * g)) & 0xFFu;
      if (m == 0) continue;
      const int count = std::popcount(m);
      if (wide & (1u << g)) {
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kTables.gatherWords[m]));
        // All 16 bytes are stored although only 2 × count belong to this row; the next row's store
        // overwrites the rest.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v[g], shuffle));
        out += 2 * count;
      } else {
        // The saturating pack cannot clip here, because a row that is not wide holds only values
        // in [-128, 127].
        const __m128i bytes = _mm_packs_epi16(v[g], zero);
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kTables.gatherBytes[m]));
        // This stores 8 bytes, of which the cursor keeps only count.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, shuffle));
        out += count;
      }
    }
  }
  return std::size_t(out - start);
}

__attribute__((target("ssse3,popcnt"))) void UnpackBlocksSsse3(const unsigned char* in,
                                                               std::size_t n, JBLOCK* blocks) {
  for (std::size_t b = 0; b < n; ++b) {
    JCOEF* c = blocks[b];
    std::uint64_t mask;
    unsigned wide;
    in = ReadBlockHeader(in, mask, wide);
    for (int g = 0; g < kGroups; ++g) {
      auto* dst = reinterpret_cast<__m128i*>(c + 8 * g);
      const unsigned m = unsigned(mask >> (8 * g)) & 0xFFu;
      if (m == 0) {
        _mm_storeu_si128(dst, _mm_setzero_si128());
        continue;
      }
      const int count = std::popcount(m);
      if (wide & (1u << g)) {
        // The load may take bytes of later rows or blocks. Lanes not in m get zero from the 0x80
        // entries, and only 2 × count bytes are consumed.
        const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kTables.spreadWords[m]));
        _mm_storeu_si128(dst, _mm_shuffle_epi8(packed, shuffle));
        in += 2 * count;
      } else {
        const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        // unpacklo below copies each spread byte into both halves of its word, so the arithmetic
        // shift leaves the sign-extended value.
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kTables.spreadBytes[m]));
        const __m128i spread = _mm_shuffle_epi8(packed, shuffle);
        // Each byte into the high half of its word, then shifted down with its sign.
        _mm_storeu_si128(dst, _mm_srai_epi16(_mm_unpacklo_epi8(spread, spread), 8));
        in += count;
      }
    }
  }
}

bool HaveSsse3() {
  // The static local is initialised once, on the first call.
  static const bool have = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return have;
}

}  // namespace

std::size_t PackBlocks(const JBLOCK* blocks, std::size_t n, unsigned char* out) {
  // Both paths share one format, so data packed by either path can be unpacked by the other.
  return HaveSsse3() ? PackBlocksSsse3(blocks, n, out) : PackBlocksPortable(blocks, n, out);
}

void UnpackBlocks(const unsigned char* in, std::size_t n, JBLOCK* blocks) {
  if (HaveSsse3())
    UnpackBlocksSsse3(in, n, blocks);
  else
    UnpackBlocksPortable(in, n, blocks);
}

#else

// When the build is not x86-64 with GCC or Clang, only the portable code exists.
std::size_t PackBlocks(const JBLOCK* blocks, std::size_t n, unsigned char* out) {
  return PackBlocksPortable(blocks, n, out);
}

void UnpackBlocks(const unsigned char* in, std::size_t n, JBLOCK* blocks) {
  UnpackBlocksPortable(in, n, blocks);
}

#endif

}  // namespace bv::codecs
