// The plain Gotoh scorer, and an optimal alignment with its counts: by
// anti-diagonals in vector lanes, its choices kept a block at a time.
#include "gapped/alignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "gapped/traceback.h"
#include "kernels/kernel.h"
#include "score/diagonal_score.h"

namespace {

// Far below any score, yet safe to subtract gap costs from.
constexpr std::int64_t minus_infinity = std::numeric_limits<std::int64_t>::min() / 4;

}  // namespace

std::int64_t gotoh_score(std::string_view s, std::string_view t, const gap_costs& costs, bool masking) {
    const std::int64_t open = costs.first(), extend = costs.extend;
    const std::size_t m = t.size();
    // h[j], f[j]: the row above, then this one; a gap in t runs down a column
    // (f), a gap in s along a row (e).
    std::vector<std::int64_t> h(m + 1, 0), f(m + 1, minus_infinity);
    std::int64_t best = 0;
    const byte_table& score = scores_of(masking);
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

// Far below any score, yet safe to subtract gap costs from in 32 bits.
constexpr std::int32_t minus_infinity_32 = -(std::int32_t{1} << 29);

// BLOSUM62 over letter classes, class_row to a row: the letters' classes
// hold their scores, other_class and the rest of a row 0; with masking,
// the masked letters' classes hold the scores of masked copies.
using class_table = std::array<std::int32_t, class_row * class_row>;
class_table make_class_scores(bool masking) {
    class_table t{};
    const byte_table& score = scores_of(masking);
    for (int a = 0; a < class_row; ++a)
        for (int b = 0; b < class_row; ++b)
            if (byte_of_class(a) >= 0 && byte_of_class(b) >= 0)
                t[static_cast<std::size_t>(a * class_row + b)] = score[byte_of_class(a)][byte_of_class(b)];
    return t;
}
const class_table& class_scores(bool masking) {
    static const class_table plain = make_class_scores(false), masked = make_class_scores(true);
    return masking ? masked : plain;
}

// The classes of s, and of t in reverse order, in 32 bits: as wide as the
// rest of a pass's values, so that the lanes hold eight cells to a 256-bit
// vector, not thirty-two spread over many.
struct pair_classes {
    std::vector<std::int32_t> s, t_reversed;
};
pair_classes classes_of(std::string_view s, std::string_view t, bool masking) {
    // Padded past each end for the rows a pass works out past its last.
    pair_classes c{std::vector<std::int32_t>(s.size() + choice_overrun, pad_class),
                   std::vector<std::int32_t>(t.size() + choice_overrun, pad_class)};
    for (std::size_t i = 0; i < s.size(); ++i) c.s[i] = letter_class(static_cast<unsigned char>(s[i]), masking);
    for (std::size_t j = 0; j < t.size(); ++j)
        c.t_reversed[t.size() - 1 - j] = letter_class(static_cast<unsigned char>(t[j]), masking);
    return c;
}

// The part of a pass's view that stays the same over a pair.
antidiagonal_view view_of(const pair_classes& classes, const gap_costs& costs, bool masking) {
    antidiagonal_view v{};
    v.m = static_cast<std::int32_t>(classes.t_reversed.size()) - choice_overrun;
    v.first_gap = costs.first();
    v.extend = costs.extend;
    v.scores = class_scores(masking).data();
    v.s_class = classes.s.data();
    v.t_class_reversed = classes.t_reversed.data();
    return v;
}

// Rows lo..hi of anti-diagonal k into v.
void take_antidiagonal(antidiagonal_view& v, std::int32_t k, std::int32_t n) {
    v.k = k;
    v.lo = std::max(1, k - v.m);
    v.hi = std::min(n, k - 1);
}

// The alignment of a pair of which neither is empty, v as view_of made it:
// the choices pass over every anti-diagonal, its choices kept a block of
// anti-diagonals at a time, each block at most block_cells choices (a
// block holds at least one anti-diagonal). At each block's start the pass
// keeps what it needs to take up from there (the last two anti-diagonals
// of H, the last of E and F: 16 bytes a row); the walk back from the best
// cell takes the blocks in turn from the last, each worked out again from
// its start. A pair of at most block_cells cells is one block: one pass,
// no second. Blocks are never smaller than the size that makes the kept
// starts take as much memory as a block, so that a long pair takes
// memory of the order of (n + m) to the power 1.5, not n times m.
gapped_alignment align_in_blocks(std::string_view s, std::string_view t, antidiagonal_view v, const kernel_info& level,
                                 std::size_t block_cells, bool masking) {
    const auto n = static_cast<std::int32_t>(s.size()), m = static_cast<std::int32_t>(t.size());
    const auto rows = static_cast<std::size_t>(n) + 1;
    block_cells = std::max(block_cells, static_cast<std::size_t>(std::sqrt(16.0 * static_cast<double>(rows) *
                                                                            static_cast<double>(n) * static_cast<double>(m))));
    // Three anti-diagonals of H and two of E and F, by row; row 0 and
    // column 0 stay 0 (E, F: minus infinity). Each holds the rows a pass
    // works out past the last, too.
    const std::size_t stride = rows + choice_overrun;
    std::vector<std::int32_t> h_buf(3 * stride, 0), e_buf(2 * stride, minus_infinity_32),
        f_buf(2 * stride, minus_infinity_32);
    std::int32_t *h2 = h_buf.data(), *h1 = h2 + stride, *h0 = h1 + stride;
    std::int32_t *e1 = e_buf.data(), *e0 = e1 + stride, *f1 = f_buf.data(), *f0 = f1 + stride;
    // The first best cell in the order rows, then columns: the first row
    // to reach the score, at the first anti-diagonal (column) it does so.
    std::int32_t best_i = no_row, best_j = 0;
    // The blocks' first anti-diagonals, and what the pass had at each.
    std::vector<std::int32_t> block_start;
    std::vector<std::int32_t> saved;
    std::vector<std::uint8_t> choice;
    choice.reserve(std::min(block_cells, static_cast<std::size_t>(n) * static_cast<std::size_t>(m)));
    std::vector<std::size_t> start(static_cast<std::size_t>(n + m) + 2, 0);  // of each anti-diagonal's choices in its block
    // Anti-diagonals first..last into choice, from the state in h2, h1, e1, f1.
    auto pass = [&](std::int32_t first, std::int32_t last) {
        std::size_t used = 0;
        for (std::int32_t k = first; k <= last; ++k) {
            take_antidiagonal(v, k, n);
            if (k - 1 <= n) {  // cell (k - 1, 0)
                h1[k - 1] = 0;
                e1[k - 1] = minus_infinity_32;
            }
            start[static_cast<std::size_t>(k)] = used;
            const auto cells = static_cast<std::size_t>(v.hi - v.lo + 1);
            if (choice.size() < used + cells + choice_overrun) choice.resize(used + cells + choice_overrun);
            v.h2 = h2, v.h1 = h1, v.e1 = e1, v.f1 = f1, v.h0 = h0, v.e0 = e0, v.f0 = f0;
            v.choice = choice.data() + used;
            const std::int32_t reached = level.align_choices(v);
            if (reached < best_i) best_i = reached, best_j = k - reached;
            used += cells;
            std::int32_t* h_old = h2;
            h2 = h1, h1 = h0, h0 = h_old;
            std::swap(e1, e0);
            std::swap(f1, f0);
        }
    };
    auto cells_of = [&](std::int32_t k) { return static_cast<std::size_t>(std::min(n, k - 1) - std::max(1, k - m) + 1); };
    for (std::int32_t k = 2; k <= n + m;) {
        std::int32_t last = k;
        for (std::size_t cells = cells_of(k); last < n + m && cells + cells_of(last + 1) <= block_cells; ++last)
            cells += cells_of(last + 1);
        block_start.push_back(k);
        if (k > 2 || last < n + m)
            for (const std::int32_t* a : {h2, h1, e1, f1}) saved.insert(saved.end(), a, a + rows);
        pass(k, last);
        k = last + 1;
    }
    // A score no cell reaches was not the pair's: nothing to walk back.
    if (best_i == no_row) return {};
    // The walk back takes anti-diagonals in order down from the best cell's:
    // the block in choice is the last one, and the one before is worked out
    // again when the walk leaves it.
    std::size_t block = block_start.size() - 1;
    auto choice_at = [&](std::size_t i, std::size_t j) -> std::uint8_t {
        if (i == 0 || j == 0) return from_none;
        const auto k = static_cast<std::int32_t>(i + j);
        if (k < block_start[block]) {
            while (k < block_start[block]) --block;
            const std::int32_t* from = saved.data() + 4 * rows * block;
            for (std::int32_t* a : {h2, h1, e1, f1}) {
                std::copy(from, from + rows, a);
                from += rows;
            }
            pass(block_start[block], block_start[block + 1] - 1);
        }
        const std::size_t lo = static_cast<std::size_t>(std::max(1, k - m));
        return choice[start[static_cast<std::size_t>(k)] + (i - lo)];
    };
    return walk_back(s, t, v.best, static_cast<std::size_t>(best_i), static_cast<std::size_t>(best_j), choice_at, masking);
}

// The alignment by the level's striped 16-bit pass; nothing (score 0)
// when the level has none or it cannot hold the pair's values or gap
// costs. Its choices are kept a block of columns at a time, each at most
// block_cells choices, with the state at each block's start (H and E of
// the column before), and the walk back works each block out again from
// there when it leaves the last: as the anti-diagonal pass does, blocks
// never smaller than the size that makes the kept starts take as much
// memory as a block.
gapped_alignment align_striped(std::string_view s, std::string_view t, const gap_costs& costs, const kernel_info& level,
                               std::int64_t score, std::size_t block_cells, bool masking) {
    if (!level.striped_choices || score > striped_highest || costs.first() > INT16_MAX || costs.open <= 0) return {};
    const striped_profile p = make_striped_profile(s, masking);
    const std::int64_t segments = p.segments, rows = segments * striped_lanes;
    const auto m = static_cast<std::int64_t>(t.size());
    const std::int64_t columns = std::max<std::int64_t>(
        {1, static_cast<std::int64_t>(block_cells) / rows, static_cast<std::int64_t>(std::sqrt(4.0 * static_cast<double>(m)))});
    std::vector<std::uint8_t> t_class;
    classes_of_bytes(t, masking, t_class);
    const auto values = static_cast<std::size_t>(rows + 32);
    std::vector<std::int16_t> h(values, 0), e(values, INT16_MIN), scratch(4 * values);
    std::int16_t *h_at = at_64_bytes(h), *e_at = at_64_bytes(e);
    std::vector<std::uint8_t> choice(static_cast<std::size_t>(rows * std::min(columns, m)));
    std::vector<std::int32_t> first_row(t.size());
    std::vector<std::int16_t> saved;  // H and E at each block's start
    striped_choices_view v{p.profile, segments, t_class.data(), 0, 0, static_cast<std::int16_t>(costs.first()),
                           static_cast<std::int16_t>(costs.extend), static_cast<std::int16_t>(score), h_at, e_at,
                           at_64_bytes(scratch), choice.data(), nullptr};
    auto pass = [&](std::int64_t block) {
        v.first = block * columns;
        v.last = std::min(m, v.first + columns);
        v.first_row = first_row.data() + v.first;
        level.striped_choices(v);
    };
    const std::int64_t blocks = (m + columns - 1) / columns;
    for (std::int64_t block = 0; block < blocks; ++block) {
        if (blocks > 1) {
            saved.insert(saved.end(), h_at, h_at + rows);
            saved.insert(saved.end(), e_at, e_at + rows);
        }
        pass(block);
    }
    // The first best cell in the order rows, then columns.
    std::int32_t best_i = no_row;
    std::int64_t best_j = 0;
    for (std::int64_t j = 0; j < m; ++j)
        if (first_row[static_cast<std::size_t>(j)] < best_i) best_i = first_row[static_cast<std::size_t>(j)], best_j = j + 1;
    if (best_i == no_row) return {};
    std::int64_t in_choice = blocks - 1;
    auto choice_at = [&](std::size_t i, std::size_t j) -> std::uint8_t {
        if (i == 0 || j == 0) return from_none;
        const auto column = static_cast<std::int64_t>(j) - 1, row = static_cast<std::int64_t>(i) - 1;
        if (column / columns != in_choice) {
            in_choice = column / columns;
            const std::int16_t* from = saved.data() + 2 * rows * in_choice;
            std::copy(from, from + rows, h_at);
            std::copy(from + rows, from + 2 * rows, e_at);
            pass(in_choice);
        }
        const std::int64_t lane = row / segments, g = row % segments;
        return choice[static_cast<std::size_t>(((column - in_choice * columns) * segments + g) * striped_lanes + lane)];
    };
    return walk_back(s, t, score, static_cast<std::size_t>(best_i), static_cast<std::size_t>(best_j), choice_at, masking);
}

}  // namespace

gapped_alignment align_scored(std::string_view s, std::string_view t, const gap_costs& costs, const kernel_info& level,
                              std::int64_t score, std::size_t traceback_cells, bool masking) {
    if (s.empty() || t.empty() || score <= 0) return {};
    if (gapped_alignment a = align_striped(s, t, costs, level, score, traceback_cells, masking); a.score > 0) return a;
    const pair_classes classes = classes_of(s, t, masking);
    antidiagonal_view v = view_of(classes, costs, masking);
    v.best = static_cast<std::int32_t>(score);
    return align_in_blocks(s, t, v, level, traceback_cells, masking);
}

gapped_alignment align_gapped(std::string_view s, std::string_view t, const gap_costs& costs, const kernel_info& level,
                              std::size_t traceback_cells, bool masking) {
    return align_scored(s, t, costs, level, gotoh_score(s, t, costs, masking), traceback_cells, masking);
}
