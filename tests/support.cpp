#include "support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "score/blosum62.h"
#include "score/diagonal_score.h"
#include "score/diagonal_stats.h"
#include "score/stats.h"
#include "diagonal/diagonal_stage.h"
#include "gapped/seeds.h"
#include "gapped/traceback.h"
#include "score/masking.h"

namespace {

// Far below any score, yet safe to subtract gap costs from.
constexpr std::int64_t minus_infinity_64 = std::numeric_limits<std::int64_t>::min() / 4;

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
    diagonal_scratch scratch;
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
    std::uint8_t* cols = aligned_bytes(columns, column_rows(width) * batch_lanes);
    build_target_columns(targets.data(), targets.size(), width, cols);
    batch_view b = batch_view_of(build_position_rows(s, rows), n, best_prefix_of(s, prefix), m, lo, hi, best, nullptr);
    take_batch(b, cols, width, all.lo, all.hi, floor, scratch);
    k.batch(b);
    for (std::size_t j = 0; j < targets.size(); ++j)
        if (lo[j] <= hi[j]) out[j] = best[j];
    return out;
}

void set_up_local_batch(local_batch_setup& b, std::string_view s, const std::vector<std::string_view>& targets,
                        const gap_costs& costs, std::int64_t floor, std::uint64_t live, bool masking) {
    std::int64_t width = 0;
    for (std::string_view t : targets) width = std::max<std::int64_t>(width, static_cast<std::int64_t>(t.size()));
    std::uint8_t* cols = aligned_bytes(b.columns, column_rows(width) * batch_lanes);
    build_target_columns(targets.data(), targets.size(), width, cols, masking);
    b.v = local_batch_view_of(build_position_rows(s, b.rows, masking), static_cast<std::int64_t>(s.size()), cols, width,
                              costs, floor, live, b.scratch, b.best);
}

std::vector<std::int32_t> local_scores_as_given(const kernel_info& k, std::string_view s,
                                                const std::vector<std::string_view>& targets, const gap_costs& costs,
                                                std::int64_t floor, std::uint64_t live, bool masking) {
    local_batch_setup b;
    set_up_local_batch(b, s, targets, costs, floor, live, masking);
    k.local(b.v);
    return std::vector<std::int32_t>(b.best, b.best + targets.size());
}

gapped_alignment align_gapped_plain(std::string_view s, std::string_view t, const gap_costs& costs, bool masking) {
    const std::int64_t open = costs.first(), extend = costs.extend;
    const std::size_t n = s.size(), m = t.size(), width = m + 1;
    std::vector<std::uint8_t> choice((n + 1) * width, from_none);
    std::vector<std::int64_t> h(m + 1, 0), f(m + 1, minus_infinity_64);
    std::int64_t best = 0;
    std::size_t best_i = 0, best_j = 0;
    const byte_table& score = scores_of(masking);
    for (std::size_t i = 1; i <= n; ++i) {
        std::int64_t diagonal = 0, e = minus_infinity_64, left = 0;
        std::uint8_t* row = choice.data() + i * width;
        const auto& scores_of_a = score[static_cast<unsigned char>(s[i - 1])];
        for (std::size_t j = 1; j <= m; ++j) {
            std::uint8_t c = 0;
            const std::int64_t f_open = h[j] - open, f_extend = f[j] - extend;
            if (f_open >= f_extend) {
                f[j] = f_open;
            } else {
                f[j] = f_extend;
                c |= column_gap_extends;
            }
            const std::int64_t e_open = left - open, e_extend = e - extend;
            if (e_open >= e_extend) {
                e = e_open;
            } else {
                e = e_extend;
                c |= row_gap_extends;
            }
            std::int64_t here = diagonal + scores_of_a[static_cast<unsigned char>(t[j - 1])];
            std::uint8_t from = from_match;
            if (e > here) here = e, from = from_row_gap;
            if (f[j] > here) here = f[j], from = from_column_gap;
            if (here <= 0) here = 0, from = from_none;
            row[j] = static_cast<std::uint8_t>(c | from);
            diagonal = h[j];
            h[j] = left = here;
            if (here > best) best = here, best_i = i, best_j = j;
        }
    }
    if (best <= 0) return {};
    return walk_back(
        s, t, best, best_i, best_j, [&](std::size_t i, std::size_t j) { return choice[i * width + j]; }, masking);
}

std::vector<best_match> brute_top(const std::vector<std::int64_t>& scores, std::size_t top) {
    std::vector<best_match> all;
    for (std::size_t k = 0; k < scores.size(); ++k)
        if (scores[k] > no_score) all.push_back({static_cast<long long>(k), scores[k]});
    std::stable_sort(all.begin(), all.end(), [](const best_match& a, const best_match& b) { return a.score > b.score; });
    if (all.size() > top) all.resize(top);
    return all;
}

