// The diagonal score's statistics: the saddle-point tail against the exact
// law of a sum, the E-value's quick sum against every diagonal of every
// length, and the chance of a pair against pairs drawn at random.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "score/composition.h"
#include "score/diagonal_score.h"
#include "score/diagonal_stats.h"
#include "support.h"

namespace {

constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

// Compositions to try: the standard background, a few letters of high
// score, a few of low score, and a random skew.
std::vector<composition> compositions() {
    std::mt19937 rng(5);
    return {composition_of(""), composition_of(std::string(40, 'W') + std::string(30, 'C') + "ACDEFGHIKLMNPQRSTVWY"),
            composition_of(std::string(60, 'A') + std::string(60, 'L') + std::string(40, 'S') + "KEVG"),
            composition_of(random_protein(rng, 300, "AAAAAGGGKKKKEEDLLLLLIVVFWYCQQQNPST"))};
}

TEST(DiagonalStats, SumTailMatchesTheExactLaw) {
    const std::vector<composition> set = compositions();
    for (std::size_t a = 0; a < set.size(); ++a)
        for (std::size_t b = a; b < set.size(); ++b) {
            const sum_laws laws = sum_laws_plain(set[a], set[b], 200);
            for (std::int64_t overlap : {1, 2, 5, 16, 24, 25, 40, 100, 200}) {
                for (std::int64_t y = -4 * overlap - 1; y <= 11 * overlap + 1; y += 1 + overlap / 8) {
                    const double exact = laws.log_tail(overlap, y), quick = log_sum_tail(set[a], set[b], overlap, y);
                    if (y > 11 * overlap) {
                        EXPECT_EQ(quick, minus_infinity) << overlap << " " << y;
                        continue;
                    }
                    // Up to 24 pairs the sum is exact; beyond, within 15% of
                    // the chance where E-values are read, and within 3% of
                    // its logarithm far out, where the lattice thins (no
                    // score of 10, one of 11).
                    const double tolerance = overlap <= 24 ? 1e-9 : std::max(0.15, 0.03 * -exact);
                    EXPECT_NEAR(quick, exact, tolerance) << a << b << " overlap " << overlap << " threshold " << y;
                }
            }
        }
}

TEST(DiagonalStats, ExpectedChanceHitsMatchEveryDiagonalOfEveryLength) {
    const std::vector<composition> set = compositions();
    std::mt19937 rng(8);
    for (int round = 0; round < 6; ++round) {
        std::map<std::uint64_t, std::uint64_t> lengths;
        std::uint64_t sequences = 0;
        for (int i = 0; i < 25; ++i) {
            const std::uint64_t count = 1 + rng() % 4;
            lengths[1 + rng() % 120] += count;
            sequences += count;
        }
        const composition& p = set[rng() % set.size()];
        const composition& q = set[rng() % set.size()];
        const std::int64_t n = 1 + static_cast<std::int64_t>(rng() % 120);
        for (std::int32_t mld : {0, 30, 100})
            for (std::int64_t score = -3 * n; score <= 11 * n + 1; score += 1 + n / 3) {
                const double plain = log_expected_chance_hits_plain(p, q, n, lengths, score, mld);
                const double quick = log_expected_chance_hits(p, q, n, lengths, sequences, score, mld);
                if (score > 11 * n) {
                    EXPECT_EQ(quick, minus_infinity) << round << " n " << n << " mld " << mld << " score " << score;
                    continue;
                }
                if (plain < -100) continue;
                // The outer diagonals are taken by the inner ones' tilt, a
                // bound: never much below the plain sum, a little above it.
                EXPECT_GT(quick, plain - 0.15) << round << " n " << n << " mld " << mld << " score " << score;
                EXPECT_LT(quick, plain + 0.5) << round << " n " << n << " mld " << mld << " score " << score;
            }
    }
}

// Pairs of random sequences, scored by the plain scorer: the share whose
// chance is at most x is at most about x (the chance of a pair sums its
// diagonals', an upper bound on that of their best).
TEST(DiagonalStats, ChanceOfRandomPairsMeansWhatItSays) {
    std::mt19937 rng(21);
    const int pairs = 20000;
    int within_tenth = 0, within_hundredth = 0;
    for (int i = 0; i < pairs; ++i) {
        const std::string s = random_protein(rng, 20 + rng() % 100), t = random_protein(rng, 20 + rng() % 100);
        const std::int64_t score = fasta_score(s, t, 100);
        const double chance = log_diagonal_tail(composition_of(s), composition_of(t), static_cast<std::int64_t>(s.size()),
                                                static_cast<std::int64_t>(t.size()), score, 100);
        within_tenth += chance <= std::log(0.1);
        within_hundredth += chance <= std::log(0.01);
    }
    EXPECT_GT(within_tenth, pairs / 10 / 2);
    EXPECT_LT(within_tenth, pairs / 10 * 3 / 2);
    EXPECT_GT(within_hundredth, pairs / 100 / 2);
    EXPECT_LT(within_hundredth, pairs / 100 * 3 / 2);
}

}  // namespace
