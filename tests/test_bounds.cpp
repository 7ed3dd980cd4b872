// Every bound the search and the kernels stop by, against brute force:
// the floor, the diagonal score's bounds and the local alignment's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "score/bounds.h"
#include "gapped/alignment.h"
#include "kernels/kernel.h"
#include "support.h"
#include "search/targets.h"

namespace {

// The floor: nothing without pruning; the cut-off until top hits are
// held; then the top-th best, but never below the cut-off.
TEST(Floor, TheTopThBestOnceHeldNeverBelowTheCutOff) {
    const std::vector<best_match> none, two = {{4, 50}, {1, 30}};
    const struct {
        const std::vector<best_match>& hits;
        std::size_t top;
        std::int64_t least;
        bool prune;
        std::int64_t floor;
    } cases[] = {
        {two, 2, 10, false, no_floor}, {none, 1, 10, true, 10}, {two, 3, 10, true, 10},
        {two, 2, 10, true, 30},        {two, 2, 40, true, 40},  {two, 1, 10, true, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(floor_of(c.hits, c.top, c.least, c.prune), c.floor) << c.top << " " << c.least;
}

TEST(DiagonalBounds, LeastOverhangOfARangeOfDiagonals) {
    for (int n = 0; n <= 9; ++n)
        for (int m = 0; m <= 9; ++m)
            for (int first = -(m - 1); first <= n - 1; ++first)
                for (int last = first; last <= n - 1; ++last) {
                    std::int64_t least = INT64_MAX;
                    for (int d = first; d <= last; ++d) least = std::min<std::int64_t>(least, overhang(d, n - m));
                    ASSERT_EQ(least_overhang(first, last, n - m), least) << n << " " << m << " " << first << " " << last;
                }
}

TEST(DiagonalBounds, LeastEndGapsTakeLanesInAnyOrder) {
    std::mt19937 rng(31);
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + static_cast<int>(rng() % batch_lanes);
        std::int64_t offsets[batch_lanes], copy[batch_lanes];
        for (int j = 0; j < count; ++j) copy[j] = offsets[j] = static_cast<std::int64_t>(rng() % 61) - 30;
        const std::int64_t d_lo = static_cast<std::int64_t>(rng() % 81) - 40, d_hi = d_lo + static_cast<std::int64_t>(rng() % 60);
        std::vector<std::int32_t> gaps(static_cast<std::size_t>(d_hi - d_lo + 1));
        least_end_gaps(offsets, count, d_lo, d_hi, gaps.data());
        for (std::int64_t d = d_lo; d <= d_hi; ++d) {
            std::int64_t least = INT64_MAX;
            for (int j = 0; j < count; ++j) least = std::min(least, std::abs(d - copy[j]));
            ASSERT_EQ(gaps[static_cast<std::size_t>(d - d_lo)], least) << "round " << round << " d " << d;
        }
    }
}

TEST(DiagonalBounds, HopefulOverhangAndHopelessSumAreTight) {
    for (std::int64_t bound = 0; bound <= 12; ++bound)
        for (std::int64_t most = -20; most <= 60; ++most)
            for (std::int64_t floor : {no_floor, std::int64_t{no_score + 1}, std::int64_t{-7}, std::int64_t{0}, std::int64_t{9}, std::int64_t{40}}) {
                std::int64_t largest = -1;  // the largest overhang that can still reach the floor
                for (std::int64_t o = 0; o <= bound; ++o)
                    if (most - overhang_penalty * o >= floor) largest = o;
                const std::int64_t got = hopeful_overhang(bound, most, floor);
                ASSERT_EQ(got < 0 ? -1 : got, largest) << bound << " " << most << " " << floor;
            }
    // A biased sum at the limit cannot reach the floor; one above it can.
    std::mt19937 rng(5);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t floor = static_cast<std::int64_t>(rng() % 400) - 100, rest = rng() % 300;
        const std::int64_t summed = rng() % 100, least = rng() % 50;
        const std::int64_t limit = hopeless_sum_limit(floor, rest, score_bias, summed, least);
        auto best_final = [&](std::int64_t biased) {
            return biased - score_bias * summed + rest - overhang_penalty * least;
        };
        ASSERT_LT(best_final(limit), floor);
        ASSERT_GE(best_final(limit + 1), floor);
    }
    EXPECT_FALSE(may_stop(no_floor, nullptr));
    const std::int32_t prefix[1] = {0};
    EXPECT_FALSE(may_stop(no_floor, prefix));
    EXPECT_FALSE(may_stop(no_score, prefix));
    EXPECT_TRUE(may_stop(no_score + 1, prefix));
}

// A local alignment scores at most the smaller sum of best scores, and,
// for every target position j, at most the best of the target's first j
// positions plus what the positions from j on can add: on random pairs,
// homologs and runs, every byte value, assorted gap costs.
TEST(LocalBounds, HoldOnEveryPairAndEveryPosition) {
    std::mt19937 rng(404);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBZXJOU*-";
    for (int round = 0; round < 300; ++round) {
        const std::string alpha = round % 3 == 0 ? std::string() : protein;
        const std::string s = random_protein(rng, 1 + rng() % 60, alpha);
        std::string t = round % 4 == 1 ? s : random_protein(rng, 1 + rng() % 60, alpha);
        if (round % 5 == 2) t = std::string(20, 'A') + s + std::string(20, 'W');
        if (round % 7 == 3) t = std::string(1 + rng() % 30, 'W');
        const gap_costs costs{static_cast<std::int32_t>(rng() % 15), static_cast<std::int32_t>(1 + rng() % 4)};
        const std::int64_t score = gotoh_score(s, t, costs);
        EXPECT_LE(score, std::min(best_total(s), best_total(t))) << s << " / " << t;
        EXPECT_TRUE(local_pair_can_reach(best_total(s), best_total(t), score));
        std::vector<std::int32_t> class_best(letter_classes, 0);
        for (int c = 0; c < letter_classes; ++c) {
            class_best[static_cast<std::size_t>(c)] = INT32_MIN;
            for (char a : s) {
                const int b = c < other_class ? 'A' + c : '*';
                class_best[static_cast<std::size_t>(c)] = std::max(class_best[static_cast<std::size_t>(c)],
                                                                   byte_score(static_cast<unsigned char>(a), static_cast<unsigned char>(b)));
            }
        }
        std::vector<std::uint8_t> classes;
        for (char b : t) classes.push_back(letter_class(static_cast<unsigned char>(b)));
        const auto m = static_cast<std::int64_t>(t.size());
        for (std::int64_t j = 0; j <= m; ++j) {
            const std::int64_t before = gotoh_score(s, t.substr(0, static_cast<std::size_t>(j)), costs);
            const std::int64_t rest = local_rest(class_best.data(), classes.data(), j, m);
            ASSERT_LE(score, before + rest) << s << " / " << t << " j " << j;
            ASSERT_TRUE(local_can_reach(before, rest, score));
        }
        // Tight at the end: nothing is left to add.
        EXPECT_EQ(local_rest(class_best.data(), classes.data(), m, m), 0);
    }
}

}  // namespace
