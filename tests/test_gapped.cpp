// The gapped score: the plain Gotoh scorer on pairs worked by hand, the
// vector scorer and the alignment against it on random and adversarial
// pairs, 8- and 16-bit saturation included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gapped/alignment.h"
#include "gapped/striped.h"
#include "score/blosum62.h"
#include "score/masking.h"
#include "every_kernel.h"
#include "helpers.h"
#include "support.h"

namespace {

const gap_costs blast{11, 1};

// s as a masked copy with masked stretches where rng says: every letter
// of a stretch masked, stretches of 1 to 40 positions, about half of s.
std::string with_random_mask(std::mt19937& rng, std::string s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t run = 1 + rng() % 40;
        if (rng() % 2) {
            for (std::size_t k = i; k < std::min(s.size(), i + run); ++k) {
                const unsigned folded = static_cast<unsigned char>(s[k]) | 0x20u;
                if (is_masked(static_cast<unsigned char>(s[k]))) s[k] = '*';
                else if (folded >= 'a' && folded <= 'z') s[k] = static_cast<char>(masked_letters + (folded - 'a'));
            }
        }
        i += run;
    }
    return s;
}

// An alignment's fields, for comparing alignments whole.
std::vector<std::int64_t> fields(const gapped_alignment& a) {
    return {a.score, a.s_begin, a.s_end, a.t_begin, a.t_end, a.length, a.identical, a.mismatches, a.positives, a.gap_opens};
}

// The gapped scorers and alignments of every level; a level this CPU
// cannot run shows as skipped.
class Gapped : public EveryKernel {};

TEST_P(Gapped, PairsWorkedByHand) {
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
        EXPECT_EQ(gapped_score(prepare_gapped_query(c.s, kernel()), c.t, c.costs), c.score) << c.s << " / " << c.t;
        EXPECT_EQ(align_gapped(c.s, c.t, c.costs, kernel()).score, c.score) << c.s << " / " << c.t;
    }
    // score, s from..to, t from..to, columns, identical, mismatches,
    // positive pairs, gap opens
    EXPECT_EQ(fields(align_gapped("WWWWWWWWWW", "WWWWWPPWWWWW", blast, kernel())),
              std::vector<std::int64_t>({97, 0, 10, 0, 12, 12, 10, 0, 10, 1}));
    // Leading and trailing parts that do not pay are left out.
    EXPECT_EQ(fields(align_gapped("PPPPACDWPPPP", "GGACDWGG", blast, kernel())),
              std::vector<std::int64_t>({30, 4, 8, 2, 6, 4, 4, 0, 4, 0}));
    // A mismatch that scores above 0 (K against R: 2) is a positive pair.
    EXPECT_EQ(fields(align_gapped("WWWKWWW", "WWWRWWW", blast, kernel())),
              std::vector<std::int64_t>({68, 0, 7, 0, 7, 7, 6, 1, 7, 0}));
}

struct gapped_case {
    std::string s, t;
    gap_costs costs;
};

// Random pairs over every byte value and over protein letters, lengths
// around the vector widths, homologs with indels, and runs long enough to
// saturate 8-bit lanes (past 255) and the vector scorer's 16-bit ones
// (past 65,535).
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
    for (std::size_t n : {20u, 23u, 24u, 3000u}) {
        out.push_back({std::string(n, 'W'), std::string(n, 'w'), blast});  // 11 n: past 255
        std::string gappy = std::string(n / 2, 'W') + "PPP" + std::string(n - n / 2, 'W');
        out.push_back({std::string(n, 'W'), gappy, blast});
        out.push_back({std::string(n, 'W'), std::string(n, 'P'), blast});
    }
    out.push_back({std::string(5960, 'W'), std::string(5960, 'W'), blast});  // 65,560: past 16 bits
    return out;
}