namespace {

// Whether a word starts at s[i] and t[j]: seed_span standard amino acids
// on each side, case ignored, those the shape compares alike by the
// groups below (written out here on their own, as a check of the index's).
bool shared_word(std::string_view s, std::size_t i, std::string_view t, std::size_t j) {
    // Each byte's group, -1 for a byte outside the twenty.
    static const std::array<int, 256> group = [] {
        const std::string groups[] = {"LVIM", "C", "A", "G", "ST", "P", "FYW", "EDNQ", "KR", "H"};
        std::array<int, 256> g;
        g.fill(-1);
        for (int k = 0; k < 10; ++k)
            for (char c : groups[k]) g[static_cast<unsigned char>(c)] = g[static_cast<unsigned char>(c | 0x20)] = k;
        return g;
    }();
    if (i + seed_span > s.size() || j + seed_span > t.size()) return false;
    for (std::size_t k = 0; k < seed_span; ++k) {
        const int a = group[static_cast<unsigned char>(s[i + k])], b = group[static_cast<unsigned char>(t[j + k])];
        if (a < 0 || b < 0 || (seed_shape[k] == '1' && a != b)) return false;
    }
    return true;
}

// The segment grown from the shared word at s[i], t[j], both ways, each way
// until its running sum falls seed_drop_off below its best: its score, and
// the query position after its end (0 and i for a word scoring below
// seed_word_floor).
std::pair<std::int64_t, std::size_t> grown(std::string_view s, std::string_view t, std::size_t i, std::size_t j,
                                           bool masking) {
    const byte_table& table = scores_of(masking);
    auto at = [&](std::size_t a, std::size_t b) {
        return std::int64_t{table[static_cast<unsigned char>(s[a])][static_cast<unsigned char>(t[b])]};
    };
    std::int64_t score = 0;
    for (std::size_t k = 0; k < seed_span; ++k) score += at(i + k, j + k);
    if (score < seed_word_floor) return {0, i};
    std::int64_t run = 0, right = 0;
    std::size_t end = i + seed_span;
    for (std::size_t k = seed_span; i + k < s.size() && j + k < t.size() && run >= right - seed_drop_off; ++k) {
        run += at(i + k, j + k);
        if (run > right) right = run, end = i + k + 1;
    }
    std::int64_t left = 0;
    run = 0;
    for (std::size_t k = 1; k <= i && k <= j && run >= left - seed_drop_off; ++k) {
        run += at(i - k, j - k);
        left = std::max(left, run);
    }
    return {score + left + right, end};
}

}  // namespace

void best_segments_plain(const genome& g, std::string_view query, std::int32_t mld, std::size_t want,
                         std::vector<best_match>& out, bool masking) {
    std::vector<std::int64_t> best(genome_size(g), no_score);
    const auto n = static_cast<std::int64_t>(query.size());
    for (std::size_t k = 0; k < genome_size(g); ++k) {
        const std::string_view t = genome_seq(g, k);
        const auto m = static_cast<std::int64_t>(t.size());
        if (!comparable_lengths(n, m, mld)) continue;
        std::int64_t top = 0;
        for (std::int64_t d = -n; d <= m; ++d) {  // t[i + d] against query[i]
            std::size_t reached = 0;
            for (std::int64_t i = std::max<std::int64_t>(0, -d); i < n && i + d < m; ++i) {
                const auto qi = static_cast<std::size_t>(i), tj = static_cast<std::size_t>(i + d);
                if (qi < reached || !shared_word(query, qi, t, tj)) continue;
                const auto [score, end] = grown(query, t, qi, tj, masking);
                reached = end;
                top = std::max(top, score);
            }
        }
        if (top > 0) best[k] = top;
    }
    out = brute_top(best, want);
}

// The tandem-repeat model's forward-backward, a position and a state at a
// time over the bytes as they are.
namespace {

// exp(lambda * score) of every pair of bytes, X scoring -1.
const std::array<std::array<double, 256>, 256>& plain_copy_ratios() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::array<double, 256>, 256>>();
        const byte_table& score = byte_scores();
        auto unknown = [](int b) { return b == 'X' || b == 'x'; };
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                (*t)[a][b] = std::exp(blosum62_implied_lambda * (unknown(a) || unknown(b) ? -1 : score[a][b]));
        return t;
    }();
    return *table;
}

}  // namespace

