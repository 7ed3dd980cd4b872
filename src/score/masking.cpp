// Forward-backward over the tandem-repeat model, one position at a time,
// the values of each position scaled to sum to 1 (so that nothing
// underflows on a long sequence).
#include "score/masking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "score/diagonal_score.h"

namespace {

// exp(lambda * score) of every pair of bytes, X scoring -1.
const std::array<std::array<double, 256>, 256>& copy_ratios() {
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

std::vector<double> repeat_probabilities(std::string_view s, const repeat_model& model) {
    const std::size_t n = s.size();
    std::vector<double> posterior(n, 0.0);
    if (n == 0) return posterior;
    const int w = std::max(1, model.max_period);
    const auto& ratio = copy_ratios();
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

std::vector<bool> repeat_mask(std::string_view s, const repeat_model& model) {
    const std::vector<double> p = repeat_probabilities(s, model);
    std::vector<bool> mask(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) mask[i] = p[i] >= model.mask_threshold;
    return mask;
}

namespace {

std::unique_ptr<byte_table> masked_table(bool reduced) {
    auto t = std::make_unique<byte_table>();
    const byte_table& plain = byte_scores();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const auto ua = static_cast<unsigned char>(a), ub = static_cast<unsigned char>(b);
            const std::int32_t v = plain[unmasked(ua)][unmasked(ub)];
            (*t)[a][b] = reduced && (is_masked(ua) || is_masked(ub)) ? masked_score(v) : v;
        }
    return t;
}

}  // namespace

const byte_table& masked_copy_scores() {
    static const std::unique_ptr<byte_table> table = masked_table(false);
    return *table;
}

const byte_table& reduced_scores() {
    static const std::unique_ptr<byte_table> table = masked_table(true);
    return *table;
}

void mask_in_place(char* s, std::size_t n, const repeat_model& model) {
    for (std::size_t i = 0; i < n; ++i)
        if (is_masked(static_cast<unsigned char>(s[i]))) s[i] = '*';
    const std::vector<bool> mask = repeat_mask(std::string_view(s, n), model);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const unsigned folded = b | 0x20u;
        if (mask[i] && folded >= 'a' && folded <= 'z') s[i] = static_cast<char>(masked_letters + (folded - 'a'));
    }
}