TEST_P(Gapped, VectorScorerAndAlignmentEqualThePlainScorer) {
    // Each pair as it is, and as masked copies with random masked stretches.
    std::mt19937 rng(99);
    std::vector<gapped_case> cases;
    std::vector<bool> masked;
    for (const auto& c : gapped_cases()) {
        cases.push_back(c);
        masked.push_back(false);
        cases.push_back({with_random_mask(rng, c.s), with_random_mask(rng, c.t), c.costs});
        masked.push_back(true);
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const gapped_case& c = cases[k];
        const bool masking = masked[k];
        SCOPED_TRACE(masking ? "masked" : "unmasked");
        const std::int64_t expected = gotoh_score(c.s, c.t, c.costs, masking);
        ASSERT_EQ(gapped_score(prepare_gapped_query(c.s, kernel(), masking), c.t, c.costs), expected)
            << "n " << c.s.size() << " m " << c.t.size() << " open " << c.costs.open << " extend " << c.costs.extend;
        const gapped_alignment a = align_gapped(c.s, c.t, c.costs, kernel(), default_traceback_cells, masking);
        ASSERT_EQ(a.score, expected) << "n " << c.s.size() << " m " << c.t.size();
        // The walk back over choices kept by anti-diagonal, the plain one
        // over choices kept by row, and the one over blocks worked out again
        // (the smallest blocks a pair takes) choose the same alignment.
        EXPECT_EQ(fields(a), fields(align_gapped_plain(c.s, c.t, c.costs, masking)))
            << "n " << c.s.size() << " m " << c.t.size();
        EXPECT_EQ(fields(a), fields(align_gapped(c.s, c.t, c.costs, kernel(), 0, masking)))
            << "n " << c.s.size() << " m " << c.t.size();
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
        EXPECT_EQ(gotoh_score(c.s.substr(a.s_begin, a.s_end - a.s_begin), c.t.substr(a.t_begin, a.t_end - a.t_begin), c.costs,
                              masking),
                  expected);
        EXPECT_LE(a.score + c.costs.open * a.gap_opens + c.costs.extend * gaps, pairs * highest_score);
    }
}

// Gap costs at the corners of the range the command line takes, and at
// the edges of 8- and 16-bit lanes (a first gap position of 127, 128, 255
// and 256): the vector scorers must not let a cost wrap around.
std::vector<gap_costs> gap_cost_edges() {
    std::vector<gap_costs> out;
    for (std::int32_t open : {0, 1, 11, 116, 126, 127, 128, 254, 255, 256, most_gap_cost})
        for (std::int32_t extend : {1, 11, 127, 128, 255, 256, most_gap_cost}) out.push_back({open, extend});
    return out;
}

// Pairs that show a wrapped cost: one letter against itself (a cost read
// as negative adds to the score), runs of W with and without a gap that
// pays, a run against an unrelated letter, and homologs with indels.
std::vector<std::pair<std::string, std::string>> pairs_for_gap_costs() {
    std::mt19937 rng(127);
    std::vector<std::pair<std::string, std::string>> out = {
        {"A", "A"}, {std::string(30, 'W'), "WWWWWWWWWW"}, {std::string(30, 'W'), "P"},
        {"WWWWWWWWWW", "WWWWWPPWWWWW"}, {std::string(40, 'W'), std::string(40, 'W')}};
    for (int i = 0; i < 6; ++i) {
        const std::string s = random_protein(rng, 30 + rng() % 150);
        std::string t = s;
        t.erase(rng() % t.size(), 1 + rng() % 5);
        t.insert(rng() % t.size(), "WWW");
        out.push_back({s, t});
    }
    return out;
}

TEST_P(Gapped, EveryGapCostGivesThePlainScore) {
    const auto pairs = pairs_for_gap_costs();
    for (const gap_costs& c : gap_cost_edges())
        for (const auto& [s, t] : pairs) {
            const std::int64_t expected = gotoh_score(s, t, c);
            ASSERT_EQ(gapped_score(prepare_gapped_query(s, kernel()), t, c), expected)
                << "open " << c.open << " extend " << c.extend << " n " << s.size() << " m " << t.size();
            ASSERT_EQ(align_gapped(s, t, c, kernel()).score, expected) << "open " << c.open << " extend " << c.extend;
        }
    // Past what 16-bit lanes hold, at a cost that starts them at 16 bits.
    const std::string w(5960, 'W');
    EXPECT_EQ(gapped_score(prepare_gapped_query(w, kernel()), w, gap_costs{200, 1}), 11 * 5960);
}

