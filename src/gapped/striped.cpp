// parasail's striped Smith-Waterman over BLOSUM62 in its own alphabet, and
// a level's own 16-bit scorer where it has one.
#include "gapped/striped.h"

#include <parasail.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gapped/alignment.h"
#include "score/masking.h"

namespace {

// The vector scorer's alphabet: the letters, and '*' for every other byte;
// with masking, the masked letters too, as lower-case letters (the
// alphabet is then case-sensitive).
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ*";
constexpr char masked_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ*abcdefghijklmnopqrstuvwxyz";
constexpr int alphabet_size = 27, masked_alphabet_size = 53;

char in_alphabet(unsigned char b, bool masking) {
    if (masking && is_masked(b)) return static_cast<char>('a' + (b - masked_letters));
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b);
    return '*';
}

std::string mapped(std::string_view s, bool masking) {
    std::string out(s.size(), '*');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = in_alphabet(static_cast<unsigned char>(s[i]), masking);
    return out;
}

// The byte of a masked copy that a symbol of the alphabet stands for.
unsigned char byte_of_symbol(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(masked_letters + (c - 'a'));
    return static_cast<unsigned char>(c);
}

// BLOSUM62 in the vector scorer's alphabet, '*' scoring 0; with masking,
// the scores of masked copies.
parasail_matrix_t* make_matrix(bool masking) {
    const char* symbols = masking ? masked_alphabet : alphabet;
    const int size = masking ? masked_alphabet_size : alphabet_size;
    parasail_matrix_t* m = masking ? parasail_matrix_create_case_sensitive(symbols, 0, 0) : parasail_matrix_create(symbols, 0, 0);
    const byte_table& score = scores_of(masking);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            parasail_matrix_set_value(m, i, j, score[byte_of_symbol(symbols[i])][byte_of_symbol(symbols[j])]);
    return m;
}
const parasail_matrix_t* class_matrix(bool masking) {
    static parasail_matrix_t* const plain = make_matrix(false);
    static parasail_matrix_t* const masked = make_matrix(true);
    return masking ? masked : plain;
}

// parasail's striped scorer at one instruction set: its profiles and
// scorers of 8, 16 and 32 bits. At AVX2 the 16-bit scores come from its
// prefix-scan scorer over the same profile: the pairs that reach 16 bits
// are homologs, whose long gaps down the column make the striped
// scorer's lazy pass go round many times (bench_align vector_score/avx2:
// 1.2 to 2 times the pairs a second; none at SSE4.1).
using profile_fn = parasail_profile_t* (*)(const char*, int, const parasail_matrix_t*);
using striped_fn = parasail_result_t* (*)(const parasail_profile_t*, const char*, int, int, int);
struct striped_scorer {
    profile_fn profile_8, profile_16, profile_32;
    striped_fn bits_8, bits_16, bits_32;
};

// The scorer of isa, or nullptr for none (and for one this build's
// architecture has not).
const striped_scorer* scorer_of(striped_isa isa) {
#if defined(__x86_64__)
    static const striped_scorer sse2{parasail_profile_create_sse_128_8,      parasail_profile_create_sse_128_16,
                                     parasail_profile_create_sse_128_32,     parasail_sw_striped_profile_sse2_128_8,
                                     parasail_sw_striped_profile_sse2_128_16, parasail_sw_striped_profile_sse2_128_32};
    static const striped_scorer sse41{parasail_profile_create_sse_128_8,       parasail_profile_create_sse_128_16,
                                      parasail_profile_create_sse_128_32,      parasail_sw_striped_profile_sse41_128_8,
                                      parasail_sw_striped_profile_sse41_128_16, parasail_sw_striped_profile_sse41_128_32};
    static const striped_scorer avx2{parasail_profile_create_avx_256_8,      parasail_profile_create_avx_256_16,
                                     parasail_profile_create_avx_256_32,     parasail_sw_striped_profile_avx2_256_8,
                                     parasail_sw_scan_profile_avx2_256_16, parasail_sw_striped_profile_avx2_256_32};
    if (isa == striped_isa::sse2) return &sse2;
    if (isa == striped_isa::sse41) return &sse41;
    if (isa == striped_isa::avx2) return &avx2;
#elif defined(__aarch64__)
    static const striped_scorer neon{parasail_profile_create_neon_128_8,      parasail_profile_create_neon_128_16,
                                     parasail_profile_create_neon_128_32,     parasail_sw_striped_profile_neon_128_8,
                                     parasail_sw_striped_profile_neon_128_16, parasail_sw_striped_profile_neon_128_32};
    if (isa == striped_isa::neon) return &neon;
#endif
    (void)isa;
    return nullptr;
}

