#include "score/diagonal_score.h"

#include <algorithm>
#include <limits>

namespace {

// Every admitted diagonal in order, one lookup per position: the first
// best one's score, place and overlap (its identities and positive pairs
// left 0). The scan stops at the first diagonal that scores known, when a
// pair's score is known to be that.
diagonal_detail scan_diagonals(std::string_view s, std::string_view t, std::int32_t mld,
                               std::int64_t known = std::numeric_limits<std::int64_t>::max()) {
    const byte_table& table = byte_scores();
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    const std::int64_t m = static_cast<std::int64_t>(t.size());
    const diag_range r = admitted_diagonals_mld(n, m, mld);
    diagonal_detail best{no_score, 0, 0, 0, 0};
    for (std::int64_t d = r.lo; d <= r.hi; ++d) {
        std::int64_t sum = -overhang_penalty * overhang(d, n - m);
        const std::int64_t begin = d > 0 ? d : 0, end = n < d + m ? n : d + m;
        for (std::int64_t p = begin; p < end; ++p)
            sum += table[static_cast<unsigned char>(s[p])][static_cast<unsigned char>(t[p - d])];
        if (sum > best.score) {
            best = {sum, d, end - begin, 0, 0};
            if (sum >= known) break;
        }
    }
    return best;
}

}  // namespace

const byte_table& byte_scores() {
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

std::int32_t byte_score(unsigned char a, unsigned char b) { return byte_scores()[a][b]; }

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

std::int64_t diagonal_cells(std::int64_t n, std::int64_t m, diag_range r) {
    if (r.lo > r.hi) return 0;
    // The overlap of diagonal d is min(n, d + m) - max(d, 0): d + m up to
    // d = n - m and n past it, less d from d = 0 on.
    auto sum = [](std::int64_t lo, std::int64_t hi) { return lo > hi ? 0 : (lo + hi) * (hi - lo + 1) / 2; };
    const std::int64_t bend = std::min(r.hi, n - m), past = std::max(r.lo, bend + 1);
    const std::int64_t ends = (bend >= r.lo ? sum(r.lo, bend) + m * (bend - r.lo + 1) : 0) + (r.hi >= past ? n * (r.hi - past + 1) : 0);
    return ends - sum(std::max<std::int64_t>(r.lo, 0), r.hi);
}

std::int64_t fasta_score(std::string_view s, std::string_view t, std::int32_t mld) {
    return scan_diagonals(s, t, mld).score;
}

diagonal_detail best_diagonal(std::string_view s, std::string_view t, std::int32_t mld, std::int64_t known) {
    diagonal_detail best = scan_diagonals(s, t, mld, known);
    if (best.score == no_score) return best;
    // The identities and positive pairs of that one diagonal.
    const byte_table& table = byte_scores();
    const std::int64_t begin = best.diagonal > 0 ? best.diagonal : 0;
    for (std::int64_t p = begin; p < begin + best.overlap; ++p) {
        const auto a = static_cast<unsigned char>(s[p]), b = static_cast<unsigned char>(t[p - best.diagonal]);
        best.identical += same_letter(a, b);
        best.positives += table[a][b] > 0;
    }
    return best;
}