// Pairs over two or three letters, whose many equally good paths put
// every tie of a cell's choices to the test: each level's alignment is
// the plain one, at cheap gap costs too, with masked stretches or not.
TEST_P(Gapped, TiesChooseThePlainAlignment) {
    std::mt19937 rng(4242);
    const std::string alphabets[] = {"WP", "AG", "WCP", "KR"};
    const gap_costs costs[] = {blast, gap_costs{1, 1}, gap_costs{2, 1}, gap_costs{3, 3}};
    for (int round = 0; round < 120; ++round) {
        const std::string& alpha = alphabets[round % 4];
        std::string s = random_protein(rng, 10 + rng() % 120, alpha), t = random_protein(rng, 10 + rng() % 120, alpha);
        const bool masking = round % 3 == 0;
        if (masking) s = with_random_mask(rng, s), t = with_random_mask(rng, t);
        const gap_costs& c = costs[round % 4 == 0 ? 0 : rng() % 4];
        EXPECT_EQ(fields(align_gapped(s, t, c, kernel(), default_traceback_cells, masking)),
                  fields(align_gapped_plain(s, t, c, masking)))
            << s << " / " << t << " open " << c.open << " extend " << c.extend;
    }
}

// Long gaps: a query that holds an insert of length `gap` between two
// strongly matching halves, against the target without it, and the
// reverse, so that the best path runs a gap down the column (and along
// the row) past many rows of a vector lane and across lanes, at query
// lengths around whole vectors of 8-, 16- and 32-lane scorers. Cheap
// gaps, too, which carry furthest.
TEST_P(Gapped, LongGapsAcrossLanesGiveThePlainScore) {
    std::mt19937 rng(2026);
    const gap_costs costs[] = {blast, gap_costs{1, 1}, gap_costs{3, 2}, gap_costs{150, 1}};
    for (const std::size_t half : {40, 63, 64, 65, 150}) {
        for (const std::size_t gap : {1, 7, 31, 32, 33, 95, 250, 700}) {
            // Halves rich in W and C, which score 11 and 9 against
            // themselves: worth a gap of a few hundred.
            std::string a = random_protein(rng, half), b = random_protein(rng, half);
            for (std::size_t k = 0; k < half; k += 2) a[k] = 'W', b[k] = 'C';
            const std::string target = a + b;
            const std::string query = a + random_protein(rng, gap) + b;
            for (const gap_costs& c : costs) {
                ASSERT_EQ(gapped_score(prepare_gapped_query(query, kernel()), target, c), gotoh_score(query, target, c))
                    << "half " << half << " gap " << gap << " open " << c.open << " extend " << c.extend;
                ASSERT_EQ(gapped_score(prepare_gapped_query(target, kernel()), query, c), gotoh_score(target, query, c))
                    << "half " << half << " gap " << gap << " open " << c.open << " extend " << c.extend;
            }
        }
    }
    // Scores that 8-bit lanes hold (at most 66 + 66 - 21 = 111), the best
    // path's gap down the column running over up to 52 rows, across many
    // lanes of an 8-bit scorer: two runs of W with a run of P between them
    // in the query.
    for (const std::size_t run : {4, 5, 6})
        for (const std::size_t gap : {20, 31, 33, 40, 47, 52}) {
            const std::string target(2 * run, 'W');
            const std::string query = std::string(run, 'W') + std::string(gap, 'P') + std::string(run, 'W');
            for (const gap_costs& c : {gap_costs{1, 1}, gap_costs{2, 1}}) {
                ASSERT_EQ(gapped_score(prepare_gapped_query(query, kernel()), target, c), gotoh_score(query, target, c))
                    << "run " << run << " gap " << gap;
                ASSERT_EQ(gapped_score(prepare_gapped_query(target, kernel()), query, c), gotoh_score(target, query, c))
                    << "run " << run << " gap " << gap;
            }
        }
}

// A kernel's local-alignment batch path against the plain scorer: lanes of
// mixed lengths in any order (lanes past a target's end read scores of
// 0), every byte value, assorted gap costs, homologs at the far end of
// long targets; below the saturation mark a lane's score is exact, at or
// above it a lower bound. Under a floor (none, one at a lane's own score
// or one above it, random ones) a lane of live is exact when it reaches
// the floor and below it otherwise; every lane stays a lower bound.
class LocalBatch : public EveryKernel {};

