#include "score.h"

namespace {

// BLOSUM62 as NCBI distributes it, in its own letter order (without '*').
constexpr char ncbi_order[] = "ARNDCQEGHILKMFPSTWYVBZX";
constexpr std::int8_t ncbi_blosum62[23][23] = {
    // A   R   N   D   C   Q   E   G   H   I   L   K   M   F   P   S   T   W   Y   V   B   Z   X
    {  4, -1, -2, -2,  0, -1, -1,  0, -2, -1, -1, -1, -1, -2, -1,  1,  0, -3, -2,  0, -2, -1,  0},  // A
    { -1,  5,  0, -2, -3,  1,  0, -2,  0, -3, -2,  2, -1, -3, -2, -1, -1, -3, -2, -3, -1,  0, -1},  // R
    { -2,  0,  6,  1, -3,  0,  0,  0,  1, -3, -3,  0, -2, -3, -2,  1,  0, -4, -2, -3,  3,  0, -1},  // N
    { -2, -2,  1,  6, -3,  0,  2, -1, -1, -3, -4, -1, -3, -3, -1,  0, -1, -4, -3, -3,  4,  1, -1},  // D
    {  0, -3, -3, -3,  9, -3, -4, -3, -3, -1, -1, -3, -1, -2, -3, -1, -1, -2, -2, -1, -3, -3, -2},  // C
    { -1,  1,  0,  0, -3,  5,  2, -2,  0, -3, -2,  1,  0, -3, -1,  0, -1, -2, -1, -2,  0,  3, -1},  // Q
    { -1,  0,  0,  2, -4,  2,  5, -2,  0, -3, -3,  1, -2, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1},  // E
    {  0, -2,  0, -1, -3, -2, -2,  6, -2, -4, -4, -2, -3, -3, -2,  0, -2, -2, -3, -3, -1, -2, -1},  // G
    { -2,  0,  1, -1, -3,  0,  0, -2,  8, -3, -3, -1, -2, -1, -2, -1, -2, -2,  2, -3,  0,  0, -1},  // H
    { -1, -3, -3, -3, -1, -3, -3, -4, -3,  4,  2, -3,  1,  0, -3, -2, -1, -3, -1,  3, -3, -3, -1},  // I
    { -1, -2, -3, -4, -1, -2, -3, -4, -3,  2,  4, -2,  2,  0, -3, -2, -1, -2, -1,  1, -4, -3, -1},  // L
    { -1,  2,  0, -1, -3,  1,  1, -2, -1, -3, -2,  5, -1, -3, -1,  0, -1, -3, -2, -2,  0,  1, -1},  // K
    { -1, -1, -2, -3, -1,  0, -2, -3, -2,  1,  2, -1,  5,  0, -2, -1, -1, -1, -1,  1, -3, -1, -1},  // M
    { -2, -3, -3, -3, -2, -3, -3, -3, -1,  0,  0, -3,  0,  6, -4, -2, -2,  1,  3, -1, -3, -3, -1},  // F
    { -1, -2, -2, -1, -3, -1, -1, -2, -2, -3, -3, -1, -2, -4,  7, -1, -1, -4, -3, -2, -2, -1, -2},  // P
    {  1, -1,  1,  0, -1,  0,  0,  0, -1, -2, -2,  0, -1, -2, -1,  4,  1, -3, -2, -2,  0,  0,  0},  // S
    {  0, -1,  0, -1, -1, -1, -1, -2, -2, -1, -1, -1, -1, -2, -1,  1,  5, -2, -2,  0, -1, -1,  0},  // T
    { -3, -3, -4, -4, -2, -2, -3, -2, -2, -3, -2, -3, -1,  1, -4, -3, -2, 11,  2, -3, -4, -3, -2},  // W
    { -2, -2, -2, -3, -2, -1, -2, -3,  2, -1, -1, -2, -1,  3, -3, -2, -2,  2,  7, -1, -3, -2, -1},  // Y
    {  0, -3, -3, -3, -1, -2, -2, -3, -3,  3,  1, -2,  1, -1, -2, -2,  0, -3, -1,  4, -3, -2, -1},  // V
    { -2, -1,  3,  4, -3,  0,  1, -1,  0, -3, -4,  0, -3, -3, -2,  0, -1, -4, -3, -3,  4,  1, -1},  // B
    { -1,  0,  0,  1, -3,  3,  4, -2,  0, -3, -3,  1, -1, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1},  // Z
    {  0, -1, -1, -1, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -2,  0,  0, -2, -1, -1, -1, -1, -1},  // X
};

constexpr letter_table make_blosum62() {
    letter_table t{};
    for (int i = 0; i < 23; ++i)
        for (int j = 0; j < 23; ++j)
            t[ncbi_order[i] - 'A'][ncbi_order[j] - 'A'] = ncbi_blosum62[i][j];
    return t;
}

// The byte-pair table: one indexed read per position, no case folding and
// no letter test in the inner loop.
using byte_table = std::array<std::array<std::int32_t, 256>, 256>;

const byte_table& tab() {
    static const byte_table t = [] {
        byte_table b{};
        for (int i = 0; i < 26; ++i)
            for (int j = 0; j < 26; ++j) {
                std::int32_t v = blosum62[i][j];
                b['A' + i]['A' + j] = v;
                b['A' + i]['a' + j] = v;
                b['a' + i]['A' + j] = v;
                b['a' + i]['a' + j] = v;
            }
        return b;
    }();
    return t;
}

// Every admitted diagonal, one lookup per position: the score, and with
// count_identity the best diagonal's place, overlap and identities too.
template <bool count_identity>
diagonal_detail scan_diagonals(std::string_view s, std::string_view t, std::int32_t mld) {
    const byte_table& table = tab();
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    const std::int64_t m = static_cast<std::int64_t>(t.size());
    const diag_range r = admitted_diagonals_mld(n, m, mld);
    diagonal_detail best{no_score, 0, 0, 0};
    for (std::int64_t d = r.lo; d <= r.hi; ++d) {
        std::int64_t sum = -overhang_penalty * overhang(d, n - m), same = 0;
        const std::int64_t begin = d > 0 ? d : 0, end = n < d + m ? n : d + m;
        for (std::int64_t p = begin; p < end; ++p) {
            const auto a = static_cast<unsigned char>(s[p]), b = static_cast<unsigned char>(t[p - d]);
            sum += table[a][b];
            if (count_identity) {
                const unsigned folded = a | 0x20u;
                same += folded >= 'a' && folded <= 'z' && folded == (b | 0x20u);
            }
        }
        if (sum > best.score) best = {sum, d, end - begin, same};
    }
    return best;
}

}  // namespace

