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
               costs.first() <= UINT8_MAX;
    }

    // A batch costs its widest target in every one of its lanes, full or
    // not; the vector scorer costs each pair's own length, at about 1.4
    // times the batch's time a cell. The batch only when cheaper.
    bool worth_a_batch(std::int64_t width, std::int64_t total) const {
        return batched() && width <= batch_length_limit && 5 * batch_lanes * width <= 7 * total;
    }

    // The batch kernel's scores of the targets in columns: exact in the
    // lanes of live that reach floor, below floor in the others.
    void run_batch(const std::uint8_t* columns, std::int64_t width, std::int64_t floor, std::uint64_t live,
                   std::int32_t* best) {
        if (!rows) rows = build_position_rows(query, w.local_rows);
        local_batch_view v{};
        v.q_rows = rows;
        v.n = static_cast<std::int64_t>(query.size());
        v.t_cols = columns;
        v.width = width;
        v.first_gap = static_cast<std::uint8_t>(costs.first());
        v.extend = static_cast<std::uint8_t>(costs.extend);
        v.floor = floor;
        v.live = live;
        v.scratch = aligned_bytes(w.local_sums, static_cast<std::size_t>(local_scratch_bytes(v.n, width)));
        v.best = best;
        kernel.local(v);
    }

    // A batch lane's score, scored again by the vector scorer when its 8
    // bits may have saturated.
    std::int64_t settled(std::int32_t lane_best, std::string_view target) {
        return lane_best >= local_batch_saturated ? gapped_score(q, target, costs) : lane_best;
    }

    // Scores of the targets: exact when they reach floor, below it
    // otherwise.
    void score(const std::string_view* targets, std::size_t count, std::int64_t floor, std::int64_t* scores) {
        std::int64_t width = 0, total = 0;
        for (std::size_t j = 0; j < count; ++j) {
            width = std::max(width, static_cast<std::int64_t>(targets[j].size()));
            total += static_cast<std::int64_t>(targets[j].size());
        }
        if (!worth_a_batch(width, total)) {
            for (std::size_t j = 0; j < count; ++j) scores[j] = gapped_score(q, targets[j], costs);
            return;
        }
        std::uint8_t* columns = aligned_bytes(w.local_columns, column_rows(width) * batch_lanes);
        build_target_columns(targets, count, width, columns);
        std::int32_t best[batch_lanes];
        run_batch(columns, width, floor, count == batch_lanes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1, best);
        for (std::size_t j = 0; j < count; ++j) scores[j] = settled(best[j], targets[j]);
    }
};

}  // namespace

void gapped_search(const target_set& ts, const seed_index* seeds, std::string_view query, std::int32_t mld,
                   const gapped_settings& g, std::size_t top, std::int64_t least, bool prune,
                   query_scratch& scratch, seed_scratch& seed_work,
                   std::vector<best_match>& hits, const std::function<void(std::size_t, std::int64_t)>& each) {
    hits.clear();
    gapped_scorer scorer{*ts.kernel, g.costs, query, prepare_gapped_query(query, *ts.kernel), scratch};
    auto floor = [&] {
        if (!prune) return no_floor;
        return hits.empty() || hits.size() < top ? least : std::max(least, hits.back().score);
    };
    // Takes the gapped score of target k.
    auto take = [&](std::size_t k, std::int64_t score) {
        ++scratch.stats.pairs_aligned;
        keep_top(hits, top, static_cast<long long>(k), score);
        if (each) each(k, score);
    };
    if (g.mode == gapped_mode::all) {
        // A target is skipped, or its alignment left unfinished below the
        // floor, only when it cannot reach the floor of the scores taken so
        // far, which is never above the floor of all those aligned: exact.
        // (A reciprocal run, which needs every score, prunes nothing.) The
        // targets come a batch of like lengths at a time, whose columns the
        // batch kernel reads as they are, the lanes not taken included.
        const std::int64_t query_best = best_total(query);
        visit_comparable(ts, static_cast<std::int64_t>(query.size()), mld, [&](const comparable_group& group) {
            std::size_t lanes[batch_lanes];
            std::string_view targets[batch_lanes];
            std::int64_t scores[batch_lanes];
            std::size_t count = 0;
            std::int64_t total = 0;
            for (std::size_t j = 0; j < group.lanes; ++j) {
                if (!(group.comparable >> j & 1)) continue;
                const std::size_t p = group.first + j;
                ++scratch.stats.pairs_admitted;
                if (std::min(query_best, ts.best[p]) < floor()) {
                    ++scratch.stats.pairs_skipped;
                    continue;
                }
                lanes[count] = j;
                targets[count] = genome_seq(*ts.g, ts.index[p]);
                total += ts.length[p];
                ++count;
            }
            if (group.columns && scorer.worth_a_batch(group.width, total)) {
                std::uint64_t live = 0;
                for (std::size_t i = 0; i < count; ++i) live |= std::uint64_t{1} << lanes[i];
                std::int32_t best[batch_lanes];
                scorer.run_batch(group.columns, group.width, floor(), live, best);
                for (std::size_t i = 0; i < count; ++i) scores[i] = scorer.settled(best[lanes[i]], targets[i]);
            } else {
                scorer.score(targets, count, floor(), scores);
            }
            for (std::size_t i = 0; i < count; ++i) take(ts.index[group.first + lanes[i]], scores[i]);
        });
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
    // Aligned batch_lanes at a time, every score exact: a reciprocal run
    // takes each target's best query from them, pruning or not.
    for (std::size_t first = 0; first < chosen.size(); first += batch_lanes) {
        const std::size_t count = std::min<std::size_t>(batch_lanes, chosen.size() - first);
        std::string_view targets[batch_lanes];
        std::int64_t scores[batch_lanes];
        for (std::size_t j = 0; j < count; ++j) targets[j] = genome_seq(*ts.g, chosen[first + j]);
        scorer.score(targets, count, no_floor, scores);
        for (std::size_t j = 0; j < count; ++j) take(chosen[first + j], scores[j]);
    }
}
