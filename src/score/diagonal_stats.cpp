#include "score/diagonal_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "score/diagonal_score.h"

namespace {

constexpr int least_value = least_pair_score;
constexpr int values = greatest_pair_score - least_pair_score + 1;
constexpr double minus_infinity = -std::numeric_limits<double>::infinity();
constexpr double two_pi = 6.283185307179586;

// The law of one letter pair's score: the weight of each value (index
// value - least_value), its mean and variance, its greatest value of
// weight above 0.
struct score_law {
    score_weights weight{};
    double mean = 0, variance = 0;
    int top = least_value;
};

score_law law_of(const composition& p, const composition& q) {
    score_law law;
    law.weight = score_weights_of(p, q);
    double total = 0;
    for (double w : law.weight) total += w;
    for (int v = least_value; v <= greatest_pair_score; ++v) {
        double& w = law.weight[static_cast<std::size_t>(v - least_value)];
        w /= total;
        law.mean += w * v;
        if (w > 0) law.top = v;
    }
    for (int v = least_value; v <= greatest_pair_score; ++v)
        law.variance += law.weight[static_cast<std::size_t>(v - least_value)] * (v - law.mean) * (v - law.mean);
    return law;
}

// The cumulant generating function K(theta) = ln sum w_v exp(theta v) and
// its first two derivatives, taken about the top value so that nothing
// overflows for large theta.
struct cumulants {
    double k, slope, curvature;
};
cumulants cumulants_at(const score_law& law, double theta) {
    // exp(theta (v - top)) as powers of one exp(-theta), from the top down.
    const double ratio = std::exp(-theta);
    double sum = 0, first = 0, second = 0, power = 1;
    for (int v = law.top; v >= least_value; --v, power *= ratio) {
        const double w = law.weight[static_cast<std::size_t>(v - least_value)] * power;
        sum += w;
        first += w * v;
        second += w * v * v;
    }
    const double mean = first / sum;
    return {theta * law.top + std::log(sum), mean, std::max(second / sum - mean * mean, 0.0)};
}

// The theta > 0 at which the tilted mean is a (law.mean < a < law.top),
// by Newton's steps from guess (> 0), halving the bracket instead where a
// step would leave it.
double saddle_point(const score_law& law, double a, double guess) {
    double lo = 0, hi = std::numeric_limits<double>::infinity(), theta = guess;
    for (int step = 0; step < 200; ++step) {
        const cumulants c = cumulants_at(law, theta);
        if (c.slope < a) lo = theta;
        else hi = theta;
        double next = c.curvature > 0 ? theta - (c.slope - a) / c.curvature : lo + 1;
        if (!(next > lo && next < hi)) next = hi == std::numeric_limits<double>::infinity() ? 2 * lo + 1 : 0.5 * (lo + hi);
        if (std::fabs(next - theta) <= 1e-13 * theta || (std::isfinite(hi) && hi - lo <= 1e-15 * hi)) return next;
        theta = next;
    }
    return theta;
}

// ln(1 - Phi(r)) - ln phi(r), the log of Mills' ratio, for r >= 0.
double log_mills_ratio(double r) {
    if (r < 8) return std::log(0.5 * std::erfc(r / std::sqrt(2.0))) + 0.5 * r * r + 0.5 * std::log(two_pi);
    const double r2 = r * r;
    return std::log((1 - 1 / r2 + 3 / (r2 * r2) - 15 / (r2 * r2 * r2)) / r);
}

// Overlaps up to this many pairs are summed exactly.
constexpr std::int64_t exact_overlaps = 24;

// ln P(S >= threshold) for S the sum of overlap (<= exact_overlaps)
// independent scores of law, by convolution.
double exact_log_tail(const score_law& law, std::int64_t overlap, std::int64_t threshold) {
    std::array<double, exact_overlaps * (values - 1) + 1> now{}, next{};
    now[0] = 1;  // sums, less overlap * least_value
    std::size_t span = 1;
    for (std::int64_t k = 0; k < overlap; ++k) {
        next.fill(0);
        for (std::size_t at = 0; at < span; ++at)
            if (now[at] > 0)
                for (std::size_t v = 0; v < values; ++v) next[at + v] += now[at] * law.weight[v];
        now = next;
        span += values - 1;
    }
    double sum = 0;
    for (std::int64_t at = std::max<std::int64_t>(threshold - overlap * least_value, 0);
         at < static_cast<std::int64_t>(span); ++at)
        sum += now[static_cast<std::size_t>(at)];
    return sum > 0 ? std::min(0.0, std::log(sum)) : minus_infinity;
}

// ln P(S >= threshold) for S the sum of overlap independent scores of
// law, and the log of the ratio by which it falls when the overlap loses a
// position and the threshold gains two positions' overhang (the next
// diagonal out), by the exponential tilt that gave it.
struct tail {
    double log_chance, log_step;
};
tail tail_of(const score_law& law, std::int64_t overlap, std::int64_t threshold) {
    if (overlap <= 0) return {threshold <= 0 ? 0.0 : minus_infinity, minus_infinity};
    const auto length = static_cast<double>(overlap);
    const auto y = static_cast<double>(threshold);
    const double step = 2.0 * overhang_penalty;
    if (y > length * law.top) return {minus_infinity, minus_infinity};
    if (y == length * law.top)
        return {length * std::log(law.weight[static_cast<std::size_t>(law.top - least_value)]), minus_infinity};
    const double sd = std::sqrt(law.variance * length);
    if (overlap <= exact_overlaps) {
        // Few pairs: the law's lattice is too uneven for the formula (no
        // score of 10, one of 11); convolve it, and tilt at the mean's
        // distance as below.
        const double log_chance = exact_log_tail(law, overlap, threshold);
        const double theta = std::max(y - length * law.mean, 0.0) / (sd * sd);
        return {log_chance, -(step * theta + law.mean * theta + 0.5 * law.variance * theta * theta)};
    }
    // At or below the mean, and just above it, where the saddle point is
    // near 0 and the formula's terms cancel: the normal law, with the
    // lattice's half step, and its tilt.
    const double z = (y - 0.5 - length * law.mean) / sd;
    if (z < 0.5) {
        const double theta = std::max(z, 0.0) / sd;
        const double k = law.mean * theta + 0.5 * law.variance * theta * theta;
        return {std::min(0.0, std::log(0.5 * std::erfc(z / std::sqrt(2.0)))), -(step * theta + k)};
    }
    // Lugannani-Rice for a lattice variable of span 1 (Daniels 1987):
    // P(S >= y) = 1 - Phi(r) + phi(r) (1/u - 1/r), with r the signed root
    // of the rate and u the standardised saddle point, (1 - e^-theta)
    // times the tilted standard deviation.
    const double theta = saddle_point(law, y / length, std::max((y / length - law.mean) / law.variance, 1e-3));
    const cumulants c = cumulants_at(law, theta);
    const double rate = std::max(theta * y - length * c.k, 0.0);
    const double r = std::sqrt(2 * rate);
    const double u = -std::expm1(-theta) * std::sqrt(length * c.curvature);
    const double log_phi = -rate - 0.5 * std::log(two_pi);
    const double bracket = std::exp(log_mills_ratio(r)) + 1 / u - 1 / r;
    const double log_chance =
        bracket > 0 ? log_phi + std::log(bracket) : std::log(0.5 * std::erfc(z / std::sqrt(2.0)));
    return {std::min(0.0, log_chance), -(step * theta + c.k)};
}

// ln(e^a + e^b).
double log_add(double a, double b) {
    if (a < b) std::swap(a, b);
    if (b == minus_infinity) return a;
    return a + std::log1p(std::exp(b - a));
}

// A pair's diagonals: the delta + 1 on which the shorter lies within the
// longer overlap it whole and overhang by delta; k diagonals further out
// on either side, the overlap is k shorter and the overhang 2k longer,
// up to the furthest that mld admits.
struct diagonal_shape {
    std::int64_t delta, shorter, furthest;
};
diagonal_shape shape_of(std::int64_t n, std::int64_t m, std::int32_t mld) {
    const std::int64_t delta = n > m ? n - m : m - n, shorter = std::min(n, m);
    return {delta, shorter, std::min(shorter - 1, (len_bound(n, m, mld) - delta) / 2)};
}

// ln of the sum of the chances of a pair's diagonals, the outer ones by
// the tilt of the inner ones: each step out multiplies the chance by
// e^log_step (a Chernoff bound from the inner ones' tilt, close for the
// first steps that count), so they sum as a geometric series.
double log_pair_chance(const score_law& law, const diagonal_shape& d, std::int64_t score) {
    const tail inner = tail_of(law, d.shorter, score + overhang_penalty * d.delta);
    if (inner.log_chance == minus_infinity) return minus_infinity;
    double outer = 0;  // sum of rho^k, k = 1..furthest
    if (d.furthest > 0 && inner.log_step > minus_infinity) {
        const double rho = std::exp(std::min(inner.log_step, 0.0));
        outer = rho < 1 ? rho * -std::expm1(static_cast<double>(d.furthest) * std::log(rho)) / (1 - rho)
                        : static_cast<double>(d.furthest);
    }
    return std::min(0.0, inner.log_chance + std::log(static_cast<double>(d.delta + 1) + 2 * outer));
}

}  // namespace

