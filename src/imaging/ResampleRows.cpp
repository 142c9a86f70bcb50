/*
 * Runs the two fixed-point passes of the resampler one row at a time. VerticalRow blends `taps`
 * source rows of bytes into a row of 16-bit values scaled by 64. HorizontalRow3 then blends those
 * three-channel values along the row back into clamped bytes. Each pass has a plain version, an
 * SSE2 version and, on GCC-compatible x86-64 builds, an AVX2 version; all of them add the same
 * rounding term and shift by the same amount. A single RowFunctions object, built on first use,
 * holds the chosen pair of function pointers: UseRowCode swaps them and BestRowCode reports the
 * start-up choice.
 */
#include "imaging/ResampleRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
// Every x86-64 processor has SSE2, so that path needs no run-time check. AVX2 does need one, and
// is compiled only where the GCC target attribute and __builtin_cpu_supports are available.
#define BV_RESAMPLE_SSE2 1
#if defined(__GNUC__)
#define BV_RESAMPLE_AVX2 1
#endif
#endif

namespace bv::resample {

namespace {

// The weights sum to 1 << 14, so shifting byte sums by 14 - 6 = 8 leaves the 64-times scale: a
// flat 255 gives (255 * 16384 + 128) >> 8 = 16320.
constexpr int kVerticalShift = kWeightBits - kMidBits;
// The horizontal pass removes both the weight scale and the 64: 16320 * 16384 plus the rounding
// term 1 << 19, shifted by 20, gives 255.
constexpr int kHorizontalShift = kWeightBits + kMidBits;

// Negative lobes can push a result below 0 or above 255; such results are clamped rather than
// wrapped.
std::uint8_t ClampByte(std::int32_t v) {
  return std::uint8_t(std::clamp(v, 0, 255));
}

// Scalar remainder of the vector vertical loops, covering lanes from `from` up to `lanes` that do
// not fill a whole vector. It uses the same rounding and int16 saturation as the packed stores, so
// results match lane for lane.
void VerticalTail(const std::uint8_t* const* rows, const std::int16_t* w, int taps,
                  std::size_t from, std::size_t lanes, std::int16_t* out) {
  for (std::size_t i = from; i < lanes; ++i) {
    std::int32_t acc = 1 << (kVerticalShift - 1);
    for (int k = 0; k < taps; ++k) acc += std::int32_t(w[k]) * rows[k][i];
    out[i] = std::int16_t(std::clamp(acc >> kVerticalShift, -32768, 32767));
  }
}

// Computes one output pixel from `taps` consecutive three-channel pixels starting at p. Half of 1
// << 20 is added before the arithmetic shift, so results round to nearest with halves going up.
void HorizontalPixel(const std::int16_t* p, const std::int16_t* w, int taps, std::uint8_t* out) {
  std::int32_t r = 1 << (kHorizontalShift - 1), g = r, b = r;
  for (int k = 0; k < taps; ++k, p += 3) {
    r += std::int32_t(w[k]) * p[0];
    g += std::int32_t(w[k]) * p[1];
    b += std::int32_t(w[k]) * p[2];
  }
  out[0] = ClampByte(r >> kHorizontalShift);
  out[1] = ClampByte(g >> kHorizontalShift);
  out[2] = ClampByte(b >> kHorizontalShift);
}

// Written for the compiler to vectorise on any processor: each tap is added to a chunk of
// accumulators that stays in the first-level cache.
void VerticalRowPlain(const std::uint8_t* const* rows, const std::int16_t* w, int taps,
                      std::size_t lanes, std::int16_t* out) {
  // 1024 int32 accumulators take 4 KiB of stack. Lanes are handled in chunks of this size so that
  // each of the `taps` passes over a chunk reuses accumulators that are still cached.
  constexpr std::size_t kChunk = 1024;
  std::int32_t acc[kChunk];
  for (std::size_t x0 = 0; x0 < lanes; x0 += kChunk) {
    const std::size_t n = std::min(kChunk, lanes - x0);
    for (std::size_t i = 0; i < n; ++i) acc[i] = 1 << (kVerticalShift - 1);
    for (int k = 0; k < taps; ++k) {
      const std::int32_t wk = w[k];
      const std::uint8_t* r = rows[k] + x0;
      for (std::size_t i = 0; i < n; ++i) acc[i] += wk * std::int32_t(r[i]);
    }
    // Saturating to int16 here matches _mm_packs_epi32 in the SSE2 and AVX2 versions.
    for (std::size_t i = 0; i < n; ++i)
      out[x0 + i] = std::int16_t(std::clamp(acc[i] >> kVerticalShift, -32768, 32767));
  }
}

// start[x] is a pixel index, so it is multiplied by 3 to reach the interleaved channels.
void HorizontalRow3Plain(const std::int16_t* mid, const AxisPlan& h, std::uint8_t* out) {
  const std::size_t taps = std::size_t(h.taps);
  for (int x = 0; x < h.dstSize; ++x, out += 3)
    HorizontalPixel(mid + std::size_t(h.start[std::size_t(x)]) * 3,
                    h.weights.data() + std::size_t(x) * taps, h.taps, out);
}

#if BV_RESAMPLE_SSE2

// Two weights side by side, as pmaddwd takes them: w0 in the low half, w1 in the high half.
inline std::int32_t WeightPair(std::int16_t w0, std::int16_t w1) {
  // The weights are cast to unsigned 16 bits before shifting so that a negative w0 does not
  // sign-extend over w1: WeightPair(-1, 2) is 0x0002FFFF.
  return std::int32_t(std::uint32_t(std::uint16_t(w0)) | (std::uint32_t(std::uint16_t(w1)) << 16));
}

// Sixteen lanes at a time, two rows (taps) per multiply-add: the bytes of row k and row k + 1 are
// interleaved and widened, so one pmaddwd gives w[k] * a + w[k + 1] * b per lane.
void VerticalRowSse2(const std::uint8_t* const* rows, const std::int16_t* w, int taps,
                     std::size_t lanes, std::int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rounding = _mm_set1_epi32(1 << (kVerticalShift - 1));
  std::size_t i = 0;
  // Each step turns sixteen source lanes into sixteen 32-bit sums in a0..a3 (lanes 0-3, 4-7, 8-11
  // and 12-15). VerticalTail takes whatever is left, which is every lane when lanes < 16.
  for (; i + 16 <= lanes; i += 16) {
    __m128i a0 = rounding, a1 = rounding, a2 = rounding, a3 = rounding;
    int k = 0;
    for (; k + 1 < taps; k += 2) {
      const __m128i wp = _mm_set1_epi32(WeightPair(w[k], w[k + 1]));
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      // lo interleaves lanes 0-7 of both rows (a0 b0 a1 b1 ...) and hi does the same for lanes
      // 8-15. Widening with zero turns each byte pair into two 16-bit values for pmaddwd.
      const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wp));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wp));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wp));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wp));
    }
    // An odd tap count leaves one row. Its bytes are widened to 16 bits, paired with zero and
    // multiplied by the weight pair (w[k], 0), which keeps the same a0..a3 lane order.
    if (k < taps) {
      const __m128i wp = _mm_set1_epi32(WeightPair(w[k], 0));
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i lo = _mm_unpacklo_epi8(r0, zero), hi = _mm_unpackhi_epi8(r0, zero);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), wp));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), wp));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), wp));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), wp));
    }
    const __m128i p01 =
        _mm_packs_epi32(_mm_srai_epi32(a0, kVerticalShift), _mm_srai_epi32(a1, kVerticalShift));
    const __m128i p23 =
        _mm_packs_epi32(_mm_srai_epi32(a2, kVerticalShift), _mm_srai_epi32(a3, kVerticalShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), p01);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), p23);
  }
  VerticalTail(rows, w, taps, i, lanes, out);
}

