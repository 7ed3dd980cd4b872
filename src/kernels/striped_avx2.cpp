// The 16-bit striped scorer and alignment pass of striped_avx512bw.cpp
// for AVX2: the same 32 lanes, the same profile and scratch layout, each
// 64-byte segment held as two 256-bit halves (lanes 0-15 and 16-31). The
// steps are that file's, lane for lane; only moving lanes up across the
// halves and the masks differ (compares give lanes of all ones here).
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
inline vec and_(vec a, vec b) { return {_mm256_and_si256(a.lo, b.lo), _mm256_and_si256(a.hi, b.hi)}; }
inline vec or_(vec a, vec b) { return {_mm256_or_si256(a.lo, b.lo), _mm256_or_si256(a.hi, b.hi)}; }
// All ones in the lanes where a > b, or a >= b.
inline vec gt(vec a, vec b) { return {_mm256_cmpgt_epi16(a.lo, b.lo), _mm256_cmpgt_epi16(a.hi, b.hi)}; }
inline vec ge(vec a, vec b) {
    return {_mm256_cmpeq_epi16(_mm256_max_epi16(a.lo, b.lo), a.lo), _mm256_cmpeq_epi16(_mm256_max_epi16(a.hi, b.hi), a.hi)};
}
// b in the lanes that mask sets, a elsewhere.
inline vec blend(vec a, vec b, vec mask) {
    return {_mm256_blendv_epi8(a.lo, b.lo, mask.lo), _mm256_blendv_epi8(a.hi, b.hi, mask.hi)};
}
// The low byte of each lane, lanes 0-31 in order.
inline __m256i low_bytes(vec v) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(v.lo, v.hi), 0xD8); }
// One bit per lane of a mask, lane 0 lowest.
inline std::uint32_t bits_of(vec mask) {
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

#include "kernels/striped_scan.inc"

}  // namespace

std::int32_t striped16_avx2(const striped_view& v) {
    const std::int64_t segments = v.segments;
    std::int16_t* h_before = v.scratch;                          // H of the column before, then of this one
    std::int16_t* e = h_before + segments * striped_lanes;       // E of the column before, then of this one
    std::int16_t* held = e + segments * striped_lanes;           // Ht, then Fl, interleaved
    const vec zero = set1(0), lowest = set1(INT16_MIN);
    const vec open = set1(v.first_gap), extend = set1(v.extend);
    const lane_gaps gaps = lane_gaps_of(segments, v.extend);
    for (std::int64_t g = 0; g < segments; ++g) {
        store(h_before, g, zero);
        store(e, g, lowest);
    }
    vec best = zero;
    for (std::int64_t j = 0; j < v.m; ++j) {
        const std::int16_t* scores = v.profile + static_cast<std::int64_t>(v.t_class[j]) * segments * striped_lanes;
        vec diagonal = lanes_up<1>(load(h_before, segments - 1), zero);
        vec fl = lowest, ht_above = lowest;
        for (std::int64_t g = 0; g < segments; ++g) {
            const vec left = load(h_before, g);
            const vec row_gap = max(subs(load(e, g), extend), subs(left, open));
            store(e, g, row_gap);
            const vec ht = max(max(adds(diagonal, load(scores, g)), row_gap), zero);
            fl = max(subs(fl, extend), subs(ht_above, open));
            store(held, 2 * g, ht);
            store(held, 2 * g + 1, fl);
            ht_above = ht;
            diagonal = left;
        }
        vec entering = entering_gaps(max(subs(fl, extend), subs(ht_above, open)), gaps);
        for (std::int64_t g = 0; g < segments; ++g) {
            const vec h = max(load(held, 2 * g), max(load(held, 2 * g + 1), entering));
            store(h_before, g, h);
            best = max(best, h);
            entering = subs(entering, extend);
        }
    }
    const __m256i both = _mm256_max_epi16(best.lo, best.hi);
    alignas(32) std::int16_t lanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), both);
    std::int32_t top = 0;
    for (const std::int16_t lane : lanes) top = lane > top ? lane : top;
    return top > striped_highest ? striped_saturated : top;
}