TEST_P(LocalBatch, EqualsThePlainScorerBelowSaturationAndTheFloor) {
    if (!kernel().local) GTEST_SKIP() << kernel().name << " has no local-alignment batch path";
    std::mt19937 rng(1212);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBZXJOU*-";
    int exact = 0, saturated = 0, below_floor = 0;
    // Rounds 24 on take masked copies, random stretches of them masked.
    for (int round = 0; round < 48; ++round) {
        const bool masking = round >= 24;
        const std::string alpha = round % 3 == 0 ? std::string() : protein;
        const std::string s = random_protein(rng, 1 + rng() % (round % 4 == 1 ? 300 : 130), alpha);
        std::vector<std::string> targets;
        const std::size_t lanes = 1 + rng() % (batch_lanes - 2);
        for (std::size_t j = 0; j < lanes; ++j) {
            std::string t = random_protein(rng, 1 + rng() % 140, alpha);
            if (j % 5 == 0) {
                // A homolog of s: substitutions, a deletion and an insertion.
                t = s;
                for (int k = 0; k < 6; ++k) t[rng() % t.size()] = protein[rng() % 20];
                t.erase(rng() % t.size(), rng() % 3);
                t.insert(rng() % (t.size() + 1), random_protein(rng, rng() % 4));
                if (t.empty()) t = "W";
            } else if (j % 5 == 1 && s.size() > 20) {
                // A short homolog (below saturation) past a long unrelated
                // stretch: a check before it must not stop the lane.
                t = random_protein(rng, 100 + rng() % 200, alpha) + s.substr(rng() % (s.size() - 20), 20);
            }
            targets.push_back(t);
        }
        if (round % 4 == 0) targets.push_back(std::string(40, 'W'));  // 440: past 8 bits
        std::string q = s;
        if (masking) {
            q = with_random_mask(rng, s);
            for (std::string& t : targets) t = with_random_mask(rng, t);
        }
        const gap_costs costs{static_cast<std::int32_t>(rng() % 15), static_cast<std::int32_t>(1 + rng() % 4)};
        const std::vector<std::string_view> views(targets.begin(), targets.end());
        std::vector<std::int64_t> expected;
        for (const std::string& t : targets) expected.push_back(gotoh_score(q, t, costs, masking));
        const std::int64_t some = expected[rng() % expected.size()];
        for (const std::int64_t floor : {no_floor, some, some + 1, static_cast<std::int64_t>(1 + rng() % 200), std::int64_t{1000}}) {
            // Half the lanes live, in the rounds with a floor and an odd number.
            const std::uint64_t live = floor != no_floor && round % 2 ? 0x5555555555555555 : ~std::uint64_t{0};
            const std::vector<std::int32_t> got = local_scores_as_given(kernel(), q, views, costs, floor, live, masking);
            for (std::size_t j = 0; j < targets.size(); ++j) {
                const std::string where = std::string(masking ? "masked " : "") + "round " + std::to_string(round) +
                                          " lane " + std::to_string(j) + " floor " +
                                          std::to_string(floor) + " n " + std::to_string(s.size()) + " m " +
                                          std::to_string(targets[j].size());
                ASSERT_LE(got[j], expected[j]) << where;
                if (got[j] >= local_batch_saturated) {
                    ++saturated;
                } else if (got[j] >= floor) {
                    ASSERT_EQ(got[j], expected[j]) << where;
                    ++exact;
                } else if (live >> j & 1) {
                    ASSERT_LT(expected[j], floor) << where;
                    below_floor += got[j] < expected[j];
                }
            }
        }
    }
    // A query of one letter, and a long run of a letter that scores below
    // 0 against it before the query itself: what those positions can add is
    // 0, not less.
    const std::string s(10, 'W'), t = std::string(150, 'A') + s;
    const std::int64_t expected = gotoh_score(s, t, gap_costs{});
    EXPECT_EQ(local_scores_as_given(kernel(), s, {t}, gap_costs{}, expected).at(0), expected);
    EXPECT_GT(exact, 1000);
    EXPECT_GT(saturated, 5);
    EXPECT_GT(below_floor, 100);  // lanes left unfinished
}

// The batch path takes every cost whose first gap position fits its byte
// lanes (open + extend up to 255).
TEST_P(LocalBatch, TakesEveryGapCostItsLanesHold) {
    if (!kernel().local) GTEST_SKIP() << kernel().name << " has no local-alignment batch path";
    const auto pairs = pairs_for_gap_costs();
    for (const gap_costs& c : gap_cost_edges()) {
        if (c.first() > 255) continue;
        for (const auto& [s, t] : pairs) {
            const std::int64_t expected = gotoh_score(s, t, c);
            const std::int32_t got = local_scores_as_given(kernel(), s, {t}, c).at(0);
            if (expected < local_batch_saturated) {
                ASSERT_EQ(got, expected) << "open " << c.open << " extend " << c.extend << " n " << s.size();
            } else {
                ASSERT_GE(got, local_batch_saturated) << "open " << c.open << " extend " << c.extend;
            }
        }
    }
}

FOR_EVERY_KERNEL(Gapped);
FOR_EVERY_KERNEL(LocalBatch);

}  // namespace