// One output pixel per iteration, two taps per multiply-add: the three channels of pixel k and
// pixel k + 1 are interleaved (r r g g b b), so one pmaddwd sums both taps of every channel.
void HorizontalRow3Sse2(const std::int16_t* mid, const AxisPlan& h, std::uint8_t* out) {
  const int taps = h.taps, dw = h.dstSize;
  const __m128i zero = _mm_setzero_si128();
  const __m128i rounding = _mm_set1_epi32(1 << (kHorizontalShift - 1));
  // The last pixel is written byte by byte: a four-byte store would run past the row.
  for (int x = 0; x + 1 < dw; ++x, out += 3) {
    const std::int16_t* w = h.weights.data() + std::size_t(x) * std::size_t(taps);
    const std::int16_t* p = mid + std::size_t(h.start[std::size_t(x)]) * 3;
    __m128i acc = rounding;
    int k = 0;
    for (; k + 1 < taps; k += 2, p += 6) {
      const __m128i wp = _mm_set1_epi32(WeightPair(w[k], w[k + 1]));
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 3));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wp));
    }
    if (k < taps) {
      const __m128i wp = _mm_set1_epi32(WeightPair(w[k], 0));
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), wp));
    }
    acc = _mm_srai_epi32(acc, kHorizontalShift);
    // Saturating to int16 and then to unsigned bytes clamps the result to 0..255. The junk fourth
    // byte is overwritten by the first channel that the next iteration stores at out + 3.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(acc, acc), zero);
    const std::uint32_t v = std::uint32_t(_mm_cvtsi128_si32(bytes));
    std::memcpy(out, &v, 4);
  }
  if (dw > 0)
    HorizontalPixel(mid + std::size_t(h.start[std::size_t(dw) - 1]) * 3,
                    h.weights.data() + std::size_t(dw - 1) * std::size_t(taps), taps, out);
}

