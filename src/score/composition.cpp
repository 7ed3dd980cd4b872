#include "score/composition.h"

#include <cmath>

#include "score/blosum62.h"
#include "score/masking.h"
#include "score/stats.h"

namespace {

// 0..19 for the standard amino acids of background_letters, either case;
// -1 for every other byte.
const std::array<int, 256>& standard_index() {
    static const std::array<int, 256> index = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int k = 0; k < 20; ++k) {
            const auto c = static_cast<unsigned char>(background_letters[k]);
            t[c] = k;
            t[c | 0x20u] = k;
        }
        return t;
    }();
    return index;
}

// BLOSUM62 over the standard amino acids, in background_letters' order.
const std::array<std::array<int, 20>, 20>& standard_scores() {
    static const auto table = [] {
        std::array<std::array<int, 20>, 20> t{};
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) t[i][j] = blosum62[background_letters[i] - 'A'][background_letters[j] - 'A'];
        return t;
    }();
    return table;
}

}  // namespace

composition composition_of(std::string_view s) {
    std::array<double, 20> counts{};
    double total = 0;
    const auto& index = standard_index();
    for (char c : s) {
        const int k = index[unmasked(static_cast<unsigned char>(c))];
        if (k >= 0) counts[static_cast<std::size_t>(k)] += 1, total += 1;
    }
    composition p{};
    for (std::size_t k = 0; k < 20; ++k)
        p[k] = (counts[k] + composition_pseudocounts * background_frequencies[k]) / (total + composition_pseudocounts);
    return p;
}

score_weights score_weights_of(const composition& p, const composition& q) {
    score_weights weight{};
    const auto& s = standard_scores();
    for (std::size_t i = 0; i < 20; ++i)
        for (std::size_t j = 0; j < 20; ++j) weight[static_cast<std::size_t>(s[i][j] - least_pair_score)] += p[i] * q[j];
    return weight;
}

double composition_scale(const composition& p, const composition& q) {
    // The scores' distribution under p and q: f(lambda) = sum over scores
    // of their weight times exp(lambda s) - 1 is convex, 0 at 0, and
    // falls there when the expected score is negative; its other root is
    // the lambda sought.
    const score_weights weight = score_weights_of(p, q);
    double expected = 0;
    for (int v = least_pair_score; v <= greatest_pair_score; ++v)
        expected += weight[static_cast<std::size_t>(v - least_pair_score)] * v;
    if (!(expected < 0)) return 0;
    auto f = [&](double lambda, double& slope) {
        double sum = 0;
        slope = 0;
        for (int v = least_pair_score; v <= greatest_pair_score; ++v) {
            const double w = weight[static_cast<std::size_t>(v - least_pair_score)] * std::exp(lambda * v);
            sum += w;
            slope += w * v;
        }
        return sum - 1;
    };
    // A point past the root (f > 0), then Newton's steps down from it: from
    // the right of the root of a convex function they never overshoot.
    const double standard = ungapped_blosum62.lambda;
    double hi = standard, slope = 0;
    while (f(hi, slope) <= 0 && hi < 64) hi *= 2;
    double lambda = hi;
    for (int step = 0; step < 60; ++step) {
        const double value = f(lambda, slope);
        if (value <= 1e-12 || slope <= 0) break;
        lambda -= value / slope;
    }
    const double scale = lambda / standard;
    return scale < 1 ? (scale > 0 ? scale : 0) : 1;
}

std::int64_t composition_adjusted(std::int64_t score, double scale) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(score) * scale));
}
