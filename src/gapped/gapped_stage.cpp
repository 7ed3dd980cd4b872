#include "gapped/gapped_stage.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Gapped scores of targets, up to batch_lanes at a time by the kernel's
// local-alignment batch path when it has one and can take them, one at a
// time by the vector scorer otherwise. A lane that may have saturated its
// 8 bits is scored again by the vector scorer.
struct gapped_scorer {
    const kernel_info& kernel;
    const gap_costs& costs;
    bool masking;
    std::string_view query;
    gapped_query q;
    gapped_scratch& w;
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
        if (!rows) rows = build_position_rows(query, w.local_rows, masking);
        kernel.local(local_batch_view_of(rows, static_cast<std::int64_t>(query.size()), columns, width, costs, floor, live,
                                         w.local_sums, best));
    }

    // A batch lane's score, scored again by the vector scorer when its 8
    // bits may have saturated.
    std::int64_t settled(std::int32_t lane_best, std::string_view target) {
        return lane_best >= local_batch_saturated ? gapped_score(q, target, costs) : lane_best;
    }

    // Scores of the targets: exact when they reach floor, below it
    // otherwise. at_least: what each score is known to be at least, or
    // nullptr.
    void score(const std::string_view* targets, std::size_t count, std::int64_t floor, std::int64_t* scores,
               const std::int64_t* at_least = nullptr) {
        std::int64_t width = 0, total = 0;
        for (std::size_t j = 0; j < count; ++j) {
            width = std::max(width, static_cast<std::int64_t>(targets[j].size()));
            total += static_cast<std::int64_t>(targets[j].size());
        }
        if (!worth_a_batch(width, total)) {
            for (std::size_t j = 0; j < count; ++j) scores[j] = gapped_score(q, targets[j], costs, at_least ? at_least[j] : 0);
            return;
        }
        std::uint8_t* columns = aligned_bytes(w.local_columns, column_rows(width) * batch_lanes);
        build_target_columns(targets, count, width, columns, masking);
        std::int32_t best[batch_lanes];
        run_batch(columns, width, floor, count == batch_lanes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1, best);
        for (std::size_t j = 0; j < count; ++j) scores[j] = settled(best[j], targets[j]);
    }
};

}  // namespace