#endif

#if BV_RESAMPLE_AVX2

// The SSE2 vertical pass on 32 lanes at a time. Unpacking and packing both work within each
// 128-bit half, so the packed results only need their middle quarters exchanged.
__attribute__((target("avx2"))) void VerticalRowAvx2(const std::uint8_t* const* rows,
                                                     const std::int16_t* w, int taps,
                                                     std::size_t lanes, std::int16_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i rounding = _mm256_set1_epi32(1 << (kVerticalShift - 1));
  std::size_t i = 0;
  for (; i + 32 <= lanes; i += 32) {
    __m256i a0 = rounding, a1 = rounding, a2 = rounding, a3 = rounding;
    int k = 0;
    for (; k + 1 < taps; k += 2) {
      const __m256i wp = _mm256_set1_epi32(WeightPair(w[k], w[k + 1]));
      const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
      const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + i));
      // Unpacking works within each 128-bit half, so a0 holds lanes 0-3 and 16-19, a1 lanes 4-7
      // and 20-23, a2 lanes 8-11 and 24-27, and a3 lanes 12-15 and 28-31.
      const __m256i lo = _mm256_unpacklo_epi8(r0, r1), hi = _mm256_unpackhi_epi8(r0, r1);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wp));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wp));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wp));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wp));
    }
    if (k < taps) {
      const __m256i wp = _mm256_set1_epi32(WeightPair(w[k], 0));
      const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
      const __m256i lo = _mm256_unpacklo_epi8(r0, zero), hi = _mm256_unpackhi_epi8(r0, zero);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi16(lo, zero), wp));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi16(lo, zero), wp));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi16(hi, zero), wp));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi16(hi, zero), wp));
    }
    // p01 holds lanes 0-7 | 16-23, p23 lanes 8-15 | 24-31.
    const __m256i p01 = _mm256_packs_epi32(_mm256_srai_epi32(a0, kVerticalShift),
                                           _mm256_srai_epi32(a1, kVerticalShift));
    const __m256i p23 = _mm256_packs_epi32(_mm256_srai_epi32(a2, kVerticalShift),
                                           _mm256_srai_epi32(a3, kVerticalShift));
    // Selector 0x20 joins the low halves (lanes 0-15) and selector 0x31 joins the high halves
    // (lanes 16-31).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute2x128_si256(p01, p23, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                        _mm256_permute2x128_si256(p01, p23, 0x31));
  }
  VerticalTail(rows, w, taps, i, lanes, out);
}

