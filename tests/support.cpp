#include "support.h"

#include <algorithm>

#include "search.h"

namespace {

template <typename Strings>
genome genome_from(const Strings& seqs) {
    genome g;
    for (std::string_view s : seqs) {
        g.bytes.append(s);
        g.ends.push_back(g.bytes.size());
    }
    return g;
}

}  // namespace

genome genome_of(const std::vector<std::string>& seqs) { return genome_from(seqs); }

std::size_t read_genome(std::string name, genome& g) {
    genome_file_info info;
    const error e = read_genome(name, g, read_options{}, info);
    return exit_status(e) == 0 ? genome_size(g) : 0;
}

std::vector<std::int64_t> score_targets(const kernel_info& k, std::string_view s,
                                        const std::vector<std::string_view>& targets, std::int32_t mld) {
    const genome g = genome_from(targets);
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

std::vector<std::int64_t> score_batch_as_given(const kernel_info& k, std::string_view s,
                                               const std::vector<std::string_view>& targets, std::int32_t mld,
                                               std::int64_t floor, const std::vector<bool>& left_out) {
    const auto n = static_cast<std::int64_t>(s.size());
    std::int64_t width = 0;
    for (std::string_view t : targets) width = std::max<std::int64_t>(width, static_cast<std::int64_t>(t.size()));
    std::int64_t m[batch_lanes], lo[batch_lanes], hi[batch_lanes];
    std::int32_t best[batch_lanes];
    diag_range all{n, -width};
    for (std::size_t j = 0; j < batch_lanes; ++j) {
        m[j] = j < targets.size() ? static_cast<std::int64_t>(targets[j].size()) : 0;
        const bool on = j < targets.size() && !(j < left_out.size() && left_out[j]);
        const diag_range r = on ? admitted_diagonals_mld(n, m[j], mld) : diag_range{1, 0};
        lo[j] = r.lo;
        hi[j] = r.hi;
        if (r.lo <= r.hi) all = {std::min(all.lo, r.lo), std::max(all.hi, r.hi)};
    }
    std::vector<std::int64_t> out(targets.size(), no_score);
    if (all.lo > all.hi) return out;
    std::vector<std::uint8_t> columns, rows, scratch;
    std::vector<std::int32_t> prefix;
    batch_view b{};
    std::uint8_t* cols = aligned_bytes(columns, column_rows(width) * batch_lanes);
    build_target_columns(targets.data(), targets.size(), width, cols);
    b.t_cols = cols;
    b.q_rows = build_position_rows(s, rows);
    b.n = n;
    b.width = width;
    b.m = m;
    b.lo = lo;
    b.hi = hi;
    b.d_lo = all.lo;
    b.d_hi = all.hi;
    b.floor = floor;
    b.q_best = best_prefix_of(s, prefix);
    b.scratch = aligned_bytes(scratch, batch_scratch(all.hi - all.lo + 1).bytes);
    b.best = best;
    k.batch(b);
    for (std::size_t j = 0; j < targets.size(); ++j)
        if (lo[j] <= hi[j]) out[j] = best[j];
    return out;
}

void set_up_local_batch(local_batch_setup& b, std::string_view s, const std::vector<std::string_view>& targets,
                        std::uint8_t open, std::uint8_t extend, std::int64_t floor, std::uint64_t live) {
    std::int64_t width = 0;
    for (std::string_view t : targets) width = std::max<std::int64_t>(width, static_cast<std::int64_t>(t.size()));
    b.v = local_batch_view{};
    b.v.q_rows = build_position_rows(s, b.rows);
    b.v.n = static_cast<std::int64_t>(s.size());
    std::uint8_t* cols = aligned_bytes(b.columns, column_rows(width) * batch_lanes);
    build_target_columns(targets.data(), targets.size(), width, cols);
    b.v.t_cols = cols;
    b.v.width = width;
    b.v.open = open;
    b.v.extend = extend;
    b.v.floor = floor;
    b.v.live = live;
    b.v.scratch = aligned_bytes(b.scratch, static_cast<std::size_t>(local_scratch_bytes(b.v.n, width)) + 64);
    b.v.best = b.best;
}

std::vector<std::int32_t> local_scores_as_given(const kernel_info& k, std::string_view s,
                                                const std::vector<std::string_view>& targets, std::uint8_t open,
                                                std::uint8_t extend, std::int64_t floor, std::uint64_t live) {
    local_batch_setup b;
    set_up_local_batch(b, s, targets, open, extend, floor, live);
    k.local(b.v);
    return std::vector<std::int32_t>(b.best, b.best + targets.size());
}

std::vector<best_match> brute_top(const std::vector<std::int64_t>& scores, std::size_t top) {
    std::vector<best_match> all;
    for (std::size_t k = 0; k < scores.size(); ++k)
        if (scores[k] > no_score) all.push_back({static_cast<long long>(k), scores[k]});
    std::stable_sort(all.begin(), all.end(), [](const best_match& a, const best_match& b) { return a.score > b.score; });
    if (all.size() > top) all.resize(top);
    return all;
}
