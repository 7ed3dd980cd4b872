// Smith-Waterman with affine gaps of one query against one target in
// 16-bit lanes, 32 to a vector, for AVX-512BW: the striped layout (query
// position l * segments + g in lane l of segment g), signed saturating
// arithmetic, and gaps down the column by a prefix scan, so that a long
// gap costs no more than a short one.
//
// Each column takes three steps. First, per segment, E (the gap along the
// row, from the column before) and H without gaps down the column (Ht),
// and within each lane the gap down the column from that lane's own rows
// (Fl). Then the gap that enters each lane from the lanes above, a
// prefix maximum over the lanes in five shifts, each lane above
// segments rows further away. Last, F and H per segment. As the first
// position of a gap costs more than a further one, a gap down the column
// opened below a cell it raised would cost more than one opened above
// it: F needs only Ht, never H, which is what lets it come last.
#include <immintrin.h>

#include <algorithm>

#include "kernels/kernel.h"

namespace {

// The vector and operations striped_scan.inc takes.
using vec = __m512i;
inline vec set1(std::int16_t x) { return _mm512_set1_epi16(x); }
inline vec max(vec a, vec b) { return _mm512_max_epi16(a, b); }
inline vec subs(vec a, vec b) { return _mm512_subs_epi16(a, b); }

// Each lane of v moved up by `by` lanes; the first `by` take fill's.
template <int by>
inline __m512i lanes_up(__m512i v, __m512i fill) {
    alignas(64) static const std::int16_t from[striped_lanes] = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    const __m512i index = _mm512_sub_epi16(_mm512_load_si512(from), _mm512_set1_epi16(by));
    return _mm512_mask_permutexvar_epi16(fill, static_cast<__mmask32>(~0u << by), index, v);
}

#include "kernels/striped_scan.inc"

}  // namespace

std::int32_t striped16_avx512bw(const striped_view& v) {
    const std::int64_t segments = v.segments;
    auto* h_before = reinterpret_cast<__m512i*>(v.scratch);  // H of the column before, then of this one
    __m512i* e = h_before + segments;                          // E of the column before, then of this one
    __m512i* held = e + segments;                              // Ht, then Fl, interleaved
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lowest = _mm512_set1_epi16(INT16_MIN);
    const __m512i open = _mm512_set1_epi16(v.first_gap);
    const __m512i extend = _mm512_set1_epi16(v.extend);
    const lane_gaps gaps = lane_gaps_of(segments, v.extend);
    for (std::int64_t g = 0; g < segments; ++g) {
        h_before[g] = zero;
        e[g] = lowest;
    }
    const auto* profile = reinterpret_cast<const __m512i*>(v.profile);
    __m512i best = zero;
    for (std::int64_t j = 0; j < v.m; ++j) {
        const __m512i* scores = profile + static_cast<std::int64_t>(v.t_class[j]) * segments;
        // The cell above-left of each lane's first row: the last segment's
        // H of the column before, one lane up (0 above the first row).
        __m512i diagonal = lanes_up<1>(h_before[segments - 1], zero);
        __m512i fl = lowest, ht_above = lowest;
        for (std::int64_t g = 0; g < segments; ++g) {
            const __m512i left = h_before[g];
            const __m512i row_gap = _mm512_max_epi16(_mm512_subs_epi16(e[g], extend), _mm512_subs_epi16(left, open));
            e[g] = row_gap;
            const __m512i ht =
                _mm512_max_epi16(_mm512_max_epi16(_mm512_adds_epi16(diagonal, scores[g]), row_gap), zero);
            fl = _mm512_max_epi16(_mm512_subs_epi16(fl, extend), _mm512_subs_epi16(ht_above, open));
            held[2 * g] = ht;
            held[2 * g + 1] = fl;
            ht_above = ht;
            diagonal = left;
        }
        // The gap leaving each lane's last row, into the next lane's first,
        // then from every lane above: the prefix maximum.
        const __m512i leaving = _mm512_max_epi16(_mm512_subs_epi16(fl, extend), _mm512_subs_epi16(ht_above, open));
        __m512i entering = entering_gaps(leaving, gaps);
        for (std::int64_t g = 0; g < segments; ++g) {
            const __m512i f = _mm512_max_epi16(held[2 * g + 1], entering);
            const __m512i h = _mm512_max_epi16(held[2 * g], f);
            h_before[g] = h;
            best = _mm512_max_epi16(best, h);
            entering = _mm512_subs_epi16(entering, extend);
        }
    }
    alignas(64) std::int16_t lanes[striped_lanes];
    _mm512_store_si512(lanes, best);
    std::int32_t top = 0;
    for (const std::int16_t lane : lanes) top = lane > top ? lane : top;
    return top > striped_highest ? striped_saturated : top;
}

