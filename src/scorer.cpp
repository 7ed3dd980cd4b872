#include "scorer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// Position rows and class columns take 64 bytes per position, so a batch
// kernel takes only sequences up to this long: then the columns hold at most
// 64 * 65536 bytes more than the residues, and a query's rows at most that.
constexpr std::int64_t batch_length_limit = std::int64_t{1} << 16;

// A profile kernel keeps 32-bit sums of at most 15 per position, so it takes
// only pairs up to this long; its sums and penalties then stay far from the
// 32-bit limits.
constexpr std::int64_t profile_length_limit = std::int64_t{1} << 27;

// Longer pairs go to the plain scorer, which sums in 64 bits.

std::uint8_t letter_class(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b - 'A');
    if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 'a');
    return other_class;
}

// For each byte, what a position row of it holds (see batch_view): its
// score against a letter of each class, biased, score_bias against
// other_class, 0 beyond. Profiles take their rows from it too.
using position_row = std::array<std::uint8_t, batch_lanes>;
const std::array<position_row, 256>& position_rows_of_bytes() {
    static const std::array<position_row, 256> rows = [] {
        std::array<position_row, 256> table{};
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 26; ++c)
                table[b][c] = static_cast<std::uint8_t>(
                    score_bias + byte_score(static_cast<unsigned char>(b), static_cast<unsigned char>('A' + c)));
            table[b][other_class] = score_bias;
        }
        return table;
    }();
    return rows;
}

// Each byte's best score against any byte.
const std::array<std::int32_t, 256>& best_scores_of_bytes() {
    static const std::array<std::int32_t, 256> best = [] {
        std::array<std::int32_t, 256> table{};
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                table[a] = std::max(table[a], byte_score(static_cast<unsigned char>(a), static_cast<unsigned char>(c)));
        return table;
    }();
    return best;
}

// A 64-byte aligned place for bytes bytes in buf.
std::uint8_t* aligned_bytes(std::vector<std::uint8_t>& buf, std::size_t bytes) {
    buf.resize(bytes + 64);
    const auto address = reinterpret_cast<std::uintptr_t>(buf.data());
    return buf.data() + ((64 - address % 64) % 64);
}

// The padded profile of s (see pair_view): rows begin profile_pad bytes in,
// stride n + 2 * profile_pad apart.
const std::uint8_t* build_profile(std::string_view s, std::vector<std::uint8_t>& prof) {
    const std::size_t n = s.size(), stride = n + 2 * profile_pad;
    prof.assign(letter_classes * stride, score_bias);
    const auto& table = position_rows_of_bytes();
    for (int c = 0; c < 26; ++c) {
        std::uint8_t* row = prof.data() + c * stride + profile_pad;
        for (std::size_t p = 0; p < n; ++p) row[p] = table[static_cast<unsigned char>(s[p])][c];
    }
    return prof.data() + profile_pad;
}

// The position rows of s (see batch_view), 64-byte aligned, with their
// zero rows around them.
const std::uint8_t* build_position_rows(std::string_view s, std::vector<std::uint8_t>& rows) {
    const std::size_t count = static_cast<std::size_t>(batch_rows_before) + s.size() + batch_rows_after;
    std::uint8_t* all = aligned_bytes(rows, count * batch_lanes);
    std::memset(all, 0, count * batch_lanes);
    std::uint8_t* out = all + batch_rows_before * batch_lanes;
    const auto& table = position_rows_of_bytes();
    for (std::size_t p = 0; p < s.size(); ++p)
        std::memcpy(out + p * batch_lanes, table[static_cast<unsigned char>(s[p])].data(), batch_lanes);
    return out;
}

// The rows of class columns a batch of the given width takes.
std::size_t column_rows(std::int64_t width) { return static_cast<std::size_t>(width) + batch_tile; }