// A profile that frees itself.
struct profile_deleter {
    void operator()(parasail_profile_t* p) const { parasail_profile_free(p); }
};
using profile_ptr = std::unique_ptr<parasail_profile_t, profile_deleter>;

// The level's own 16-bit score of the query against t, or
// striped_saturated.
std::int32_t own_score(striped16_fn scorer, const striped_profile& p, std::string_view t, const gap_costs& costs, bool masking) {
    thread_local std::vector<std::uint8_t> classes;
    thread_local std::vector<std::int16_t> scratch;
    classes_of_bytes(t, masking, classes);
    scratch.resize(static_cast<std::size_t>(striped_scratch_values(p.segments) + 32));
    striped_view v{p.profile, p.segments, classes.data(), static_cast<std::int64_t>(t.size()),
                   static_cast<std::int16_t>(costs.first()), static_cast<std::int16_t>(costs.extend), at_64_bytes(scratch)};
    return scorer(v);
}

}  // namespace

// The profiles of 8 and 16 bits are made with the query; the 32-bit one,
// which only a score of more than 32,767 needs, when a target needs it.
// A level with a 16-bit scorer of its own takes that in place of
// parasail's 16 bits.
struct gapped_query_data {
    std::string residues;  // in the vector scorer's alphabet; the profiles point into it
    std::string original;
    bool masking = false;
    const striped_scorer* scorer = nullptr;
    profile_ptr profile_8, profile_16;
    striped16_fn own = nullptr;
    striped_profile own_16;
};

gapped_query prepare_gapped_query(std::string_view s, const kernel_info& level, bool masking) {
    auto q = std::make_shared<gapped_query_data>();
    q->residues = mapped(s, masking);
    q->original = std::string(s);
    q->masking = masking;
    q->scorer = scorer_of(level.striped);
    if (q->scorer && !q->residues.empty()) {
        const auto size = static_cast<int>(q->residues.size());
        q->profile_8.reset(q->scorer->profile_8(q->residues.data(), size, class_matrix(masking)));
        if (level.striped16) {
            q->own = level.striped16;
            q->own_16 = make_striped_profile(s, masking);
        } else {
            q->profile_16.reset(q->scorer->profile_16(q->residues.data(), size, class_matrix(masking)));
        }
    }
    return q;
}

std::int64_t gapped_score(const gapped_query& q, std::string_view t, const gap_costs& costs, std::int64_t at_least) {
    if (q->original.empty() || t.empty()) return 0;
    // A level without the striped scorer makes no profile.
    if (!q->profile_8) return gotoh_score(q->original, t, costs, q->masking);
    // The striped scorer's lazy pass over gaps in t misses some paths when
    // opening a gap costs no more than extending it (measured: 100 of 16,000
    // random pairs at open 0), so linear gap costs take the plain scorer.
    if (costs.open <= 0) return gotoh_score(q->original, t, costs, q->masking);
    thread_local std::string target;
    target = mapped(t, q->masking);
    // The striped scorer holds the gap costs in its lanes' own width, and
    // costs past that width's range wrap around without a saturation flag:
    // costs that 8-bit lanes cannot hold start at 16 bits, as does a score
    // they cannot hold. Each width that saturates hands on to the next.
    const int first = costs.first(), size = static_cast<int>(target.size());
    const striped_scorer& f = *q->scorer;
    auto exact = [](parasail_result_t* r, std::int64_t& score) {
        const bool held = r && !parasail_result_is_saturated(r);
        if (held) score = parasail_result_get_score(r);
        if (r) parasail_result_free(r);
        return held;
    };
    std::int64_t score = 0;
    if (first <= INT8_MAX && at_least < INT8_MAX &&
        exact(f.bits_8(q->profile_8.get(), target.data(), size, first, costs.extend), score))
        return score;
    if (q->own && first <= INT16_MAX) {
        const std::int32_t own = own_score(q->own, q->own_16, t, costs, q->masking);
        if (own != striped_saturated) return own;
    } else if (q->profile_16 && exact(f.bits_16(q->profile_16.get(), target.data(), size, first, costs.extend), score)) {
        return score;
    }
    const profile_ptr profile_32(f.profile_32(q->residues.data(), static_cast<int>(q->residues.size()), class_matrix(q->masking)));
    if (profile_32 && exact(f.bits_32(profile_32.get(), target.data(), size, first, costs.extend), score)) return score;
    return gotoh_score(q->original, t, costs, q->masking);
}
