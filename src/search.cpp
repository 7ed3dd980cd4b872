#include "search.h"

#include <algorithm>
#include <cstdlib>

namespace {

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
    const auto last = std::partition_point(first, ts.length.end(),
                                           [&](std::int64_t m) { return comparable_lengths(n, m, mld); });
    const auto nearest = std::lower_bound(first, last, n);
    return {static_cast<std::size_t>(first - begin), static_cast<std::size_t>(last - begin),
            static_cast<std::size_t>(nearest - begin)};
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

// Visits the batches of ts that hold positions of run, nearest in length
// to n first: visit(batch, base, end) for the batch of positions
// base..end-1.
template <typename Visit>
void batches_nearest_first(const target_set& ts, std::int64_t n, const comparable_run& run, Visit visit) {
    if (run.first == run.last) return;
    const std::size_t count = ts.length.size();
    // A batch's distance: how far its nearest length lies from the query's.
    auto distance = [&](std::size_t batch) {
        const std::int64_t shortest = ts.length[batch * batch_lanes];
        const std::int64_t longest = ts.length[std::min(count, (batch + 1) * batch_lanes) - 1];
        return n < shortest ? shortest - n : n > longest ? n - longest : 0;
    };
    const std::size_t first_batch = run.first / batch_lanes, end_batch = (run.last - 1) / batch_lanes + 1;
    nearest_first(first_batch, end_batch, std::min(run.nearest, run.last - 1) / batch_lanes, distance,
                  [&](std::size_t batch) {
                      const std::size_t base = batch * batch_lanes;
                      visit(batch, base, std::min(count, base + batch_lanes));
                  });
}

std::int64_t count(const diag_range& r) { return r.lo <= r.hi ? r.hi - r.lo + 1 : 0; }

// The admitted diagonals of an n by m pair that may reach floor: a
// diagonal's sum is at most the smaller of the two sequences' best totals.
// Counted into stats.
diag_range hopeful_diagonals(std::int64_t n, std::int64_t m, std::int32_t mld, std::int64_t query_best,
                             std::int64_t target_best, std::int64_t floor, search_stats& stats) {
    const std::int64_t bound = len_bound(n, m, mld);
    const diag_range all = admitted_diagonals(n, m, bound);
    const std::int64_t admitted = count(all);
    stats.cells_admitted += diagonal_cells(n, m, all);
    const std::int64_t hopeful = hopeful_overhang(bound, std::min(query_best, target_best), floor);
    const diag_range r = hopeful == bound ? all : admitted_diagonals(n, m, hopeful);
    ++stats.pairs_admitted;
    stats.pairs_skipped += r.lo > r.hi;
    stats.diagonals_admitted += static_cast<std::uint64_t>(admitted);
    stats.diagonals_skipped += static_cast<std::uint64_t>(admitted - count(r));
    return r;
}

std::int64_t plain_score(const target_set& ts, std::string_view s, std::size_t j, std::int32_t mld) {
    return fasta_score(s, genome_seq(*ts.g, ts.index[j]), mld);
}

void by_plain_scorer(const target_set& ts, std::string_view s, std::int32_t mld, query_scratch& w, std::int64_t floor,
                     const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    const comparable_run run = comparable(ts, n, mld);
    nearest_first(run.first, run.last, run.nearest, [&](std::size_t j) { return std::abs(ts.length[j] - n); }, [&](std::size_t j) {
        const diag_range r = hopeful_diagonals(n, ts.length[j], mld, query_best, ts.best[j], floor, w.stats);
        if (r.lo > r.hi) return;
        // The plain scorer sums every admitted diagonal.
        w.stats.cells_summed += admitted_cells(n, ts.length[j], mld);
        floor = sink(ts.index[j], plain_score(ts, s, j, mld));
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
    v.cells = &w.stats.cells_summed;
    nearest_first(run.first, run.last, run.nearest, [&](std::size_t j) { return std::abs(ts.length[j] - n); }, [&](std::size_t j) {
        v.m = ts.length[j];
        const diag_range r = hopeful_diagonals(n, v.m, mld, query_best, ts.best[j], floor, w.stats);
        if (r.lo > r.hi) return;
        if (std::max(n, v.m) > profile_length_limit) {
            w.stats.cells_summed += admitted_cells(n, v.m, mld);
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

void by_batches(const target_set& ts, std::string_view s, std::int32_t mld, query_scratch& w, std::int64_t floor,
                const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    const comparable_run run = comparable(ts, n, mld);
    const std::size_t first = run.first, last = run.last;
    if (first == last) return;
    std::int64_t m[batch_lanes], lo[batch_lanes], hi[batch_lanes];
    std::int32_t best[batch_lanes];
    batch_view b{};
    b.q_best = best_prefix_of(s, w.best_prefix);
    if (n <= batch_length_limit) b.q_rows = build_position_rows(s, w.query);
    b.n = n;
    b.m = m;
    b.lo = lo;
    b.hi = hi;
    b.best = best;
    b.cells = &w.stats.cells_summed;
    // For targets too long for the batch kernel: the pair kernel's view,
    // its profile made when first needed.
    pair_view v{};
    v.n = n;
    v.stride = n + 2 * profile_pad;
    v.q_best = b.q_best;
    v.cells = b.cells;
    auto score_too_long = [&](std::size_t j, diag_range r) {
        const std::string_view t = genome_seq(*ts.g, ts.index[j]);
        v.m = static_cast<std::int64_t>(t.size());
        if (!ts.kernel->pair || std::max(n, v.m) > profile_length_limit) {
            w.stats.cells_summed += admitted_cells(n, v.m, mld);
            return plain_score(ts, s, j, mld);
        }
        if (!v.rows) v.rows = build_profile(s, w.profile);
        w.classes.resize(t.size());
        for (std::size_t q = 0; q < t.size(); ++q) w.classes[q] = letter_class(static_cast<unsigned char>(t[q]));
        v.t_classes = w.classes.data();
        v.lo = r.lo;
        v.hi = r.hi;
        v.floor = floor;
        return std::int64_t{ts.kernel->pair(v)};
    };
    batches_nearest_first(ts, n, run, [&](std::size_t batch, std::size_t base, std::size_t end) {
        b.width = ts.length[end - 1];
        b.t_cols = ts.codes.data() + ts.start[batch];
        diag_range together{n, -b.width};
        for (std::size_t j = 0; j < batch_lanes; ++j) {
            lo[j] = 1;
            hi[j] = 0;
            m[j] = base + j < end ? ts.length[base + j] : 0;
            if (base + j < first || base + j >= last) continue;
            const diag_range r = hopeful_diagonals(n, m[j], mld, query_best, ts.best[base + j], floor, w.stats);
            lo[j] = r.lo;
            hi[j] = r.hi;
            if (r.lo <= r.hi) together = {std::min(together.lo, r.lo), std::max(together.hi, r.hi)};
        }
        if (together.lo > together.hi) return;
        if (n > batch_length_limit || b.width > batch_length_limit) {
            // Too long for the batch kernel's rows and columns.
            for (std::size_t j = 0; j < batch_lanes; ++j)
                if (lo[j] <= hi[j]) floor = sink(ts.index[base + j], score_too_long(base + j, {lo[j], hi[j]}));
            return;
        }
        b.d_lo = together.lo;
        b.d_hi = together.hi;
        b.floor = floor;
        b.scratch = aligned_bytes(w.batch, batch_scratch(b.d_hi - b.d_lo + 1).bytes);
        ts.kernel->batch(b);
        for (std::size_t j = 0; j < batch_lanes; ++j)
            if (lo[j] <= hi[j]) floor = sink(ts.index[base + j], best[j]);
    });
}

}  // namespace

void score_query(const target_set& ts, std::string_view query, std::int32_t mld, query_scratch& scratch,
                 std::int64_t floor, const score_sink& sink) {
    switch (ts.kernel->family) {
        case kernel_family::plain: by_plain_scorer(ts, query, mld, scratch, floor, sink); break;
        case kernel_family::profile: by_pairs(ts, query, mld, scratch, floor, sink); break;
        case kernel_family::batch: by_batches(ts, query, mld, scratch, floor, sink); break;
    }
}

void visit_comparable(const target_set& ts, std::int64_t n, std::int32_t mld,
                      const std::function<void(const comparable_group&)>& visit) {
    const comparable_run run = comparable(ts, n, mld);
    if (ts.kernel->family != kernel_family::batch) {
        nearest_first(run.first, run.last, run.nearest, [&](std::size_t j) { return std::abs(ts.length[j] - n); },
                      [&](std::size_t j) { visit({j, 1, 1, nullptr, ts.length[j]}); });
        return;
    }
    batches_nearest_first(ts, n, run, [&](std::size_t batch, std::size_t base, std::size_t end) {
        comparable_group g{base, end - base, 0, nullptr, ts.length[end - 1]};
        for (std::size_t p = std::max(base, run.first); p < std::min(end, run.last); ++p) g.comparable |= std::uint64_t{1} << (p - base);
        if (g.width <= batch_length_limit) g.columns = ts.codes.data() + ts.start[batch];
        visit(g);
    });
}