// The class columns (see batch_view) of targets first..last-1 of ts, width
// rows and the pad rows after them, to out.
void build_target_columns(const target_set& ts, std::size_t first, std::size_t last, std::int64_t width,
                          std::uint8_t* out) {
    static const std::array<std::uint8_t, 256> classes = [] {
        std::array<std::uint8_t, 256> table{};
        for (int b = 0; b < 256; ++b) table[b] = letter_class(static_cast<unsigned char>(b));
        return table;
    }();
    std::string_view targets[batch_lanes];
    for (std::size_t j = first; j < last; ++j) targets[j - first] = genome_seq(*ts.g, ts.index[j]);
    // Row by row, so that the writes run in order.
    for (std::size_t q = 0; q < static_cast<std::size_t>(width); ++q) {
        std::uint8_t* row = out + q * batch_lanes;
        for (std::size_t j = 0; j < batch_lanes; ++j)
            row[j] = q < targets[j].size() ? classes[static_cast<unsigned char>(targets[j][q])] : other_class;
    }
    std::memset(out + width * batch_lanes, pad_class, batch_tile * batch_lanes);
}

// The targets comparable with a query of length n, as positions first..
// last-1 in ts: shorter ones down to n - bound(n), longer ones while
// bound(m) >= m - n (which only fails more as m grows); nearest: the first
// of them at least n long, where a nearest-first visit starts.
struct comparable_run {
    std::size_t first, last, nearest;
};

comparable_run comparable(const target_set& ts, std::int64_t n, std::int32_t mld) {
    const auto begin = ts.length.begin();
    const auto first = std::lower_bound(begin, ts.length.end(), n - len_bound(n, 0, mld));
    const auto last = std::partition_point(first, ts.length.end(), [&](std::int64_t m) {
        return m <= n || len_bound(n, m, mld) >= m - n;
    });
    const auto nearest = std::lower_bound(first, last, n);
    return {static_cast<std::size_t>(first - begin), static_cast<std::size_t>(last - begin),
            static_cast<std::size_t>(nearest - begin)};
}

std::int64_t plain_score(const target_set& ts, std::string_view s, std::size_t j, std::int32_t mld) {
    return fasta_score(s, genome_seq(*ts.g, ts.index[j]), mld);
}

std::int64_t best_total(std::string_view s) {
    std::int64_t total = 0;
    const auto& best = best_scores_of_bytes();
    for (char c : s) total += best[static_cast<unsigned char>(c)];
    return total;
}

// The prefix sums of the best scores of s's residues, into best; nullptr
// for a query too long for the kernels, whose pairs the plain scorer takes
// (and whose sums might not fit 32 bits).
const std::int32_t* best_prefix_of(std::string_view s, std::vector<std::int32_t>& best) {
    static_assert(profile_length_limit * 11 < INT32_MAX, "at 11, BLOSUM62's highest entry, the sums fit 32 bits");
    if (static_cast<std::int64_t>(s.size()) > profile_length_limit) return nullptr;
    const auto& best_of = best_scores_of_bytes();
    best.assign(1, 0);
    for (char c : s) best.push_back(best.back() + best_of[static_cast<unsigned char>(c)]);
    return best.data();
}

// The admitted diagonals of an n by m pair that may reach floor. A
// diagonal's sum is at most the smaller of the two sequences' best totals
// (query_best, target_best), and it loses the overhang penalty, so only
// those whose overhang leaves that total at floor or above may.
diag_range hopeful_diagonals(std::int64_t n, std::int64_t m, std::int32_t mld, std::int64_t query_best,
                             std::int64_t target_best, std::int64_t floor) {
    std::int64_t bound = len_bound(n, m, mld);
    const std::int64_t best = std::min(query_best, target_best);
    if (floor > best - overhang_penalty * bound) bound = best >= floor ? (best - floor) / overhang_penalty : -1;
    return admitted_diagonals(n, m, bound);
}

