// Forward-backward over the tandem-repeat model, one position at a time,
// the values of each position scaled to sum to 1 (so that nothing
// underflows on a long sequence).
#include "score/masking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "score/diagonal_score.h"

namespace {

// Classes (letter_class) to a row of the copy ratios.
constexpr int class_stride = 32;

// exp(lambda * score) of every pair of classes, X scoring -1: 8 KB, so
// that the 2 x max_period reads a position makes stay in the first-level
// cache. Symmetric, as BLOSUM62 is.
const std::array<double, class_stride * class_stride>& copy_ratios() {
    static const auto table = [] {
        std::array<double, class_stride * class_stride> t{};
        const byte_table& score = byte_scores();
        auto byte_of = [](int c) { return c < other_class ? 'A' + c : 0; };
        for (int a = 0; a < letter_classes; ++a)
            for (int b = 0; b < letter_classes; ++b) {
                const int x = byte_of(a), y = byte_of(b);
                const bool unknown = x == 'X' || y == 'X';
                t[static_cast<std::size_t>(a * class_stride + b)] =
                    std::exp(blosum62_implied_lambda * (unknown ? -1 : score[x][y]));
            }
        return t;
    }();
    return table;
}

// Sums in four running parts, so that no addition waits on the one before.
double sum_of(const double* x, std::size_t n) {
    double part[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t k = 0; k < 4; ++k) part[k] += x[i + k];
    for (; i < n; ++i) part[0] += x[i];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

double dot(const double* x, const double* y, std::size_t n) {
    double part[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t k = 0; k < 4; ++k) part[k] += x[i + k] * y[i + k];
    for (; i < n; ++i) part[0] += x[i] * y[i];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

}  // namespace

std::vector<double> repeat_probabilities(std::string_view s, const repeat_model& model) {
    const std::size_t n = s.size();
    std::vector<double> posterior(n, 0.0);
    if (n == 0) return posterior;
    const int w = std::max(1, model.max_period);
    const auto wu = static_cast<std::size_t>(w);
    const auto& ratio = copy_ratios();
    std::vector<std::uint8_t> classes(n);
    for (std::size_t i = 0; i < n; ++i) classes[i] = letter_class(static_cast<unsigned char>(s[i]));
    // The row of ratios against the letter at t; its entry for the letter
    // p before is the copy's emission in the repeat state of period p.
    auto row_at = [&](std::size_t t) { return ratio.data() + classes[t] * class_stride; };
    // Each period's share of the repeats that start: geometric in the period.
    std::vector<double> begin(wu);
    double total = 0;
    for (std::size_t p = 0; p < wu; ++p) total += begin[p] = std::pow(model.decay, static_cast<double>(p));
    for (double& b : begin) b *= model.start / total;
    const double stay = 1 - model.end, background_stay = 1 - model.start;

    // Forward: background then the repeat states of periods 1..w, for each
    // position, scaled to sum to 1; scale[t] the factor position t took.
    // Position t has no repeat state of a period beyond t.
    const std::size_t states = wu + 1;
    std::vector<double> forward(n * states), scale(n), emitted(wu);
    {
        double* f = forward.data();
        f[0] = background_stay;  // from the background before the sequence
        for (std::size_t k = 1; k < states; ++k) f[k] = 0;
        scale[0] = f[0];
        f[0] /= scale[0];
    }
    for (std::size_t t = 1; t < n; ++t) {
        double* f = &forward[t * states];
        const double* before = f - states;
        const double* row = row_at(t);
        const std::uint8_t* letters = classes.data() + t;
        const double background = before[0];
        f[0] = background * background_stay + sum_of(before + 1, wu) * model.end;
        const std::size_t reach = std::min(wu, t);
        // The emissions first, so that the loop after them runs in vectors.
        for (std::size_t p = 1; p <= reach; ++p) emitted[p - 1] = row[*(letters - p)];
        for (std::size_t p = 1; p <= reach; ++p)
            f[p] = (background * begin[p - 1] + before[p] * stay) * emitted[p - 1];
        for (std::size_t p = reach + 1; p <= wu; ++p) f[p] = 0;
        const double sum = f[0] + sum_of(f + 1, wu);
        scale[t] = sum;
        const double inverse = 1 / sum;
        for (std::size_t k = 0; k < states; ++k) f[k] *= inverse;
    }

    // Backward, scaled by the same factors; the posterior of each repeat
    // state is forward times backward.
    // A repeat ends before the sequence does: the last position's repeat
    // states go on to the background.
    std::vector<double> back(states, model.end), next(states);
    back[0] = 1;
    for (std::size_t t = n; t-- > 0;) {
        const double* f = &forward[t * states];
        const double repeat = dot(f + 1, back.data() + 1, wu), all = f[0] * back[0] + repeat;
        posterior[t] = all > 0 ? repeat / all : 0;
        if (t == 0) break;
        // What position t holds from each state of position t - 1.
        const double* row = row_at(t);
        const std::uint8_t* letters = classes.data() + t;
        const std::size_t reach = std::min(wu, t);
        const double to_background = back[0] * model.end;
        for (std::size_t p = 1; p <= reach; ++p) emitted[p - 1] = row[*(letters - p)];
        for (std::size_t p = 0; p < reach; ++p) emitted[p] *= back[p + 1];
        for (std::size_t p = 1; p <= reach; ++p) next[p] = to_background + stay * emitted[p - 1];
        for (std::size_t p = reach + 1; p <= wu; ++p) next[p] = to_background;
        next[0] = back[0] * background_stay + dot(begin.data(), emitted.data(), reach);
        const double inverse = 1 / scale[t];
        for (std::size_t k = 0; k < states; ++k) back[k] = next[k] * inverse;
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
