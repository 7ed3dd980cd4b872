#include "diagonal/diagonal_stage.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::int64_t count(const diag_range& r) { return r.lo <= r.hi ? r.hi - r.lo + 1 : 0; }

// The admitted diagonals of an n by m pair that may reach floor: a
// diagonal's sum is at most the smaller of the two sequences' best totals.
// Counted into stats.
diag_range hopeful_diagonals(std::int64_t n, std::int64_t m, std::int32_t mld, std::int64_t query_best,
                             std::int64_t target_best, std::int64_t floor, diagonal_stats& stats) {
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

void by_plain_scorer(const target_set& ts, std::string_view s, std::int32_t mld, diagonal_scratch& w, std::int64_t floor,
                     const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    visit_comparable(ts, n, mld, [&](const comparable_group& g) {
        const std::size_t j = g.first;
        const diag_range r = hopeful_diagonals(n, ts.length[j], mld, query_best, ts.best[j], floor, w.stats);
        if (r.lo > r.hi) return;
        // The plain scorer sums every admitted diagonal.
        w.stats.cells_summed += admitted_cells(n, ts.length[j], mld);
        floor = sink(ts.index[j], plain_score(ts, s, j, mld));
    });
}

void by_pairs(const target_set& ts, std::string_view s, std::int32_t mld, diagonal_scratch& w, std::int64_t floor,
              const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    pair_view v = pair_view_of(n, nullptr, &w.stats.cells_summed);
    visit_comparable(ts, n, mld, [&](const comparable_group& g) {
        const std::size_t j = g.first;
        v.m = ts.length[j];
        const diag_range r = hopeful_diagonals(n, v.m, mld, query_best, ts.best[j], floor, w.stats);
        if (r.lo > r.hi) return;
        if (std::max(n, v.m) > profile_length_limit) {
            w.stats.cells_summed += admitted_cells(n, v.m, mld);
            floor = sink(ts.index[j], plain_score(ts, s, j, mld));
            return;
        }
        if (!v.rows) {
            v.rows = build_profile(s, w.query);
            v.q_best = best_prefix_of(s, w.best_prefix);
        }
        v.lo = r.lo;
        v.hi = r.hi;
        v.floor = floor;
        v.t_classes = ts.codes.data() + ts.start[j];
        floor = sink(ts.index[j], ts.kernel->pair(v));
    });
}

void by_batches(const target_set& ts, std::string_view s, std::int32_t mld, diagonal_scratch& w, std::int64_t floor,
                const score_sink& sink) {
    const std::int64_t n = static_cast<std::int64_t>(s.size()), query_best = best_total(s);
    std::int64_t m[batch_lanes], lo[batch_lanes], hi[batch_lanes];
    std::int32_t best[batch_lanes];
    const std::int32_t* q_best = best_prefix_of(s, w.best_prefix);
    batch_view b = batch_view_of(nullptr, n, q_best, m, lo, hi, best, &w.stats.cells_summed);
    // For targets too long for the batch kernel: the pair kernel's view,
    // its profile made when first needed.
    pair_view v = pair_view_of(n, q_best, b.cells);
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
    visit_comparable(ts, n, mld, [&](const comparable_group& g) {
        diag_range together{n, -g.width};
        for (std::size_t j = 0; j < batch_lanes; ++j) {
            lo[j] = 1;
            hi[j] = 0;
            m[j] = j < g.lanes ? ts.length[g.first + j] : 0;
            if (!(g.comparable >> j & 1)) continue;
            const diag_range r = hopeful_diagonals(n, m[j], mld, query_best, ts.best[g.first + j], floor, w.stats);
            lo[j] = r.lo;
            hi[j] = r.hi;
            if (r.lo <= r.hi) together = {std::min(together.lo, r.lo), std::max(together.hi, r.hi)};
        }
        if (together.lo > together.hi) return;
        if (n > batch_length_limit || !g.columns) {
            // Too long for the batch kernel's rows and columns.
            for (std::size_t j = 0; j < batch_lanes; ++j)
                if (lo[j] <= hi[j]) floor = sink(ts.index[g.first + j], score_too_long(g.first + j, {lo[j], hi[j]}));
            return;
        }
        if (!b.q_rows) b.q_rows = build_position_rows(s, w.query);
        take_batch(b, g.columns, g.width, together.lo, together.hi, floor, w.batch);
        ts.kernel->batch(b);
        for (std::size_t j = 0; j < batch_lanes; ++j)
            if (lo[j] <= hi[j]) floor = sink(ts.index[g.first + j], best[j]);
    });
}

}  // namespace