// Visits first..last-1 (positions of ts, or batches) nearest first: from
// start outward, always on the side whose next one is nearer by distance.
template <typename Distance, typename Visit>
void nearest_first(std::size_t first, std::size_t last, std::size_t start, Distance distance, Visit visit) {
    std::size_t left = start, right = start;  // left..right-1 visited
    while (left > first || right < last) {
        const bool go_left = left > first && (right == last || distance(left - 1) <= distance(right));
        visit(go_left ? --left : right++);
    }
}

void by_plain_scorer(const target_set& ts, std::string_view s, std::int32_t mld, std::int64_t floor,
                     const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    const comparable_run run = comparable(ts, n, mld);
    nearest_first(run.first, run.last, run.nearest, [&](std::size_t j) { return std::abs(ts.length[j] - n); }, [&](std::size_t j) {
        const diag_range r = hopeful_diagonals(n, ts.length[j], mld, query_best, ts.best[j], floor);
        if (r.lo <= r.hi) floor = sink(ts.index[j], plain_score(ts, s, j, mld));
    });
}

void by_pairs(const target_set& ts, std::string_view s, std::int32_t mld, query_scratch& w, std::int64_t floor,
              const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    const comparable_run run = comparable(ts, n, mld);
    if (run.first == run.last) return;
    pair_view v{};
    v.n = n;
    if (n <= profile_length_limit) v.rows = build_profile(s, w.query);
    v.stride = n + 2 * profile_pad;
    v.q_best = best_prefix_of(s, w.best_prefix);
    nearest_first(run.first, run.last, run.nearest, [&](std::size_t j) { return std::abs(ts.length[j] - n); }, [&](std::size_t j) {
        v.m = ts.length[j];
        const diag_range r = hopeful_diagonals(n, v.m, mld, query_best, ts.best[j], floor);
        if (r.lo > r.hi) return;
        if (std::max(n, v.m) > profile_length_limit) {
            floor = sink(ts.index[j], plain_score(ts, s, j, mld));
            return;
        }
        v.lo = r.lo;
        v.hi = r.hi;
        v.floor = floor;
        v.t_classes = ts.codes.data() + ts.start[j];
        floor = sink(ts.index[j], ts.kernel->pair(v));
    });
}

// Lanes a batch would carry at a loss, when every diagonal is scored: a
// batch's longest target when its diagonals alone span more than four
// times those of all the others (a long target among short ones), or a
// lane alone in its batch, is scored by the pair kernel instead, when that
// costs less: a step of the batch kernel (64 lanes, one position, one
// diagonal) costs about as much as 16 cells of the pair kernel, counted so
// that a lane leaves only for a clear gain. With a floor, the batch kernel
// stops hopeless diagonals early, which the pair kernel does not: there
// every lane stays (on the benchmark's proteins, taking lanes out cost
// 10%).
constexpr std::int64_t pair_cells_per_batch_step = 16;
constexpr std::int64_t lone_span_ratio = 4;

