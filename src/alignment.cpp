// The plain Gotoh scorer, and an optimal alignment with its counts: by
// anti-diagonals in vector lanes, its choices kept or in linear memory.
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "diagonal_score.h"
#include "gapped.h"
#include "kernel.h"
#include "traceback.h"

namespace {

// Far below any score, yet safe to subtract gap costs from.
constexpr std::int64_t minus_infinity = std::numeric_limits<std::int64_t>::min() / 4;

}  // namespace

std::int64_t gotoh_score(std::string_view s, std::string_view t, const gap_costs& costs) {
    const std::int64_t open = costs.first(), extend = costs.extend;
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

// The walk back over choices kept by anti-diagonal: cell (i, j) lies on anti-diagonal i + j, at row i's place in
// it. No cell depends on another of its own anti-diagonal, so a whole one
// is worked out at a time, in vector lanes (see antidiagonal_cells).
constexpr std::int32_t minus_infinity_32 = -(std::int32_t{1} << 29);
// Classes to a row of the table of class scores: a power of two.
constexpr int class_row = 32;
static_assert(class_row >= letter_classes);

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PAIRHUNT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PAIRHUNT_VECTOR_CLONES
#endif

// Rows lo..hi of anti-diagonal k: cell (i, k - i) from the two anti-
// diagonals before it (h2: k - 2; h1, e1, f1: k - 1) into h0, e0, f0 and
// its choices into choice[i - lo]; each row's best so far and the first
// column that reached it into row_best, row_best_j. The choices as the
// plain form makes them: a match column first, then a gap in s, then one
// in t; an opening wins a tie with an extension.
PAIRHUNT_VECTOR_CLONES
void antidiagonal_cells(std::int32_t lo, std::int32_t hi, std::int32_t k, std::int32_t open, std::int32_t extend,
                        const std::int32_t* __restrict scores, const std::int32_t* __restrict s_class,
                        const std::int32_t* __restrict t_class_reversed, std::int32_t m,
                        const std::int32_t* __restrict h2, const std::int32_t* __restrict h1,
                        const std::int32_t* __restrict e1, const std::int32_t* __restrict f1, std::int32_t* __restrict h0,
                        std::int32_t* __restrict e0, std::int32_t* __restrict f0, std::uint8_t* __restrict choice,
                        std::int32_t* __restrict row_best, std::int32_t* __restrict row_best_j) {
    for (std::int32_t i = lo; i <= hi; ++i) {
        // s[i - 1] against t[k - i - 1], which is t reversed at m - k + i.
        const std::int32_t score = scores[s_class[i - 1] * class_row + t_class_reversed[m - k + i]];
        const std::int32_t f_open = h1[i - 1] - open, f_extend = f1[i - 1] - extend;
        const bool column_extends = f_extend > f_open;
        const std::int32_t column = column_extends ? f_extend : f_open;
        const std::int32_t e_open = h1[i] - open, e_extend = e1[i] - extend;
        const bool row_extends = e_extend > e_open;
        const std::int32_t row = row_extends ? e_extend : e_open;
        const std::int32_t match = h2[i - 1] + score;
        const std::int32_t here = std::max(std::max(match, row), std::max(column, 0));
        std::int32_t from = row >= column ? from_row_gap : from_column_gap;
        from = match >= row && match >= column ? std::int32_t{from_match} : from;
        from = here > 0 ? from : std::int32_t{from_none};
        h0[i] = here;
        e0[i] = row;
        f0[i] = column;
        choice[i - lo] = static_cast<std::uint8_t>(from | (row_extends ? row_gap_extends : 0) |
                                                   (column_extends ? column_gap_extends : 0));
        const bool better = here > row_best[i];
        row_best[i] = better ? here : row_best[i];
        row_best_j[i] = better ? k - i : row_best_j[i];
    }
}

// BLOSUM62 over letter classes, class_row to a row: the letters' classes
// hold their scores, other_class and the rest of a row 0.
const std::array<std::int32_t, class_row * class_row>& class_scores() {
    static const std::array<std::int32_t, class_row * class_row> table = [] {
        std::array<std::int32_t, class_row * class_row> t{};
        for (int a = 0; a < other_class; ++a)
            for (int b = 0; b < other_class; ++b) t[static_cast<std::size_t>(a * class_row + b)] = blosum62[a][b];
        return t;
    }();
    return table;
}

// The classes of s, and of t in reverse order, in 32 bits: as wide as the
// rest of a pass's values, so that the lanes hold eight cells to a 256-bit
// vector, not thirty-two spread over many.
struct pair_classes {
    std::vector<std::int32_t> s, t_reversed;
};
pair_classes classes_of(std::string_view s, std::string_view t) {
    pair_classes c{std::vector<std::int32_t>(s.size()), std::vector<std::int32_t>(t.size())};
    for (std::size_t i = 0; i < s.size(); ++i) c.s[i] = letter_class(static_cast<unsigned char>(s[i]));
    for (std::size_t j = 0; j < t.size(); ++j) c.t_reversed[t.size() - 1 - j] = letter_class(static_cast<unsigned char>(t[j]));
    return c;
}

gapped_alignment align_by_antidiagonals(std::string_view s, std::string_view t, const gap_costs& costs) {
    const std::int32_t open = costs.first(), extend = costs.extend;
    const auto n = static_cast<std::int32_t>(s.size()), m = static_cast<std::int32_t>(t.size());
    gapped_alignment out;
    if (n == 0 || m == 0) return out;
    const pair_classes classes = classes_of(s, t);
    // Three anti-diagonals of H and two of E and F, by row; row 0 and
    // column 0 stay 0 (E, F: minus infinity).
    const auto rows = static_cast<std::size_t>(n) + 1;
    std::vector<std::int32_t> h_buf(3 * rows, 0), e_buf(2 * rows, minus_infinity_32), f_buf(2 * rows, minus_infinity_32);
    std::vector<std::int32_t> row_best(rows, 0), row_best_j(rows, 0);
    std::int32_t *h2 = h_buf.data(), *h1 = h2 + rows, *h0 = h1 + rows;
    std::int32_t *e1 = e_buf.data(), *e0 = e1 + rows, *f1 = f_buf.data(), *f0 = f1 + rows;
    std::vector<std::uint8_t> choice(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
    std::vector<std::size_t> start(static_cast<std::size_t>(n + m) + 2, 0);  // of each anti-diagonal's choices
    std::size_t used = 0;
    for (std::int32_t k = 2; k <= n + m; ++k) {
        const std::int32_t lo = std::max(1, k - m), hi = std::min(n, k - 1);
        if (k - 1 <= n) {  // cell (k - 1, 0)
            h1[k - 1] = 0;
            e1[k - 1] = minus_infinity_32;
        }
        start[static_cast<std::size_t>(k)] = used;
        antidiagonal_cells(lo, hi, k, open, extend, class_scores().data(), classes.s.data(), classes.t_reversed.data(), m,
                           h2, h1, e1, f1, h0, e0, f0, choice.data() + used, row_best.data(), row_best_j.data());
        used += static_cast<std::size_t>(hi - lo + 1);
        std::int32_t* h_old = h2;
        h2 = h1, h1 = h0, h0 = h_old;
        std::swap(e1, e0);
        std::swap(f1, f0);
    }
    // The first best cell in the order rows, then columns: of the rows
    // with the highest best, the first, at the first column that reached it.
    std::int32_t best = 0, best_i = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        if (row_best[static_cast<std::size_t>(i)] > best) best = row_best[static_cast<std::size_t>(i)], best_i = i;
    if (best <= 0) return out;
    auto choice_at = [&](std::size_t i, std::size_t j) -> std::uint8_t {
        if (i == 0 || j == 0) return from_none;
        const std::size_t k = i + j, lo = k > t.size() + 1 ? k - t.size() : 1;
        return choice[start[k] + (i - lo)];
    };
    return walk_back(s, t, best, static_cast<std::size_t>(best_i),
                     static_cast<std::size_t>(row_best_j[static_cast<std::size_t>(best_i)]), choice_at);
}

// A state's best paths along an anti-diagonal, by row: each one's score,
// where it begins, its identical pairs, its pairs and its gap openings.
// The rest of an alignment follows from these: its columns are the two
// spans less the pairs, its mismatches the pairs not identical.
// Field x of row i lies at x * stride + i.
enum path_field { score_field, s_begin_field, t_begin_field, identical_field, pairs_field, opens_field, path_fields };

#if defined(__GNUC__) && !defined(__clang__)
#define PAIRHUNT_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#define PAIRHUNT_EACH_FIELD _Pragma("GCC unroll 6")
#else
#define PAIRHUNT_INDEPENDENT_ITERATIONS
#define PAIRHUNT_EACH_FIELD
#endif

// Rows lo..hi of anti-diagonal k in linear memory: cell (i, k - i)'s best
// path in each state from the anti-diagonals before it (h2: k - 2; h1, e1,
// f1: k - 1), carried, not kept, chosen as the plain form chooses, into
// h0, e0, f0; each row's best path so far into row_best, and the column
// where it ends into row_best_j.
PAIRHUNT_VECTOR_CLONES
void antidiagonal_paths(std::int32_t lo, std::int32_t hi, std::int32_t k, std::int32_t open, std::int32_t extend,
                        const std::int32_t* __restrict scores, const std::int32_t* __restrict s_class,
                        const std::int32_t* __restrict t_class_reversed, std::int32_t m, std::size_t stride,
                        const std::int32_t* __restrict h2, const std::int32_t* __restrict h1,
                        const std::int32_t* __restrict e1, const std::int32_t* __restrict f1, std::int32_t* __restrict h0,
                        std::int32_t* __restrict e0, std::int32_t* __restrict f0, std::int32_t* __restrict row_best,
                        std::int32_t* __restrict row_best_j) {
    PAIRHUNT_INDEPENDENT_ITERATIONS
    for (std::int32_t i = lo; i <= hi; ++i) {
        // Every field read whichever way the choices go, then selected:
        // selects, not branches, let the lanes run side by side.
        std::int32_t up[path_fields], up_gap[path_fields], left[path_fields], left_gap[path_fields], diagonal[path_fields];
        PAIRHUNT_EACH_FIELD
        for (int x = 0; x < path_fields; ++x) {
            up[x] = h1[x * stride + i - 1];
            up_gap[x] = f1[x * stride + i - 1];
            left[x] = h1[x * stride + i];
            left_gap[x] = e1[x * stride + i];
            diagonal[x] = h2[x * stride + i - 1];
        }
        const std::int32_t a = s_class[i - 1], b = t_class_reversed[m - k + i];
        // A gap in t, down the column: opened from the cell above or
        // extended (an opening wins a tie); a gap in s, along the row.
        const bool f_extends = up_gap[score_field] - extend > up[score_field] - open;
        const bool e_extends = left_gap[score_field] - extend > left[score_field] - open;
        std::int32_t f[path_fields], e[path_fields];
        PAIRHUNT_EACH_FIELD
        for (int x = 0; x < path_fields; ++x) {
            f[x] = f_extends ? up_gap[x] : up[x];
            e[x] = e_extends ? left_gap[x] : left[x];
        }
        f[score_field] -= f_extends ? extend : open;
        e[score_field] -= e_extends ? extend : open;
        f[opens_field] += f_extends ? 0 : 1;
        e[opens_field] += e_extends ? 0 : 1;
        // A match column, from the cell up and to the left; from an empty
        // path (score 0), one that begins here.
        const bool begins = diagonal[score_field] == 0;
        std::int32_t match[path_fields];
        match[score_field] = diagonal[score_field] + scores[a * class_row + b];
        match[s_begin_field] = begins ? i - 1 : diagonal[s_begin_field];
        match[t_begin_field] = begins ? k - i - 1 : diagonal[t_begin_field];
        match[identical_field] = (begins ? 0 : diagonal[identical_field]) + (((a == b) & (a < other_class)) ? 1 : 0);
        match[pairs_field] = (begins ? 0 : diagonal[pairs_field]) + 1;
        match[opens_field] = begins ? 0 : diagonal[opens_field];
        // A match column first, then a gap in s, then one in t; nothing
        // positive: the empty path.
        const bool take_e = e[score_field] > match[score_field];
        const std::int32_t after_e = take_e ? e[score_field] : match[score_field];
        const bool take_f = f[score_field] > after_e;
        const bool positive = (take_f ? f[score_field] : after_e) > 0;
        const bool better = positive & ((take_f ? f[score_field] : after_e) > row_best[score_field * stride + i]);
        PAIRHUNT_EACH_FIELD
        for (int x = 0; x < path_fields; ++x) {
            const std::int32_t here = positive ? (take_f ? f[x] : take_e ? e[x] : match[x]) : 0;
            h0[x * stride + i] = here;
            e0[x * stride + i] = e[x];
            f0[x * stride + i] = f[x];
            const std::int32_t kept = row_best[x * stride + i];
            row_best[x * stride + i] = better ? here : kept;
        }
        const std::int32_t kept_j = row_best_j[i];
        row_best_j[i] = better ? k - i : kept_j;
    }
}

gapped_alignment align_in_linear_memory(std::string_view s, std::string_view t, const gap_costs& costs) {
    const std::int32_t open = costs.first(), extend = costs.extend;
    const auto n = static_cast<std::int32_t>(s.size()), m = static_cast<std::int32_t>(t.size());
    gapped_alignment out;
    if (n == 0 || m == 0) return out;
    const pair_classes classes = classes_of(s, t);
    // Three anti-diagonals of H, two of E and F, and the rows' best: row 0
    // and column 0 hold empty paths (E, F: of minus infinity).
    const auto rows = static_cast<std::size_t>(n) + 1;
    constexpr int buffers = 3 + 2 + 2 + 1;
    const std::size_t size = path_fields * rows;  // of one state's paths
    std::vector<std::int32_t> memory(buffers * size, 0), row_best_j(rows, 0);
    std::int32_t *h2 = memory.data(), *h1 = h2 + size, *h0 = h1 + size, *e1 = h0 + size, *e0 = e1 + size,
                 *f1 = e0 + size, *f0 = f1 + size, *row_best = f0 + size;
    for (std::int32_t* gaps : {e1, e0, f1, f0}) std::fill(gaps, gaps + rows, minus_infinity_32);  // their scores
    for (std::int32_t k = 2; k <= n + m; ++k) {
        const std::int32_t lo = std::max(1, k - m), hi = std::min(n, k - 1);
        if (k - 1 <= n) {  // cell (k - 1, 0)
            for (std::size_t x = 0; x < path_fields; ++x) h1[x * rows + static_cast<std::size_t>(k - 1)] = e1[x * rows + static_cast<std::size_t>(k - 1)] = 0;
            e1[k - 1] = minus_infinity_32;
        }
        antidiagonal_paths(lo, hi, k, open, extend, class_scores().data(), classes.s.data(), classes.t_reversed.data(), m,
                           rows, h2, h1, e1, f1, h0, e0, f0, row_best, row_best_j.data());
        std::swap(h2, h1);
        std::swap(h1, h0);
        std::swap(e1, e0);
        std::swap(f1, f0);
    }
    // The first best cell in the order rows, then columns.
    std::int32_t best = 0, best_i = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        if (row_best[i] > best) best = row_best[i], best_i = i;
    if (best <= 0) return out;
    const auto field = [&](path_field x) { return std::int64_t{row_best[static_cast<std::size_t>(x) * rows + static_cast<std::size_t>(best_i)]}; };
    out.score = best;
    out.s_begin = field(s_begin_field);
    out.t_begin = field(t_begin_field);
    out.s_end = best_i;
    out.identical = field(identical_field);
    out.mismatches = field(pairs_field) - out.identical;
    out.gap_opens = field(opens_field);
    out.t_end = row_best_j[static_cast<std::size_t>(best_i)];
    out.length = (out.s_end - out.s_begin) + (out.t_end - out.t_begin) - field(pairs_field);
    return out;
}

}  // namespace

gapped_alignment align_gapped(std::string_view s, std::string_view t, const gap_costs& costs,
                              std::size_t traceback_cells) {
    const std::size_t cells = (s.size() + 1) * (t.size() + 1);
    return cells <= traceback_cells ? align_by_antidiagonals(s, t, costs) : align_in_linear_memory(s, t, costs);
}
