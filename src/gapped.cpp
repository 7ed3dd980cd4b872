#include "gapped.h"

#include <parasail.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "diagonal_score.h"

namespace {

// Far below any score, yet safe to subtract gap costs from.
constexpr std::int64_t minus_infinity = std::numeric_limits<std::int64_t>::min() / 4;

// A path's score and what it holds.
struct path {
    std::int64_t score = 0;
    std::int64_t length = 0, identical = 0, mismatches = 0, gap_opens = 0;
    std::int64_t s_begin = 0, t_begin = 0;
    bool empty = true;
};

path extended_by_gap(const path& p, std::int64_t cost, bool opens) {
    path q = p;
    q.score -= cost;
    ++q.length;
    q.gap_opens += opens;
    q.empty = false;
    return q;
}

// The vector scorer's alphabet: the letters, and '*' for every other byte.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ*";
constexpr int alphabet_size = 27;

char in_alphabet(unsigned char b) {
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b);
    return '*';
}

std::string mapped(std::string_view s) {
    std::string out(s.size(), '*');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = in_alphabet(static_cast<unsigned char>(s[i]));
    return out;
}

// BLOSUM62 in the vector scorer's alphabet; '*' scores 0.
const parasail_matrix_t* class_matrix() {
    static parasail_matrix_t* const matrix = [] {
        parasail_matrix_t* m = parasail_matrix_create(alphabet, 0, 0);
        for (int i = 0; i < alphabet_size; ++i)
            for (int j = 0; j < alphabet_size; ++j)
                parasail_matrix_set_value(m, i, j, i < 26 && j < 26 ? blosum62[i][j] : 0);
        return m;
    }();
    return matrix;
}

}  // namespace

std::int64_t gotoh_score(std::string_view s, std::string_view t, const gap_costs& costs) {
    const std::int64_t open = costs.open + costs.extend, extend = costs.extend;
    const std::size_t m = t.size();
    // h[j], f[j]: the row above, then this one; a gap in t runs down a column
    // (f), a gap in s along a row (e).
    std::vector<std::int64_t> h(m + 1, 0), f(m + 1, minus_infinity);
    std::int64_t best = 0;
    const byte_table& score = byte_scores();
    for (std::size_t i = 1; i <= s.size(); ++i) {
        std::int64_t diagonal = 0, e = minus_infinity, left = 0;
        const auto& row = score[static_cast<unsigned char>(s[i - 1])];
        for (std::size_t j = 1; j <= m; ++j) {
            f[j] = std::max(f[j] - extend, h[j] - open);
            e = std::max(e - extend, left - open);
            const std::int64_t here =
                std::max({std::int64_t{0}, diagonal + row[static_cast<unsigned char>(t[j - 1])], e, f[j]});
            diagonal = h[j];
            h[j] = left = here;
            best = std::max(best, here);
        }
    }
    return best;
}