void by_batches(const target_set& ts, std::string_view s, std::int32_t mld, query_scratch& w, std::int64_t floor,
                const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    const comparable_run run = comparable(ts, n, mld);
    const std::size_t first = run.first, last = run.last;
    if (first == last) return;
    std::int64_t m[batch_lanes], lo[batch_lanes], hi[batch_lanes];
    std::int32_t best[batch_lanes];
    bool alone[batch_lanes];
    batch_view b{};
    b.q_best = best_prefix_of(s, w.best_prefix);
    if (n <= batch_length_limit) b.q_rows = build_position_rows(s, w.query);
    b.n = n;
    b.m = m;
    b.lo = lo;
    b.hi = hi;
    b.best = best;
    // The pair kernel's view, its profile made when first needed.
    pair_view v{};
    v.n = n;
    v.stride = n + 2 * profile_pad;
    v.q_best = b.q_best;
    auto score_alone = [&](std::size_t j, diag_range r) {
        const std::string_view t = genome_seq(*ts.g, ts.index[j]);
        v.m = static_cast<std::int64_t>(t.size());
        if (!ts.kernel->pair || std::max(n, v.m) > profile_length_limit) return plain_score(ts, s, j, mld);
        if (!v.rows) v.rows = build_profile(s, w.profile);
        w.classes.resize(t.size());
        for (std::size_t q = 0; q < t.size(); ++q) w.classes[q] = letter_class(static_cast<unsigned char>(t[q]));
        v.t_classes = w.classes.data();
        v.lo = r.lo;
        v.hi = r.hi;
        v.floor = floor;
        return std::int64_t{ts.kernel->pair(v)};
    };
    const std::size_t count = ts.length.size();
    // A batch's distance: how far its nearest length lies from the query's.
    auto distance = [&](std::size_t batch) {
        const std::int64_t shortest = ts.length[batch * batch_lanes];
        const std::int64_t longest = ts.length[std::min(count, (batch + 1) * batch_lanes) - 1];
        return n < shortest ? shortest - n : n > longest ? n - longest : 0;
    };
    const std::size_t first_batch = first / batch_lanes, end_batch = (last - 1) / batch_lanes + 1;
    nearest_first(first_batch, end_batch, std::min(run.nearest, last - 1) / batch_lanes, distance, [&](std::size_t batch) {
        const std::size_t base = batch * batch_lanes;
        const std::size_t end = std::min(count, base + batch_lanes);
        b.width = ts.length[end - 1];
        b.t_cols = ts.codes.data() + ts.start[batch];
        int lanes = 0;
        for (std::size_t j = 0; j < batch_lanes; ++j) {
            lo[j] = 1;
            hi[j] = 0;
            alone[j] = false;
            m[j] = base + j < end ? ts.length[base + j] : 0;
            if (base + j < first || base + j >= last) continue;
            const diag_range r = hopeful_diagonals(n, m[j], mld, query_best, ts.best[base + j], floor);
            lo[j] = r.lo;
            hi[j] = r.hi;
            lanes += r.lo <= r.hi;
        }
        if (lanes == 0) return;
        const bool fits = n <= batch_length_limit && b.width <= batch_length_limit;
        // The diagonals of the lanes left in the batch.
        auto span = [&](std::size_t skip) {
            diag_range u{n, -b.width};
            for (std::size_t j = 0; j < batch_lanes; ++j)
                if (j != skip && !alone[j] && lo[j] <= hi[j]) u = {std::min(u.lo, lo[j]), std::max(u.hi, hi[j])};
            return u;
        };
        if (!fits) {
            for (std::size_t j = 0; j < batch_lanes; ++j) alone[j] = lo[j] <= hi[j];
        } else if (floor == no_floor) {
            // Its longest target, when alone it spans far more diagonals
            // than the others together and the pair kernel costs less than
            // the batch steps it saves; or a lane alone in the batch.
            std::size_t longest = batch_lanes;
            for (std::size_t j = 0; j < batch_lanes; ++j)
                if (lo[j] <= hi[j]) longest = j;
            const diag_range all = span(batch_lanes), rest = span(longest);
            const std::int64_t width = hi[longest] - lo[longest] + 1, rest_width = rest.hi - rest.lo + 1;
            const std::int64_t saved = (all.hi - all.lo + 1 - std::max<std::int64_t>(rest_width, 0)) * std::min(n, b.width);
            const std::int64_t cost = width * std::min(n, m[longest]) / pair_cells_per_batch_step;
            alone[longest] = rest_width <= 0 || (width > lone_span_ratio * rest_width && saved > cost);
        }
        // The kernel leaves out the lanes scored alone.
        std::int64_t alone_lo[batch_lanes], alone_hi[batch_lanes];
        for (std::size_t j = 0; j < batch_lanes; ++j) {
            alone_lo[j] = lo[j];
            alone_hi[j] = hi[j];
            if (alone[j]) {
                lo[j] = 1;
                hi[j] = 0;
            }
        }
        const diag_range together = span(batch_lanes);
        if (fits && together.lo <= together.hi) {
            b.d_lo = together.lo;
            b.d_hi = together.hi;
            b.floor = floor;
            b.sums = aligned_bytes(w.sums, batch_sum_bytes(b.d_hi - b.d_lo + 1));
            ts.kernel->batch(b);
            for (std::size_t j = 0; j < batch_lanes; ++j)
                if (lo[j] <= hi[j]) floor = sink(ts.index[base + j], best[j]);
        }
        for (std::size_t j = 0; j < batch_lanes; ++j)
            if (alone[j]) floor = sink(ts.index[base + j], score_alone(base + j, {alone_lo[j], alone_hi[j]}));
    });
}

}  // namespace