void score_query(const target_set& ts, std::string_view query, std::int32_t mld, diagonal_scratch& scratch,
                 std::int64_t floor, const score_sink& sink) {
    switch (ts.kernel->family) {
        case kernel_family::plain: by_plain_scorer(ts, query, mld, scratch, floor, sink); break;
        case kernel_family::profile: by_pairs(ts, query, mld, scratch, floor, sink); break;
        case kernel_family::batch: by_batches(ts, query, mld, scratch, floor, sink); break;
    }
}

std::string percent(std::uint64_t part, std::uint64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

namespace {

// The cells summed against those admitted: a share, or, when a batch
// kernel's lanes (which sum a batch's padding and lanes outside it too)
// summed more, how many times as many.
std::string share_of(std::int64_t summed, std::int64_t admitted) {
    if (summed <= admitted) return percent(static_cast<std::uint64_t>(summed), static_cast<std::uint64_t>(admitted));
    char text[96];
    std::snprintf(text, sizeof text, "%.1f times as many: a batch's lanes sum its padding too",
                  static_cast<double>(summed) / static_cast<double>(admitted));
    return text;
}

}  // namespace

std::vector<std::string> describe(const diagonal_stats& s, std::uint64_t pairs, std::int32_t mld) {
    return {std::to_string(s.pairs_admitted) + " of " + std::to_string(pairs) + " pairs admitted by mld " +
                std::to_string(mld) + " (" + percent(s.pairs_admitted, pairs) + "), " +
                std::to_string(s.diagonals_admitted) + " diagonals",
            "pruning skipped " + std::to_string(s.pairs_skipped) + " pairs (" + percent(s.pairs_skipped, s.pairs_admitted) +
                ") and " + std::to_string(s.diagonals_skipped) + " diagonals (" +
                percent(s.diagonals_skipped, s.diagonals_admitted) + ") before any kernel ran",
            "kernels summed " + std::to_string(s.cells_summed) + " cells for " + std::to_string(s.cells_admitted) +
                " admitted (" + share_of(s.cells_summed, s.cells_admitted) + ")"};
}

stage diagonal_stage(const genome& second, const kernel_info& level, std::int32_t mld, diagonal_stats& totals) {
    auto ts = std::make_shared<const target_set>(prepare_targets(second, level));
    auto counted = std::make_shared<std::mutex>();
    stage out;
    out.targets = genome_size(second);
    out.worker = [ts, counted, mld, &totals] {
        auto scratch = std::make_shared<diagonal_scratch>();
        stage_worker w;
        w.search = [ts, scratch, mld](const query_task& task, std::vector<best_match>& hits) {
            hits.clear();
            score_query(*ts, task.query, mld, *scratch, floor_of(hits, task.top, task.least, task.prune),
                        [&](std::size_t k, std::int64_t score) {
                            if (score > no_score) keep_top(hits, task.top, static_cast<long long>(k), score);
                            return floor_of(hits, task.top, task.least, task.prune);
                        });
        };
        w.done = [scratch, counted, &totals] {
            std::lock_guard<std::mutex> lock(*counted);
            totals += scratch->stats;
        };
        return w;
    };
    out.said = [&totals, mld](std::uint64_t pairs) { return describe(totals, pairs, mld); };
    return out;
}
