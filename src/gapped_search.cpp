#include "gapped_search.h"

#include <algorithm>

namespace {

// Gapped scores of targets, up to batch_lanes at a time by the kernel's
// local-alignment batch path when it has one and can take them, one at a
// time by the vector scorer otherwise. A lane that may have saturated its
// 8 bits is scored again by the vector scorer.
struct gapped_scorer {
    const kernel_info& kernel;
    const gap_costs& costs;
    std::string_view query;
    gapped_query q;
    query_scratch& w;
    const std::uint8_t* rows = nullptr;

    bool batched() const {
        return kernel.local && static_cast<std::int64_t>(query.size()) <= batch_length_limit && !query.empty() &&
               costs.open + costs.extend <= 255;
    }

    void score(const std::string_view* targets, std::size_t count, std::int64_t* scores) {
        std::int64_t width = 0, total = 0;
        for (std::size_t j = 0; j < count; ++j) {
            width = std::max(width, static_cast<std::int64_t>(targets[j].size()));
            total += static_cast<std::int64_t>(targets[j].size());
        }
        // A batch costs its widest target in every one of its lanes, full
        // or not; the vector scorer costs each pair's own length, at about
        // 1.4 times the batch's time a cell. The batch only when cheaper.
        if (!batched() || width > batch_length_limit || 5 * batch_lanes * width > 7 * total) {
            for (std::size_t j = 0; j < count; ++j) scores[j] = gapped_score(q, targets[j], costs);
            return;
        }
        if (!rows) rows = build_position_rows(query, w.local_rows);
        std::uint8_t* columns = aligned_bytes(w.local_columns, column_rows(width) * batch_lanes);
        build_target_columns(targets, count, width, columns);
        std::int32_t best[batch_lanes];
        local_batch_view v{};
        v.q_rows = rows;
        v.n = static_cast<std::int64_t>(query.size());
        v.t_cols = columns;
        v.width = width;
        v.open = static_cast<std::uint8_t>(costs.open);
        v.extend = static_cast<std::uint8_t>(costs.extend);
        v.scratch = aligned_bytes(w.local_sums, 2 * batch_lanes * query.size());
        v.best = best;
        kernel.local(v);
        for (std::size_t j = 0; j < count; ++j)
            scores[j] = best[j] >= local_batch_saturated ? gapped_score(q, targets[j], costs) : best[j];
    }
};

}  // namespace

void gapped_search(const target_set& ts, const seed_index* seeds, std::string_view query, std::int32_t mld,
                   const gapped_settings& g, std::size_t top, std::int64_t least, bool prune,
                   query_scratch& scratch, seed_scratch& seed_work,
                   std::vector<best_match>& hits, const std::function<void(std::size_t, std::int64_t)>& each) {
    hits.clear();
    gapped_scorer scorer{*ts.kernel, g.costs, query, prepare_gapped_query(query), scratch};
    auto floor = [&] {
        if (!prune) return no_floor;
        return hits.empty() || hits.size() < top ? least : std::max(least, hits.back().score);
    };
    // Aligns the targets gathered, then takes each score in turn.
    std::vector<std::size_t> pending;
    auto align_pending = [&] {
        std::string_view targets[batch_lanes];
        std::int64_t scores[batch_lanes];
        for (std::size_t j = 0; j < pending.size(); ++j) targets[j] = genome_seq(*ts.g, pending[j]);
        scorer.score(targets, pending.size(), scores);
        scratch.stats.pairs_aligned += pending.size();
        for (std::size_t j = 0; j < pending.size(); ++j) {
            keep_top(hits, top, static_cast<long long>(pending[j]), scores[j]);
            if (each) each(pending[j], scores[j]);
        }
        pending.clear();
    };
    auto gather = [&](std::size_t k) {
        pending.push_back(k);
        if (pending.size() == batch_lanes) align_pending();
    };
    if (g.mode == gapped_mode::all) {
        // A target is skipped only when it cannot reach the floor of the
        // scores taken so far, which is never above the floor of all those
        // gathered: exact.
        const std::int64_t query_best = best_total(query);
        visit_comparable(ts, static_cast<std::int64_t>(query.size()), mld, [&](std::size_t k, std::int64_t target_best) {
            ++scratch.stats.pairs_admitted;
            if (std::min(query_best, target_best) >= floor()) gather(k);
            else ++scratch.stats.pairs_skipped;
        });
        align_pending();
        return;
    }
    // The targets the ungapped search itself would report (its top best by
    // the diagonal score, pruned by their own top-th best only: a gapped
    // score is never below the ungapped one, so no gapped cut-off bounds
    // them), and the best `candidates` by a shared segment.
    std::vector<best_match> found;
    auto found_floor = [&] {
        if (!prune || found.empty() || found.size() < top) return no_floor;
        return found.back().score;
    };
    score_query(ts, query, mld, scratch, found_floor(), [&](std::size_t k, std::int64_t score) {
        if (score > no_score) keep_top(found, top, static_cast<long long>(k), score);
        return found_floor();
    });
    std::vector<std::size_t> chosen;
    for (const best_match& c : found) chosen.push_back(static_cast<std::size_t>(c.index));
    const std::size_t by_diagonal = chosen.size();
    if (seeds) {
        best_segments(*seeds, *ts.g, query, mld, std::max(top, g.candidates), seed_work, found);
        for (const best_match& c : found) chosen.push_back(static_cast<std::size_t>(c.index));
    }
    // Each target once, in index order.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    scratch.stats.aligned_by_segment_only += chosen.size() - by_diagonal;
    for (std::size_t k : chosen) gather(k);
    align_pending();
}
