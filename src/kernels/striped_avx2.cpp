// The striped 16-bit kernels (striped_body.inc) for AVX2: the AVX-512
// kernels' 32 lanes, profile and scratch layout, each 64-byte vector held
// as two 256-bit halves (lanes 0-15 and 16-31); lanes move up across the
// halves by permute2x128 and alignr, and masks are lanes of all ones.
#include <immintrin.h>

#include <algorithm>

#include "kernels/kernel.h"

namespace {

// 32 lanes of 16 bits: lanes 0-15 in lo, 16-31 in hi.
struct vec {
    __m256i lo, hi;
};

// The k-th 64-byte vector at p, and storing one there: by explicit loads
// and stores of the halves (copying the struct went through 8-byte
// pieces).
inline vec load(const void* p, std::int64_t k) {
    const auto* q = static_cast<const __m256i*>(p) + 2 * k;
    return {_mm256_load_si256(q), _mm256_load_si256(q + 1)};
}
inline void store(void* p, std::int64_t k, vec v) {
    auto* q = static_cast<__m256i*>(p) + 2 * k;
    _mm256_store_si256(q, v.lo);
    _mm256_store_si256(q + 1, v.hi);
}
inline vec set1(std::int16_t x) { return {_mm256_set1_epi16(x), _mm256_set1_epi16(x)}; }
inline vec max(vec a, vec b) { return {_mm256_max_epi16(a.lo, b.lo), _mm256_max_epi16(a.hi, b.hi)}; }
inline vec adds(vec a, vec b) { return {_mm256_adds_epi16(a.lo, b.lo), _mm256_adds_epi16(a.hi, b.hi)}; }
inline vec subs(vec a, vec b) { return {_mm256_subs_epi16(a.lo, b.lo), _mm256_subs_epi16(a.hi, b.hi)}; }
inline vec or_(vec a, vec b) { return {_mm256_or_si256(a.lo, b.lo), _mm256_or_si256(a.hi, b.hi)}; }
// A mask: all ones in the lanes it holds.
using lanes = vec;
inline lanes gt(vec a, vec b) { return {_mm256_cmpgt_epi16(a.lo, b.lo), _mm256_cmpgt_epi16(a.hi, b.hi)}; }
inline lanes ge(vec a, vec b) {
    return {_mm256_cmpeq_epi16(_mm256_max_epi16(a.lo, b.lo), a.lo), _mm256_cmpeq_epi16(_mm256_max_epi16(a.hi, b.hi), a.hi)};
}
inline lanes both(lanes a, lanes b) { return {_mm256_and_si256(a.lo, b.lo), _mm256_and_si256(a.hi, b.hi)}; }
inline lanes either(lanes a, lanes b) { return or_(a, b); }
inline lanes no_lanes() { return set1(0); }
inline vec select(lanes m, vec v) { return both(m, v); }
inline vec blend(vec a, vec b, lanes m) {
    return {_mm256_blendv_epi8(a.lo, b.lo, m.lo), _mm256_blendv_epi8(a.hi, b.hi, m.hi)};
}
// The low byte of each lane, lanes 0-31 in order.
inline __m256i low_bytes(vec v) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(v.lo, v.hi), 0xD8); }
// One bit per lane of a mask, lane 0 lowest.
inline std::uint32_t bits_of(lanes mask) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(mask.lo, mask.hi), 0xD8)));
}

// The 16 lanes of v moved up by `by` (1, 2, 4 or 8); the first `by` take
// the last `by` of below.
template <int by>
inline __m256i half_up(__m256i v, __m256i below) {
    const __m256i across = _mm256_permute2x128_si256(v, below, 0x03);  // below's upper half, then v's lower
    if constexpr (by == 8) return across;
    else return _mm256_alignr_epi8(v, across, 16 - 2 * by);
}

// Each lane of v moved up by `by` lanes; the first `by` take fill's.
template <int by>
inline vec lanes_up(vec v, vec fill) {
    if constexpr (by == 16) return {fill.lo, v.lo};
    else return {half_up<by>(v.lo, fill.lo), half_up<by>(v.hi, v.lo)};
}

}  // namespace

#define STRIPED16_FN striped16_avx2
#define STRIPED_CHOICES_FN striped_choices_avx2
#include "kernels/striped_body.inc"