std::vector<double> repeat_probabilities_plain(std::string_view s, const repeat_model& model) {
    const std::size_t n = s.size();
    std::vector<double> posterior(n, 0.0);
    if (n == 0) return posterior;
    const int w = std::max(1, model.max_period);
    const auto& ratio = plain_copy_ratios();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Each period's share of the repeats that start: geometric in the period.
    std::vector<double> begin(static_cast<std::size_t>(w));
    double total = 0;
    for (int p = 0; p < w; ++p) total += begin[static_cast<std::size_t>(p)] = std::pow(model.decay, p);
    for (double& b : begin) b *= model.start / total;
    const double stay = 1 - model.end, background_stay = 1 - model.start;

    // Forward: background then the repeat states of periods 1..w, for each
    // position, scaled to sum to 1; scale[t] the factor position t took.
    const std::size_t states = static_cast<std::size_t>(w) + 1;
    std::vector<double> forward(n * states), scale(n);
    double previous_background = 1;  // before the first position: the background
    for (std::size_t t = 0; t < n; ++t) {
        double* f = &forward[t * states];
        const double* before = t ? &forward[(t - 1) * states] : nullptr;
        double in_repeats = 0;
        if (before)
            for (int p = 1; p <= w; ++p) in_repeats += before[p];
        const double background = t ? before[0] : previous_background;
        f[0] = background * background_stay + in_repeats * model.end;
        double sum = f[0];
        for (int p = 1; p <= w; ++p) {
            if (static_cast<std::size_t>(p) > t) {
                f[p] = 0;
                continue;
            }
            const double from = background * begin[static_cast<std::size_t>(p - 1)] + (before ? before[p] * stay : 0);
            f[p] = from * ratio[at(t - static_cast<std::size_t>(p))][at(t)];
            sum += f[p];
        }
        scale[t] = sum;
        for (std::size_t k = 0; k < states; ++k) f[k] /= sum;
    }

    // Backward, scaled by the same factors; the posterior of each repeat
    // state is forward times backward.
    // A repeat ends before the sequence does: the last position's repeat
    // states go on to the background.
    std::vector<double> back(states, model.end), next(states);
    back[0] = 1;
    for (std::size_t t = n; t-- > 0;) {
        const double* f = &forward[t * states];
        double repeat = 0, all = f[0] * back[0];
        for (int p = 1; p <= w; ++p) {
            repeat += f[p] * back[static_cast<std::size_t>(p)];
            all += f[p] * back[static_cast<std::size_t>(p)];
        }
        posterior[t] = all > 0 ? repeat / all : 0;
        if (t == 0) break;
        // What position t holds from each state of position t - 1.
        double from_background = back[0] * background_stay;
        for (int p = 1; p <= w; ++p) {
            const auto pu = static_cast<std::size_t>(p);
            const double emitted = pu <= t ? ratio[at(t - pu)][at(t)] * back[pu] : 0;
            from_background += begin[pu - 1] * emitted;
            next[pu] = back[0] * model.end + stay * emitted;
        }
        next[0] = from_background;
        for (std::size_t k = 0; k < states; ++k) back[k] = next[k] / scale[t];
    }
    return posterior;
}

sum_laws sum_laws_plain(const composition& p, const composition& q, std::int64_t longest) {
    // One pair's law over the standard letters, by score.
    std::map<std::int64_t, double> step;
    for (std::size_t i = 0; i < 20; ++i)
        for (std::size_t j = 0; j < 20; ++j)
            step[blosum62[background_letters[i] - 'A'][background_letters[j] - 'A']] += p[i] * q[j];
    sum_laws out{step.begin()->first, {{1.0}}};
    const std::int64_t most = step.rbegin()->first, least = out.least_step;
    for (std::int64_t k = 1; k <= longest; ++k) {
        const std::vector<double>& before = out.chances.back();
        std::vector<double> now(static_cast<std::size_t>(k * (most - least) + 1), 0.0);
        for (std::size_t at = 0; at < before.size(); ++at)
            for (const auto& [v, w] : step) now[at + static_cast<std::size_t>(v - least)] += before[at] * w;
        out.chances.push_back(std::move(now));
    }
    return out;
}

double sum_laws::log_tail(std::int64_t overlap, std::int64_t threshold) const {
    const std::vector<double>& law = chances.at(static_cast<std::size_t>(overlap));
    double sum = 0;
    for (std::int64_t at = std::max<std::int64_t>(threshold - overlap * least_step, 0);
         at < static_cast<std::int64_t>(law.size()); ++at)
        sum += law[static_cast<std::size_t>(at)];
    return std::log(std::min(sum, 1.0));
}

double log_expected_chance_hits_plain(const composition& p, const composition& q, std::int64_t n,
                                      const std::map<std::uint64_t, std::uint64_t>& lengths, std::int64_t score,
                                      std::int32_t mld) {
    std::int64_t longest = n;
    double all = 0, expected = 0;
    for (const auto& [m, count] : lengths)
        longest = std::max(longest, static_cast<std::int64_t>(m)), all += static_cast<double>(count);
    const sum_laws laws = sum_laws_plain(p, q, longest);
    for (const auto& [length, count] : lengths) {
        const auto m = static_cast<std::int64_t>(length);
        if (!comparable_lengths(n, m, mld)) continue;
        double chance = 0;  // of the pair: the sum of its diagonals'
        const diag_range r = admitted_diagonals_mld(n, m, mld);
        for (std::int64_t d = r.lo; d <= r.hi; ++d) {
            const std::int64_t overlap = std::min(n, d + m) - std::max<std::int64_t>(d, 0);
            chance += std::exp(laws.log_tail(overlap, score + overhang_penalty * overhang(d, n - m)));
        }
        expected += static_cast<double>(count) * std::min(chance, 1.0);
    }
    return std::min(std::log(all), std::log(expected * diagonal_e_scale));
}