const letter_table blosum62 = make_blosum62();

std::int32_t byte_score(unsigned char a, unsigned char b) { return tab()[a][b]; }

diag_range admitted_diagonals(std::int64_t n, std::int64_t m, std::int64_t bound) {
    // overhang(d) is |n - m| between 0 and n - m and grows by 2 per step
    // outside, so the admitted d are those with
    // n - m - bound <= 2d <= n - m + bound, within -(m - 1) .. n - 1.
    const std::int64_t delta = n - m;
    if (bound < (delta < 0 ? -delta : delta)) return {1, 0};
    const std::int64_t twice_lo = delta - bound, twice_hi = delta + bound;
    std::int64_t lo = twice_lo >= 0 ? (twice_lo + 1) / 2 : -((-twice_lo) / 2);
    std::int64_t hi = twice_hi >= 0 ? twice_hi / 2 : -((-twice_hi + 1) / 2);
    if (lo < -(m - 1)) lo = -(m - 1);
    if (hi > n - 1) hi = n - 1;
    return {lo, hi};
}

std::int64_t admitted_cells(std::int64_t n, std::int64_t m, std::int32_t mld) {
    const diag_range r = admitted_diagonals_mld(n, m, mld);
    std::int64_t cells = 0;
    for (std::int64_t d = r.lo; d <= r.hi; ++d) cells += (n < d + m ? n : d + m) - (d > 0 ? d : 0);
    return cells;
}

std::int64_t fasta_score(std::string_view s, std::string_view t, std::int32_t mld) {
    return scan_diagonals<false>(s, t, mld).score;
}

diagonal_detail best_diagonal(std::string_view s, std::string_view t, std::int32_t mld) {
    return scan_diagonals<true>(s, t, mld);
}