// Four taps per multiply-add: the low half takes pixels k and k + 1, the high half pixels k + 2
// and k + 3, each shuffled to r r g g b b; the two halves are added at the end.
__attribute__((target("avx2"))) void HorizontalRow3Avx2(const std::int16_t* mid, const AxisPlan& h,
                                                        std::uint8_t* out) {
  // Uses the zero-padded weights4 table, so the loop always takes whole groups of four taps.
  // Padded taps carry weight 0, but their pixels are still read from the padding that
  // HorizontalRow3 requires after the row.
  const int taps = h.taps4, dw = h.dstSize;
  const __m128i zero = _mm_setzero_si128();
  const __m128i rounding = _mm_set1_epi32(1 << (kHorizontalShift - 1));
  // The shuffle takes the byte offsets of int16 values 0, 3, 1, 4, 2, 5, pairing the r g b of one
  // pixel with those of the next. The -1 entries zero the fourth 32-bit lane.
  const __m256i pairUp = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1,  //
                                          0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
  // Repeats the weight pair (w[k], w[k+1]) across the low half and the pair (w[k+2], w[k+3])
  // across the high half.
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  for (int x = 0; x + 1 < dw; ++x, out += 3) {
    const std::int16_t* w = h.weights4.data() + std::size_t(x) * std::size_t(taps);
    const std::int16_t* p = mid + std::size_t(h.start[std::size_t(x)]) * 3;
    __m256i acc = _mm256_setzero_si256();
    for (int k = 0; k < taps; k += 4, p += 12) {
      // The low half takes pixels k and k+1 from p; the high half takes pixels k+2 and k+3 from p
      // + 6.
      const __m256i px = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 6),
                                             reinterpret_cast<const __m128i*>(p));
      const __m256i wq = _mm256_permutevar8x32_epi32(
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k))), spread);
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(px, pairUp), wq));
    }
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    // Rounding is added once, after the two halves are summed, which gives the same total as the
    // SSE2 version's starting value.
    sum = _mm_srai_epi32(_mm_add_epi32(sum, rounding), kHorizontalShift);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
    const std::uint32_t v = std::uint32_t(_mm_cvtsi128_si32(bytes));
    std::memcpy(out, &v, 4);
  }
  // The last pixel uses the unpadded weights table and tap count.
  if (dw > 0)
    HorizontalPixel(mid + std::size_t(h.start[std::size_t(dw) - 1]) * 3,
                    h.weights.data() + std::size_t(dw - 1) * std::size_t(h.taps), h.taps, out);
}

#endif

using VerticalFn = void (*)(const std::uint8_t* const*, const std::int16_t*, int, std::size_t,
                            std::int16_t*);
using HorizontalFn = void (*)(const std::int16_t*, const AxisPlan&, std::uint8_t*);

// Defaults to the plain loops; the constructor then picks the best code that both the build and
// the processor support.
struct RowFunctions {
  VerticalFn vertical = VerticalRowPlain;
  HorizontalFn horizontal3 = HorizontalRow3Plain;
  RowCode best = RowCode::Plain;

  RowFunctions() {
#if BV_RESAMPLE_SSE2
    best = RowCode::Sse2;
#endif
#if BV_RESAMPLE_AVX2
    // AVX2 is checked at run time because the build does not assume that the processor has it.
    if (__builtin_cpu_supports("avx2")) best = RowCode::Avx2;
#endif
    use(best);
  }

  bool use(RowCode code) {
    switch (code) {
      case RowCode::Plain:
        vertical = VerticalRowPlain;
        horizontal3 = HorizontalRow3Plain;
        return true;
      case RowCode::Sse2:
#if BV_RESAMPLE_SSE2
        vertical = VerticalRowSse2;
        horizontal3 = HorizontalRow3Sse2;
        return true;
#else
        return false;
#endif
      case RowCode::Avx2:
#if BV_RESAMPLE_AVX2
        // Checked again so that asking for AVX2 on a processor without it returns false instead of
        // selecting instructions the processor cannot run.
        if (!__builtin_cpu_supports("avx2")) return false;
        vertical = VerticalRowAvx2;
        horizontal3 = HorizontalRow3Avx2;
        return true;
#else
        return false;
#endif
    }
    // Reached only for a value outside the three enumerators.
    return false;
  }
};

// The function-local static is constructed once, on first use, with thread-safe initialisation.
// use() later changes its pointers without any locking.
RowFunctions& Functions() {
  static RowFunctions functions;
  return functions;
}

}  // namespace

void VerticalRow(const std::uint8_t* const* rows, const std::int16_t* w, int taps,
                 std::size_t lanes, std::int16_t* out) {
  // Each call goes through whichever pointer the constructor or the last successful UseRowCode
  // selected.
  Functions().vertical(rows, w, taps, lanes, out);
}

void HorizontalRow3(const std::int16_t* mid, const AxisPlan& h, std::uint8_t* out) {
  Functions().horizontal3(mid, h, out);
}

bool UseRowCode(RowCode code) {
  return Functions().use(code);
}

RowCode BestRowCode() {
  return Functions().best;
}

}  // namespace bv::resample
