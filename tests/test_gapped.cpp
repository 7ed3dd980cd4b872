// The gapped score: the plain Gotoh scorer on pairs worked by hand, the
// vector scorer and the alignment against it on random and adversarial
// pairs, 8- and 16-bit saturation included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gapped.h"
#include "blosum62.h"
#include "every_kernel.h"
#include "helpers.h"
#include "support.h"

namespace {

const gap_costs blast{11, 1};

// An alignment's fields, for comparing alignments whole.
std::vector<std::int64_t> fields(const gapped_alignment& a) {
    return {a.score, a.s_begin, a.s_end, a.t_begin, a.t_end, a.length, a.identical, a.mismatches, a.gap_opens};
}

TEST(Gapped, PairsWorkedByHand) {
    const struct {
        std::string s, t;
        gap_costs costs;
        std::int64_t score;
    } cases[] = {
        {"ACD", "ACD", blast, 19},
        {"acd", "ACD", blast, 19},        // case ignored
        {"A-C", "A*C", blast, 13},        // other bytes score 0
        {"W", "P", blast, 0},             // nothing positive: the empty alignment
        {"", "WWW", blast, 0},
        // Ten W against five W, two P, five W: one gap of 2 in s costs
        // 11 + 2, so 110 - 13 = 97 beats every gapless diagonal (80).
        {"WWWWWWWWWW", "WWWWWPPWWWWW", blast, 97},
        // With an open cost of 30 the gap no longer pays: 5 W + 5 W on the
        // best diagonal with two P against W (80).
        {"WWWWWWWWWW", "WWWWWPPWWWWW", {30, 1}, 80},
        // A gap of 1 in t: 6 W and 6 W around a C in s, 132 - 12.
        {"WWWWWWCWWWWWW", "WWWWWWWWWWWW", blast, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gotoh_score(c.s, c.t, c.costs), c.score) << c.s << " / " << c.t;
        EXPECT_EQ(gotoh_score(c.t, c.s, c.costs), c.score) << "swapped";
        EXPECT_EQ(gapped_score(prepare_gapped_query(c.s), c.t, c.costs), c.score) << c.s << " / " << c.t;
        EXPECT_EQ(align_gapped(c.s, c.t, c.costs).score, c.score) << c.s << " / " << c.t;
    }
    // score, s from..to, t from..to, columns, identical, mismatches, gap opens
    EXPECT_EQ(fields(align_gapped("WWWWWWWWWW", "WWWWWPPWWWWW", blast)),
              std::vector<std::int64_t>({97, 0, 10, 0, 12, 12, 10, 0, 1}));
    // Leading and trailing parts that do not pay are left out.
    EXPECT_EQ(fields(align_gapped("PPPPACDWPPPP", "GGACDWGG", blast)), std::vector<std::int64_t>({30, 4, 8, 2, 6, 4, 4, 0, 0}));
}

struct gapped_case {
    std::string s, t;
    gap_costs costs;
};

// Random pairs over every byte value and over protein letters, lengths
// around the vector widths, homologs with indels, and runs long enough to
// saturate 8-bit (past 255) and 16-bit (past 32767) lanes.
std::vector<gapped_case> gapped_cases() {
    std::mt19937 rng(909);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBZXJOU*-";
    std::vector<gapped_case> out;
    const std::size_t edges[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 300};
    for (std::size_t n : edges)
        for (int i = 0; i < 4; ++i) {
            const std::string alpha = i % 2 ? protein : std::string();
            out.push_back({random_protein(rng, n, alpha), random_protein(rng, edges[rng() % std::size(edges)], alpha),
                           {static_cast<std::int32_t>(rng() % 15), static_cast<std::int32_t>(1 + rng() % 4)}});
        }
    for (int i = 0; i < 60; ++i) {
        // A homolog: substitutions, insertions and deletions.
        const std::string s = random_protein(rng, 20 + rng() % 400);
        std::string t;
        for (char c : s) {
            const auto r = static_cast<unsigned>(rng() % 100);
            if (r < 4) continue;
            if (r < 8) t += random_protein(rng, 1 + rng() % 6);
            t += r < 25 ? protein[rng() % 20] : c;
        }
        out.push_back({s, t, blast});
    }
    for (std::size_t n : {20u, 23u, 24u, 3000u, 3100u}) {
        out.push_back({std::string(n, 'W'), std::string(n, 'w'), blast});  // 11 n: past 255, past 32767
        std::string gappy = std::string(n / 2, 'W') + "PPP" + std::string(n - n / 2, 'W');
        out.push_back({std::string(n, 'W'), gappy, blast});
        out.push_back({std::string(n, 'W'), std::string(n, 'P'), blast});
    }
    return out;
}

TEST(Gapped, VectorScorerAndAlignmentEqualThePlainScorer) {
    for (const auto& c : gapped_cases()) {
        const std::int64_t expected = gotoh_score(c.s, c.t, c.costs);
        ASSERT_EQ(gapped_score(prepare_gapped_query(c.s), c.t, c.costs), expected)
            << "n " << c.s.size() << " m " << c.t.size() << " open " << c.costs.open << " extend " << c.costs.extend;
        const gapped_alignment a = align_gapped(c.s, c.t, c.costs);
        ASSERT_EQ(a.score, expected) << "n " << c.s.size() << " m " << c.t.size();
        // The walk back over choices kept by anti-diagonal, the plain one
        // over choices kept by row, and the pass in linear memory choose the
        // same alignment.
        EXPECT_EQ(fields(a), fields(align_gapped_plain(c.s, c.t, c.costs))) << "n " << c.s.size() << " m " << c.t.size();
        EXPECT_EQ(fields(a), fields(align_gapped(c.s, c.t, c.costs, 0))) << "n " << c.s.size() << " m " << c.t.size();
        if (a.score == 0) {
            EXPECT_EQ(a.length, 0);
            continue;
        }
        // Columns: pairs and gap positions; each side spans its pairs and the
        // other side's gap positions; the stretch holds the whole score.
        const std::int64_t pairs = a.identical + a.mismatches, gaps = a.length - pairs;
        EXPECT_GE(gaps, 0);
        EXPECT_EQ((a.s_end - a.s_begin) + (a.t_end - a.t_begin), pairs + a.length);
        EXPECT_EQ(gaps > 0, a.gap_opens > 0);
        EXPECT_LE(a.gap_opens, gaps);
        EXPECT_EQ(gotoh_score(c.s.substr(a.s_begin, a.s_end - a.s_begin), c.t.substr(a.t_begin, a.t_end - a.t_begin), c.costs),
                  expected);
        EXPECT_LE(a.score + c.costs.open * a.gap_opens + c.costs.extend * gaps, pairs * highest_score);
    }
}

// A kernel's local-alignment batch path against the plain scorer: lanes of
// mixed lengths in any order (lanes past a target's end read scores of
// 0), every byte value, assorted gap costs, queries of one to three
// stripes with gaps across a stripe's edge; below the saturation mark a
// lane's score is exact, at or above it a lower bound.
class LocalBatch : public EveryKernel {};

TEST_P(LocalBatch, EqualsThePlainScorerBelowSaturation) {
    if (!kernel().local) GTEST_SKIP() << kernel().name << " has no local-alignment batch path";
    std::mt19937 rng(1212);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBZXJOU*-";
    int exact = 0, saturated = 0;
    for (int round = 0; round < 24; ++round) {
        const std::string alpha = round % 3 == 0 ? std::string() : protein;
        const std::size_t length = round % 4 == 1 ? local_stripe + 1 + rng() % (2 * local_stripe) : 1 + rng() % 130;
        const std::string s = random_protein(rng, length, alpha);
        std::vector<std::string> targets;
        if (s.size() > local_stripe + 3) {
            // Short homologs (scores below saturation) with gaps down a
            // column and along a row, across the first stripe's edge.
            const std::size_t edge = local_stripe - 2;
            targets.push_back(s.substr(edge - 12, 12) + s.substr(edge + 3, 12));
            targets.push_back(s.substr(edge - 12, 14) + "GPG" + s.substr(edge + 2, 12));
        }
        const std::size_t lanes = 1 + rng() % (batch_lanes - 1 - targets.size());
        for (std::size_t j = 0; j < lanes; ++j) {
            std::string t = random_protein(rng, 1 + rng() % 140, alpha);
            if (j % 5 == 0) {
                // A homolog of s: substitutions, a deletion and an insertion.
                t = s;
                for (int k = 0; k < 6; ++k) t[rng() % t.size()] = protein[rng() % 20];
                t.erase(rng() % t.size(), rng() % 3);
                t.insert(rng() % (t.size() + 1), random_protein(rng, rng() % 4));
                if (t.empty()) t = "W";
            }
            targets.push_back(t);
        }
        if (round % 4 == 0) targets.push_back(std::string(40, 'W'));  // 440: past 8 bits
        const gap_costs costs{static_cast<std::int32_t>(rng() % 15), static_cast<std::int32_t>(1 + rng() % 4)};
        const std::vector<std::string_view> views(targets.begin(), targets.end());
        const std::vector<std::int32_t> got = local_scores_as_given(kernel(), s, views, static_cast<std::uint8_t>(costs.open),
                                                                    static_cast<std::uint8_t>(costs.extend));
        for (std::size_t j = 0; j < targets.size(); ++j) {
            const std::int64_t expected = gotoh_score(s, targets[j], costs);
            if (got[j] < local_batch_saturated) {
                ASSERT_EQ(got[j], expected) << "round " << round << " lane " << j << " n " << s.size() << " m "
                                            << targets[j].size() << " open " << costs.open << " extend " << costs.extend;
                ++exact;
            } else {
                ASSERT_LE(got[j], expected) << "round " << round << " lane " << j;
                ++saturated;
            }
        }
    }
    EXPECT_GT(exact, 300);
    EXPECT_GT(saturated, 5);
}

FOR_EVERY_KERNEL(LocalBatch);

}  // namespace
