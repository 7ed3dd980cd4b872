// The striped 16-bit kernels (striped_body.inc) for AVX-512BW: 32 lanes
// to a vector, masks in mask registers.
#include <immintrin.h>

#include <algorithm>

#include "kernels/kernel.h"

namespace {

using vec = __m512i;
inline vec load(const void* p, std::int64_t k) { return _mm512_load_si512(static_cast<const __m512i*>(p) + k); }
inline void store(void* p, std::int64_t k, vec v) { _mm512_store_si512(static_cast<__m512i*>(p) + k, v); }
inline vec set1(std::int16_t x) { return _mm512_set1_epi16(x); }
inline vec max(vec a, vec b) { return _mm512_max_epi16(a, b); }
inline vec adds(vec a, vec b) { return _mm512_adds_epi16(a, b); }
inline vec subs(vec a, vec b) { return _mm512_subs_epi16(a, b); }
inline vec or_(vec a, vec b) { return _mm512_or_si512(a, b); }
using lanes = __mmask32;
inline lanes gt(vec a, vec b) { return _mm512_cmpgt_epi16_mask(a, b); }
inline lanes ge(vec a, vec b) { return _mm512_cmpge_epi16_mask(a, b); }
inline lanes both(lanes a, lanes b) { return a & b; }
inline lanes either(lanes a, lanes b) { return a | b; }
inline lanes no_lanes() { return 0; }
inline vec select(lanes m, vec v) { return _mm512_maskz_mov_epi16(m, v); }
inline vec blend(vec a, vec b, lanes m) { return _mm512_mask_blend_epi16(m, a, b); }
inline std::uint32_t bits_of(lanes m) { return m; }
inline __m256i low_bytes(vec v) { return _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, v); }

// Each lane of v moved up by `by` lanes; the first `by` take fill's.
template <int by>
inline vec lanes_up(vec v, vec fill) {
    alignas(64) static const std::int16_t from[striped_lanes] = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    const __m512i index = _mm512_sub_epi16(_mm512_load_si512(from), _mm512_set1_epi16(by));
    return _mm512_mask_permutexvar_epi16(fill, static_cast<__mmask32>(~0u << by), index, v);
}

}  // namespace

#define STRIPED16_FN striped16_avx512bw
#define STRIPED_CHOICES_FN striped_choices_avx512bw
#include "kernels/striped_body.inc"