// The alignment pass in the same layout: the scorer's three steps, and
// each cell's choices from the values they give, which are Gotoh's (the
// gap down the column that the prefix scan gives is the recurrence's:
// it never needs a cell the gap itself raised). A match column wins a
// tie with a gap in s, and that one with a gap in t; an opening wins a
// tie with an extension.
void striped_choices_avx512bw(const striped_choices_view& v) {
    const std::int64_t segments = v.segments;
    auto* h = reinterpret_cast<__m512i*>(v.h);
    auto* e = reinterpret_cast<__m512i*>(v.e);
    auto* held = reinterpret_cast<__m512i*>(v.scratch);  // per segment: Ht, Fl, the match, the row gap's bits
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lowest = _mm512_set1_epi16(INT16_MIN);
    const __m512i open = _mm512_set1_epi16(v.first_gap);
    const __m512i extend = _mm512_set1_epi16(v.extend);
    const __m512i best = _mm512_set1_epi16(v.best);
    const __m512i match_bits = _mm512_set1_epi16(from_match), row_bits = _mm512_set1_epi16(from_row_gap),
                  column_bits = _mm512_set1_epi16(from_column_gap), row_extends = _mm512_set1_epi16(row_gap_extends),
                  column_extends = _mm512_set1_epi16(column_gap_extends);
    const lane_gaps gaps = lane_gaps_of(segments, v.extend);
    const auto* profile = reinterpret_cast<const __m512i*>(v.profile);
    for (std::int64_t j = v.first; j < v.last; ++j) {
        const __m512i* scores = profile + static_cast<std::int64_t>(v.t_class[j]) * segments;
        std::uint8_t* choice = v.choice + (j - v.first) * segments * striped_lanes;
        __m512i diagonal = lanes_up<1>(h[segments - 1], zero);
        __m512i fl = lowest, ht_above = lowest;
        for (std::int64_t g = 0; g < segments; ++g) {
            const __m512i left = h[g];
            const __m512i e_open = _mm512_subs_epi16(left, open), e_extend = _mm512_subs_epi16(e[g], extend);
            const __m512i row = _mm512_max_epi16(e_extend, e_open);
            e[g] = row;
            const __m512i match = _mm512_adds_epi16(diagonal, scores[g]);
            const __m512i ht = _mm512_max_epi16(_mm512_max_epi16(match, row), zero);
            fl = _mm512_max_epi16(_mm512_subs_epi16(fl, extend), _mm512_subs_epi16(ht_above, open));
            held[4 * g] = ht;
            held[4 * g + 1] = fl;
            held[4 * g + 2] = match;
            held[4 * g + 3] = _mm512_maskz_mov_epi16(_mm512_cmpgt_epi16_mask(e_extend, e_open), row_extends);
            ht_above = ht;
            diagonal = left;
        }
        const __m512i leaving = _mm512_max_epi16(_mm512_subs_epi16(fl, extend), _mm512_subs_epi16(ht_above, open));
        __m512i entering = entering_gaps(leaving, gaps);
        // The choices of segment g, given H of the row above it.
        auto choose = [&](std::int64_t g, __m512i column, __m512i here, __m512i above) {
            const __m512i row = e[g], match = held[4 * g + 2];
            __m512i from = _mm512_mask_blend_epi16(_mm512_cmpge_epi16_mask(row, column), column_bits, row_bits);
            from = _mm512_mask_mov_epi16(
                from, _mm512_cmpge_epi16_mask(match, row) & _mm512_cmpge_epi16_mask(match, column), match_bits);
            from = _mm512_maskz_mov_epi16(_mm512_cmpgt_epi16_mask(here, zero), from);
            from = _mm512_or_si512(from, held[4 * g + 3]);
            from = _mm512_or_si512(
                from, _mm512_maskz_mov_epi16(_mm512_cmpgt_epi16_mask(column, _mm512_subs_epi16(above, open)), column_extends));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(choice + g * striped_lanes), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, from));
        };
        __m512i above = zero, column_0 = zero;
        std::uint32_t reached = 0;
        for (std::int64_t g = 0; g < segments; ++g) {
            const __m512i column = _mm512_max_epi16(held[4 * g + 1], entering);
            const __m512i here = _mm512_max_epi16(held[4 * g], column);
            h[g] = here;
            reached |= _mm512_cmpge_epi16_mask(here, best);
            if (g > 0) choose(g, column, here, above);
            else column_0 = column;
            above = here;
            entering = _mm512_subs_epi16(entering, extend);
        }
        // Segment 0's row above is the lane above's last (row 0: 0).
        choose(0, column_0, h[0], lanes_up<1>(h[segments - 1], zero));
        std::int32_t first_row = no_row;
        if (reached)
            for (std::int64_t g = 0; g < segments; ++g) {
                std::uint32_t lanes = _mm512_cmpge_epi16_mask(h[g], best);
                for (; lanes; lanes &= lanes - 1) {
                    const auto row = static_cast<std::int32_t>(__builtin_ctz(lanes) * segments + g + 1);
                    first_row = row < first_row ? row : first_row;
                }
            }
        v.first_row[j - v.first] = first_row;
    }
}