// The alignment pass of striped_avx512bw.cpp, the same choices and ties.
void striped_choices_avx2(const striped_choices_view& v) {
    const std::int64_t segments = v.segments;
    std::int16_t* h = v.h;
    std::int16_t* e = v.e;
    std::int16_t* held = v.scratch;  // per segment: Ht, Fl, the match, the row gap's bits
    const vec zero = set1(0), lowest = set1(INT16_MIN);
    const vec open = set1(v.first_gap), extend = set1(v.extend), best = set1(v.best);
    const vec match_bits = set1(from_match), row_bits = set1(from_row_gap), column_bits = set1(from_column_gap),
              row_extends = set1(row_gap_extends), column_extends = set1(column_gap_extends);
    const lane_gaps gaps = lane_gaps_of(segments, v.extend);
    for (std::int64_t j = v.first; j < v.last; ++j) {
        const std::int16_t* scores = v.profile + static_cast<std::int64_t>(v.t_class[j]) * segments * striped_lanes;
        std::uint8_t* choice = v.choice + (j - v.first) * segments * striped_lanes;
        vec diagonal = lanes_up<1>(load(h, segments - 1), zero);
        vec fl = lowest, ht_above = lowest;
        for (std::int64_t g = 0; g < segments; ++g) {
            const vec left = load(h, g);
            const vec e_open = subs(left, open), e_extend = subs(load(e, g), extend);
            const vec row = max(e_extend, e_open);
            store(e, g, row);
            const vec match = adds(diagonal, load(scores, g));
            const vec ht = max(max(match, row), zero);
            fl = max(subs(fl, extend), subs(ht_above, open));
            store(held, 4 * g, ht);
            store(held, 4 * g + 1, fl);
            store(held, 4 * g + 2, match);
            store(held, 4 * g + 3, and_(gt(e_extend, e_open), row_extends));
            ht_above = ht;
            diagonal = left;
        }
        vec entering = entering_gaps(max(subs(fl, extend), subs(ht_above, open)), gaps);
        // The choices of segment g, given H of the row above it.
        auto choose = [&](std::int64_t g, vec column, vec here, vec above) {
            const vec row = load(e, g), match = load(held, 4 * g + 2);
            vec from = blend(column_bits, row_bits, ge(row, column));
            from = blend(from, match_bits, and_(ge(match, row), ge(match, column)));
            from = and_(from, gt(here, zero));
            from = or_(from, load(held, 4 * g + 3));
            from = or_(from, and_(gt(column, subs(above, open)), column_extends));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(choice + g * striped_lanes), low_bytes(from));
        };
        vec above = zero, column_0 = zero, reached = zero;
        for (std::int64_t g = 0; g < segments; ++g) {
            const vec column = max(load(held, 4 * g + 1), entering);
            const vec here = max(load(held, 4 * g), column);
            store(h, g, here);
            reached = or_(reached, ge(here, best));
            if (g > 0) choose(g, column, here, above);
            else column_0 = column;
            above = here;
            entering = subs(entering, extend);
        }
        // Segment 0's row above is the lane above's last (row 0: 0).
        choose(0, column_0, load(h, 0), lanes_up<1>(load(h, segments - 1), zero));
        std::int32_t first_row = no_row;
        if (bits_of(reached))
            for (std::int64_t g = 0; g < segments; ++g)
                for (std::uint32_t lanes = bits_of(ge(load(h, g), best)); lanes; lanes &= lanes - 1) {
                    const auto row = static_cast<std::int32_t>(__builtin_ctz(lanes) * segments + g + 1);
                    first_row = row < first_row ? row : first_row;
                }
        v.first_row[j - v.first] = first_row;
    }
}