double log_sum_tail(const composition& p, const composition& q, std::int64_t overlap, std::int64_t threshold) {
    return tail_of(law_of(p, q), overlap, threshold).log_chance;
}

double log_diagonal_tail(const composition& p, const composition& q, std::int64_t n, std::int64_t m,
                         std::int64_t score, std::int32_t mld) {
    if (n <= 0 || m <= 0 || !comparable_lengths(n, m, mld)) return minus_infinity;
    return log_pair_chance(law_of(p, q), shape_of(n, m, mld), score);
}

double log_expected_chance_hits(const composition& p, const composition& q, std::int64_t n,
                                const std::map<std::uint64_t, std::uint64_t>& lengths, std::uint64_t sequences,
                                std::int64_t score, std::int32_t mld) {
    if (n <= 0 || lengths.empty()) return minus_infinity;
    const score_law law = law_of(p, q);
    const double log_all = std::log(static_cast<double>(sequences)), log_scale = std::log(diagonal_e_scale);
    double total = minus_infinity;
    // From the query's length outwards, each way, while a length could
    // still add: the chances fall with every step away from n (more
    // overhang to pay, or a shorter overlap to pay it from), so once one
    // times every sequence is lost in the total, so is the rest.
    auto add = [&](std::uint64_t m, std::uint64_t count) {
        const auto length = static_cast<std::int64_t>(m);
        if (length <= 0 || !comparable_lengths(n, length, mld)) return false;
        const double chance = log_pair_chance(law, shape_of(n, length, mld), score);
        total = log_add(total, chance + std::log(static_cast<double>(count)));
        // Done once the rest could add no more than e^-12 of the total, or
        // once the total holds every sequence (the most it may say).
        return chance + log_all >= total - 12 && total + log_scale < log_all;
    };
    const auto split = lengths.lower_bound(static_cast<std::uint64_t>(n));
    for (auto it = split; it != lengths.end(); ++it)
        if (!add(it->first, it->second)) break;
    for (auto it = split; it != lengths.begin();) {
        --it;
        if (!add(it->first, it->second)) break;
    }
    return std::min(log_all, total + log_scale);
}