namespace {

// Each cell's choices, in a byte: where its best path comes from (the bits
// of from_mask), and whether the best path with a gap in s (along the row)
// and in t (down the column) extends one.
enum : std::uint8_t { from_none = 0, from_match = 1, from_row_gap = 2, from_column_gap = 3, from_mask = 3,
                      row_gap_extends = 4, column_gap_extends = 8 };

gapped_alignment align_by_traceback(std::string_view s, std::string_view t, const gap_costs& costs) {
    const std::int64_t open = costs.open + costs.extend, extend = costs.extend;
    const std::size_t n = s.size(), m = t.size(), width = m + 1;
    std::vector<std::uint8_t> choice((n + 1) * width, from_none);
    std::vector<std::int64_t> h(m + 1, 0), f(m + 1, minus_infinity);
    std::int64_t best = 0;
    std::size_t best_i = 0, best_j = 0;
    const byte_table& score = byte_scores();
    for (std::size_t i = 1; i <= n; ++i) {
        std::int64_t diagonal = 0, e = minus_infinity, left = 0;
        std::uint8_t* row = choice.data() + i * width;
        const auto& scores_of_a = score[static_cast<unsigned char>(s[i - 1])];
        for (std::size_t j = 1; j <= m; ++j) {
            std::uint8_t c = 0;
            const std::int64_t f_open = h[j] - open, f_extend = f[j] - extend;
            if (f_open >= f_extend) {
                f[j] = f_open;
            } else {
                f[j] = f_extend;
                c |= column_gap_extends;
            }
            const std::int64_t e_open = left - open, e_extend = e - extend;
            if (e_open >= e_extend) {
                e = e_open;
            } else {
                e = e_extend;
                c |= row_gap_extends;
            }
            std::int64_t here = diagonal + scores_of_a[static_cast<unsigned char>(t[j - 1])];
            std::uint8_t from = from_match;
            if (e > here) here = e, from = from_row_gap;
            if (f[j] > here) here = f[j], from = from_column_gap;
            if (here <= 0) here = 0, from = from_none;
            row[j] = static_cast<std::uint8_t>(c | from);
            diagonal = h[j];
            h[j] = left = here;
            if (here > best) best = here, best_i = i, best_j = j;
        }
    }
    gapped_alignment out;
    if (best <= 0) return out;
    out.score = best;
    out.s_end = static_cast<std::int64_t>(best_i);
    out.t_end = static_cast<std::int64_t>(best_j);
    // Walk back from the best cell, in the state of the path being taken.
    enum { in_cell, in_row_gap, in_column_gap } state = in_cell;
    std::size_t i = best_i, j = best_j;
    for (;;) {
        const std::uint8_t c = choice[i * width + j];
        if (state == in_cell) {
            const int from = c & from_mask;
            if (from == from_none) break;
            if (from == from_row_gap) {
                state = in_row_gap;
                continue;
            }
            if (from == from_column_gap) {
                state = in_column_gap;
                continue;
            }
            ++out.length;
            (same_letter(static_cast<unsigned char>(s[i - 1]), static_cast<unsigned char>(t[j - 1])) ? out.identical
                                                                                                      : out.mismatches) += 1;
            --i, --j;
        } else {
            // A gap position: along the row (a gap in s) or down the column.
            const bool row_gap = state == in_row_gap;
            ++out.length;
            if (!(c & (row_gap ? row_gap_extends : column_gap_extends))) {
                ++out.gap_opens;
                state = in_cell;
            }
            (row_gap ? j : i) -= 1;
        }
    }
    out.s_begin = static_cast<std::int64_t>(i);
    out.t_begin = static_cast<std::int64_t>(j);
    return out;
}

gapped_alignment align_in_linear_memory(std::string_view s, std::string_view t, const gap_costs& costs) {
    const std::int64_t open = costs.open + costs.extend, extend = costs.extend;
    const std::size_t m = t.size();
    path none;
    path gapless;
    gapless.score = minus_infinity;
    std::vector<path> h(m + 1, none), f(m + 1, gapless);
    path best;
    std::int64_t best_i = 0, best_j = 0;
    for (std::size_t i = 1; i <= s.size(); ++i) {
        path diagonal = none, e = gapless, left = none;
        for (std::size_t j = 1; j <= m; ++j) {
            // A gap in t: down column j, opened from the cell above or
            // extended (an opening wins a tie).
            const path f_open = extended_by_gap(h[j], open, true), f_extend = extended_by_gap(f[j], extend, false);
            f[j] = f_open.score >= f_extend.score ? f_open : f_extend;
            const path e_open = extended_by_gap(left, open, true), e_extend = extended_by_gap(e, extend, false);
            e = e_open.score >= e_extend.score ? e_open : e_extend;
            // A match column, from the cell up and to the left.
            const auto a = static_cast<unsigned char>(s[i - 1]), b = static_cast<unsigned char>(t[j - 1]);
            path match = diagonal;
            if (match.empty) {
                match.s_begin = static_cast<std::int64_t>(i) - 1;
                match.t_begin = static_cast<std::int64_t>(j) - 1;
            }
            match.score += byte_score(a, b);
            ++match.length;
            (same_letter(a, b) ? match.identical : match.mismatches) += 1;
            match.empty = false;
            const path* here = &match;
            if (e.score > here->score) here = &e;
            if (f[j].score > here->score) here = &f[j];
            diagonal = h[j];
            h[j] = here->score > 0 ? *here : none;
            left = h[j];
            if (h[j].score > best.score) {
                best = h[j];
                best_i = static_cast<std::int64_t>(i);
                best_j = static_cast<std::int64_t>(j);
            }
        }
    }
    gapped_alignment out;
    if (best.score <= 0) return out;
    out.score = best.score;
    out.s_begin = best.s_begin;
    out.t_begin = best.t_begin;
    out.s_end = best_i;
    out.t_end = best_j;
    out.length = best.length;
    out.identical = best.identical;
    out.mismatches = best.mismatches;
    out.gap_opens = best.gap_opens;
    return out;
}

}  // namespace

gapped_alignment align_gapped(std::string_view s, std::string_view t, const gap_costs& costs,
                              std::size_t traceback_cells) {
    const std::size_t cells = (s.size() + 1) * (t.size() + 1);
    return cells <= traceback_cells ? align_by_traceback(s, t, costs) : align_in_linear_memory(s, t, costs);
}

struct gapped_query_data {
    std::string residues;  // in the vector scorer's alphabet; the profile points into it
    std::string original;
    parasail_profile_t* profile = nullptr;
    gapped_query_data() = default;
    gapped_query_data(const gapped_query_data&) = delete;
    gapped_query_data& operator=(const gapped_query_data&) = delete;
    ~gapped_query_data() {
        if (profile) parasail_profile_free(profile);
    }
};

gapped_query prepare_gapped_query(std::string_view s) {
    auto q = std::make_shared<gapped_query_data>();
    q->residues = mapped(s);
    q->original = std::string(s);
    if (!q->residues.empty())
        q->profile = parasail_profile_create_sat(q->residues.data(), static_cast<int>(q->residues.size()), class_matrix());
    return q;
}

std::int64_t gapped_score(const gapped_query& q, std::string_view t, const gap_costs& costs) {
    if (q->original.empty() || t.empty()) return 0;
    // A build of parasail without vector code for this CPU makes no profile.
    if (!q->profile) return gotoh_score(q->original, t, costs);
    // The striped scorer's lazy pass over gaps in t misses some paths when
    // opening a gap costs no more than extending it (measured: 100 of 16,000
    // random pairs at open 0), so linear gap costs take the plain scorer.
    if (costs.open <= 0) return gotoh_score(q->original, t, costs);
    thread_local std::string target;
    target = mapped(t);
    parasail_result_t* r = parasail_sw_striped_profile_sat(q->profile, target.data(), static_cast<int>(target.size()),
                                                           costs.open + costs.extend, costs.extend);
    const bool exact = r && !parasail_result_is_saturated(r);
    const std::int64_t score = exact ? parasail_result_get_score(r) : gotoh_score(q->original, t, costs);
    if (r) parasail_result_free(r);
    return score;
}
