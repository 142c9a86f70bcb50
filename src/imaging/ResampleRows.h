#pragma once

// The inner loops of the fixed-point resampling path, one row at a time, with SSE2 and AVX2
// versions chosen once at run time and a plain version for other processors.

#include <cstddef>
#include <cstdint>

#include "imaging/ResampleKernels.h"

namespace bv::resample {

// Filtered values travel between the passes as 16-bit integers scaled by 64 (0..255 becomes
// 0..16320), leaving room for the overshoot of negative lobes and keeping six bits of fraction.
constexpr int kMidBits = 6;

// Vertical pass of one output row: out[i] = sum_k w[k] * rows[k][i] in the 16-bit form, for
// i < lanes (saturated). Every row holds at least `lanes` bytes.
void VerticalRow(const std::uint8_t* const* rows, const std::int16_t* w, int taps,
                 std::size_t lanes, std::int16_t* out);

// Horizontal pass of one row of three interleaved channels in the 16-bit form, to bytes with the
// overshoot clamped. `mid` holds at least (h.taps4 + 3) zero pixels after the row.
void HorizontalRow3(const std::int16_t* mid, const AxisPlan& h, std::uint8_t* out);

// The instruction sets the row loops are written for. The best one the processor has is chosen
// at start-up; tests switch between them to check that all give the same bytes (not while other
// threads resample). False when the build or the processor lacks it.
enum class RowCode { Plain, Sse2, Avx2 };
bool UseRowCode(RowCode code);
RowCode BestRowCode();

}  // namespace bv::resample