target_set prepare_targets(const genome& g, const kernel_info& kernel) {
    target_set ts;
    ts.g = &g;
    ts.kernel = &kernel;
    const std::size_t count = genome_size(g);
    ts.index.resize(count);
    std::iota(ts.index.begin(), ts.index.end(), std::size_t{0});
    std::stable_sort(ts.index.begin(), ts.index.end(), [&](std::size_t a, std::size_t b) {
        return genome_seq(g, a).size() < genome_seq(g, b).size();
    });
    for (std::size_t k : ts.index) {
        ts.length.push_back(static_cast<std::int64_t>(genome_seq(g, k).size()));
        ts.best.push_back(best_total(genome_seq(g, k)));
    }
    if (kernel.family == kernel_family::batch) {
        // Batch b holds the targets b * 64 .. b * 64 + 63; its width is its
        // last (longest) target's length. Batches too wide for the kernel
        // get no columns.
        std::size_t total = 0;
        for (std::size_t first = 0; first < count; first += batch_lanes) {
            ts.start.push_back(total);
            const std::int64_t width = ts.length[std::min(count, first + batch_lanes) - 1];
            if (width <= batch_length_limit) total += column_rows(width) * batch_lanes;
        }
        const auto aligned = static_cast<std::size_t>(aligned_bytes(ts.codes, total) - ts.codes.data());
        for (std::size_t first = 0, b = 0; first < count; first += batch_lanes, ++b) {
            ts.start[b] += aligned;
            const std::size_t last = std::min(count, first + batch_lanes);
            if (ts.length[last - 1] <= batch_length_limit)
                build_target_columns(ts, first, last, ts.length[last - 1], ts.codes.data() + ts.start[b]);
        }
    } else if (kernel.family == kernel_family::profile) {
        ts.codes.reserve(g.bytes.size());
        for (std::size_t k : ts.index) {
            ts.start.push_back(ts.codes.size());
            for (char c : genome_seq(g, k)) ts.codes.push_back(letter_class(static_cast<unsigned char>(c)));
        }
    }
    return ts;
}

void score_query(const target_set& ts, std::string_view query, std::int32_t mld, query_scratch& scratch,
                 std::int64_t floor, const score_sink& sink) {
    switch (ts.kernel->family) {
        case kernel_family::plain: by_plain_scorer(ts, query, mld, floor, sink); break;
        case kernel_family::profile: by_pairs(ts, query, mld, scratch, floor, sink); break;
        case kernel_family::batch: by_batches(ts, query, mld, scratch, floor, sink); break;
    }
}


std::vector<std::int64_t> score_targets(const kernel_info& k, std::string_view s,
                                        const std::vector<std::string_view>& targets, std::int32_t mld) {
    genome g;
    for (std::string_view t : targets) {
        g.bytes.append(t);
        g.ends.push_back(g.bytes.size());
    }
    const target_set ts = prepare_targets(g, k);
    std::vector<std::int64_t> scores(targets.size(), no_score);
    query_scratch scratch;
    score_query(ts, s, mld, scratch, no_floor, [&](std::size_t target, std::int64_t score) {
        scores[target] = score;
        return no_floor;
    });
    return scores;
}

std::int64_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld) {
    return score_targets(k, s, {t}, mld)[0];
}
