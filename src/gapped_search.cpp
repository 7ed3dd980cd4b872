#include "gapped_search.h"

#include <algorithm>

void gapped_search(const target_set& ts, std::string_view query, std::int32_t mld, const gapped_settings& g,
                   std::size_t top, std::int64_t least, bool prune, query_scratch& scratch,
                   std::vector<best_match>& hits, const std::function<void(std::size_t, std::int64_t)>& each) {
    hits.clear();
    const gapped_query q = prepare_gapped_query(query);
    auto floor = [&] {
        if (!prune) return no_floor;
        return hits.empty() || hits.size() < top ? least : std::max(least, hits.back().score);
    };
    auto align = [&](std::size_t k) {
        const std::int64_t score = gapped_score(q, genome_seq(*ts.g, k), g.costs);
        keep_top(hits, top, static_cast<long long>(k), score);
        if (each) each(k, score);
    };
    if (g.mode == gapped_mode::all) {
        const std::int64_t query_best = best_total(query);
        visit_comparable(ts, static_cast<std::int64_t>(query.size()), mld, [&](std::size_t k, std::int64_t target_best) {
            if (std::min(query_best, target_best) >= floor()) align(k);
        });
        return;
    }
    // The ungapped candidates, pruned by their own K-th best only: a
    // gapped score is never below the ungapped one, so no gapped cut-off
    // bounds them.
    std::vector<best_match> candidates;
    const std::size_t want = std::max(top, g.candidates);
    auto candidate_floor = [&] {
        if (!prune || candidates.empty() || candidates.size() < want) return no_floor;
        return candidates.back().score;
    };
    score_query(ts, query, mld, scratch, candidate_floor(), [&](std::size_t k, std::int64_t score) {
        if (score > no_score) keep_top(candidates, want, static_cast<long long>(k), score);
        return candidate_floor();
    });
    for (const best_match& c : candidates) align(static_cast<std::size_t>(c.index));
}
