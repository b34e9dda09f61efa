// The inner loops of the bilinear scaler, one set per instruction set (scalers.cpp holds the
// plain and SSE2 ones; scaler_rows_avx2.cpp is compiled with AVX2 and only called on processors
// that have it). Every set gives the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace corvane::present {

// Where an output index of an axis reads: the first neighbour, the second (the same at the far
// end, where the fraction is 0, so that nothing past the source is read) and the fraction.
struct Tap {
  int32_t first = 0;
  int32_t second = 0;
  uint16_t fraction = 0;
};

// One source row scaled horizontally into `width` output pixels: each channel of output column x
// is (a x (256 - f) + b x f) >> 8 of its two neighbours a and b. `fractions` holds each
// column's f four times (once per channel) as 16-bit values. A vector step reads the pixel after
// each first neighbour as the second, which the row's spare pixel makes safe at the far end.
// Returns how many columns it did (a multiple of its step); the caller does the rest.
using MixColumnsFn = int32_t (*)(const uint8_t* in, const Tap* columns, const uint16_t* fractions,
                                 int32_t width, uint8_t* out);

// Two horizontally scaled rows mixed byte by byte with the row fraction f, (t x (256 - f) +
// b x f) >> 8. Returns how many bytes it did.
using MixRowsFn = size_t (*)(const uint8_t* top, const uint8_t* bottom, int f, uint8_t* out,
                             size_t bytes);

#if defined(__x86_64__)
int32_t MixColumnsAvx2(const uint8_t* in, const Tap* columns, const uint16_t* fractions,
                       int32_t width, uint8_t* out);
size_t MixRowsAvx2(const uint8_t* top, const uint8_t* bottom, int f, uint8_t* out, size_t bytes);
#endif

}  // namespace corvane::present