void gapped_search(const target_set& ts, const seed_index* seeds, std::string_view query, std::int32_t mld,
                   const gapped_settings& g, std::size_t top, std::int64_t least, bool prune, gapped_scratch& scratch,
                   std::vector<best_match>& hits) {
    hits.clear();
    gapped_scorer scorer{*ts.kernel, g.costs, g.masking, query, prepare_gapped_query(query, *ts.kernel, g.masking), scratch};
    auto floor = [&] { return floor_of(hits, top, least, prune); };
    // Takes the gapped score of target k.
    auto take = [&](std::size_t k, std::int64_t score) {
        ++scratch.stats.pairs_aligned;
        keep_top(hits, top, static_cast<long long>(k), score);
    };
    if (g.mode == gapped_mode::all) {
        // A target is skipped, or its alignment left unfinished below the
        // floor, only when it cannot reach the floor of the scores taken so
        // far, which is never above the floor of all those aligned: exact.
        // The targets come a batch of like lengths at a time, whose columns the
        // batch kernel reads as they are, the lanes not taken included.
        const std::int64_t query_best = best_total(query, g.masking);
        visit_comparable(ts, static_cast<std::int64_t>(query.size()), mld, [&](const comparable_group& group) {
            std::size_t lanes[batch_lanes];
            std::string_view targets[batch_lanes];
            std::int64_t scores[batch_lanes];
            std::size_t count = 0;
            std::int64_t total = 0;
            for (std::size_t j = 0; j < group.lanes; ++j) {
                if (!(group.comparable >> j & 1)) continue;
                const std::size_t p = group.first + j;
                ++scratch.stats.search.pairs_admitted;
                if (!local_pair_can_reach(query_best, ts.best[p], floor())) {
                    ++scratch.stats.search.pairs_skipped;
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
    // The best `candidates` targets by a shared segment; a query with fewer
    // than top of those (one too short or too plain to share a word) takes
    // the rest from the diagonal search, which finds its best targets by
    // the diagonal score, pruned by their own top-th best only: a gapped
    // score is never below the ungapped one, so no gapped cut-off bounds
    // them. A segment's score is a lower bound of its target's gapped score.
    std::vector<best_match> chosen;
    if (seeds) best_segments(*seeds, *ts.g, query, mld, std::max(top, g.candidates), scratch.seeds, chosen, g.masking);
    const std::size_t by_segment = chosen.size();
    if (by_segment < top) {
        std::vector<best_match> found;
        auto found_floor = [&] { return floor_of(found, top, no_floor, prune); };
        score_query(ts, query, mld, scratch.diagonal, found_floor(), [&](std::size_t k, std::int64_t score) {
            if (score > no_score) keep_top(found, top, static_cast<long long>(k), score);
            return found_floor();
        });
        for (const best_match& c : found)
            if (std::none_of(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(by_segment),
                             [&](const best_match& b) { return b.index == c.index; }))
                chosen.push_back(c);
    }
    scratch.stats.aligned_by_segment += by_segment;
    // Each target once, in index order.
    std::sort(chosen.begin(), chosen.end(), [](const best_match& a, const best_match& b) { return a.index < b.index; });
    // Aligned batch_lanes at a time, every score exact.
    for (std::size_t first = 0; first < chosen.size(); first += batch_lanes) {
        const std::size_t count = std::min<std::size_t>(batch_lanes, chosen.size() - first);
        std::string_view targets[batch_lanes];
        std::int64_t scores[batch_lanes], at_least[batch_lanes];
        for (std::size_t j = 0; j < count; ++j) {
            targets[j] = genome_seq(*ts.g, static_cast<std::size_t>(chosen[first + j].index));
            at_least[j] = chosen[first + j].score;
        }
        scorer.score(targets, count, no_floor, scores, at_least);
        for (std::size_t j = 0; j < count; ++j) take(static_cast<std::size_t>(chosen[first + j].index), scores[j]);
    }
}

stage gapped_stage(const genome& second, const genome& queries, const kernel_info& level, std::int32_t mld,
                   const gapped_settings& g, gapped_stats& totals) {
    auto ts = std::make_shared<const target_set>(prepare_targets(second, level, g.masking));
    auto seeds = std::make_shared<const seed_index>(g.mode == gapped_mode::candidates ? build_seed_index(second, queries)
                                                                                     : seed_index{});
    auto counted = std::make_shared<std::mutex>();
    stage out;
    out.targets = genome_size(second);
    out.worker = [ts, seeds, counted, mld, g, &totals] {
        auto scratch = std::make_shared<gapped_scratch>();
        stage_worker w;
        w.search = [ts, seeds, scratch, mld, g](const query_task& task, std::vector<best_match>& hits) {
            gapped_search(*ts, seeds.get(), task.query, mld, g, task.top, task.least, task.prune, *scratch, hits);
        };
        w.done = [scratch, counted, &totals] {
            std::lock_guard<std::mutex> lock(*counted);
            scratch->stats.search += scratch->diagonal.stats;
            totals += scratch->stats;
        };
        return w;
    };
    // With candidates, the diagonal search's lines only when some query
    // needed it.
    out.said = [&totals, mld, mode = g.mode](std::uint64_t pairs) {
        std::vector<std::string> lines;
        if (mode == gapped_mode::all || totals.search.pairs_admitted > 0) lines = describe(totals.search, pairs, mld);
        std::string aligned = "aligned " + std::to_string(totals.pairs_aligned) + " pairs with gaps";
        if (mode == gapped_mode::candidates)
            aligned += ", " + std::to_string(totals.aligned_by_segment) + " of them found by a shared segment, the rest by "
                       "the diagonal score";
        lines.push_back(aligned);
        return lines;
    };
    return out;
}
