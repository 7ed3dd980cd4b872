// The letter table, the plain scorer, and every kernel against the plain
// scorer on random and adversarial pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>

#include "every_kernel.h"
#include "helpers.h"
#include "kernels/kernel.h"
#include "search/targets.h"
#include "score/diagonal_score.h"
#include "diagonal/diagonal_stage.h"
#include "score/bounds.h"
#include "support.h"
#include "score/stats.h"

namespace {

int at(char row, char col) { return blosum62[row - 'A'][col - 'A']; }

TEST(Blosum62, AmbiguityRowsAsPublished) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const struct {
        char row;
        int values[26];
    } rows[] = {
        {'B', {-2, 4, -3, 4, 1, -3, -1, 0, -3, 0, 0, -4, -3, 3, 0, -2, 0, -1, 0, -1, 0, -3, -4, -1, -3, 1}},
        {'X', {0, -1, -2, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, 0, -2, -1, -1, 0, 0, 0, -1, -2, -1, -1, -1}},
        {'Z', {-1, 1, -3, 1, 4, -3, -2, 0, -3, 0, 1, -3, -1, 0, 0, -1, 3, 0, 0, -1, 0, -2, -3, -1, -2, 4}},
    };
    for (const auto& r : rows)
        for (int j = 0; j < 26; ++j) EXPECT_EQ(at(r.row, letters[j]), r.values[j]) << r.row << letters[j];
}

TEST(Blosum62, NamedEntriesZeroLettersAndSymmetry) {
    const struct {
        char a, b;
        int v;
    } entries[] = {{'A', 'A', 4}, {'C', 'C', 9}, {'D', 'D', 6}, {'W', 'W', 11}, {'P', 'P', 7},
                   {'A', 'W', -3}, {'D', 'E', 2}, {'W', 'F', 1}, {'X', 'X', -1}};
    for (const auto& e : entries) EXPECT_EQ(at(e.a, e.b), e.v) << e.a << e.b;
    for (int i = 0; i < 26; ++i)
        for (int j = 0; j < 26; ++j) {
            EXPECT_EQ(blosum62[i][j], blosum62[j][i]) << char('A' + i) << char('A' + j);
            if (std::string("JOU").find(char('A' + i)) != std::string::npos) {
                EXPECT_EQ(blosum62[i][j], 0);
            }
        }
}

TEST(ByteScore, LettersAnyCaseEverythingElseZero) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            bool la = std::isalpha(a) && a < 128, lb = std::isalpha(b) && b < 128;
            int expected = la && lb ? blosum62[std::toupper(a) - 'A'][std::toupper(b) - 'A'] : 0;
            ASSERT_EQ(byte_score(static_cast<unsigned char>(a), static_cast<unsigned char>(b)), expected)
                << a << " " << b;
        }
}

TEST(FastaScore, KnownPairs) {
    const struct {
        std::string s, t;
        int mld;
        std::int64_t expected;
    } cases[] = {
        {"A", "A", 0, 4},
        {"ABC", "abc", 0, 17},
        {"ACD", "ACE", 0, 15},
        {"ACD", "ACD", 0, 19},
        {"A-C", "A*C", 0, 13},
        {"JOU", "JOU", 0, 0},
        {"AW", "W", 50, 7},
        {"ABCD", "ABC", 24, no_score},
        {"ABCD", "ABC", 25, 13},
        {"ABCD", "ABC", 100, 13},
        {"ACDW", "AC", 20, no_score},
        {"ACDW", "ACDF", 20, 20},
        {"ACDW", "ACDW", 20, 30},
        {"", "AAAAA", 100, -20},
        {"", "A", 100, no_score},
        {"", "", 100, no_score},
        {"W", "", 100, no_score},
        // 4000 W: the sum 44000 leaves the 16-bit range.
        {std::string(4000, 'W'), std::string(4000, 'w'), 0, 44000},
        {std::string(4000, 'W'), std::string(3990, 'W'), 1, 43890 - 40},
        // Every diagonal of a long run of the lowest score loses to the penalty-free one.
        {std::string(3000, 'W'), std::string(3000, 'P'), 100, -4 * 3000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fasta_score(c.s, c.t, c.mld), c.expected) << c.s.substr(0, 10) << " / " << c.t.substr(0, 10) << " mld " << c.mld;
        EXPECT_EQ(fasta_score(c.t, c.s, c.mld), c.expected) << "swapped";
    }
}

// The best diagonal's detail, with and without the pair's score given,
// against every admitted diagonal summed here: the first of the equally
// best (two-letter sequences tie often), its overlap, identities (case
// ignored) and positive pairs.
TEST(BestDiagonal, FirstOfTheEquallyBestWithOrWithoutTheScore) {
    std::mt19937 rng(17);
    for (int round = 0; round < 400; ++round) {
        const std::string alphabet = round % 2 ? "AW" : "ACDEFGHIKLMNPQRSTVWYacdw*";
        const std::string s = random_protein(rng, 1 + rng() % 40, alphabet), t = random_protein(rng, 1 + rng() % 40, alphabet);
        const auto mld = static_cast<std::int32_t>(rng() % 101);
        const auto n = static_cast<std::int64_t>(s.size()), m = static_cast<std::int64_t>(t.size());
        diagonal_detail want{no_score, 0, 0, 0, 0};
        const diag_range r = admitted_diagonals_mld(n, m, mld);
        for (std::int64_t d = r.lo; d <= r.hi; ++d) {
            diagonal_detail here{-overhang_penalty * overhang(d, n - m), d, 0, 0, 0};
            for (std::int64_t p = std::max<std::int64_t>(d, 0); p < std::min(n, d + m); ++p) {
                const auto a = static_cast<unsigned char>(s[static_cast<std::size_t>(p)]);
                const auto b = static_cast<unsigned char>(t[static_cast<std::size_t>(p - d)]);
                here.score += byte_score(a, b);
                ++here.overlap;
                here.identical += std::tolower(a) == std::tolower(b) && std::isalpha(a);
                here.positives += byte_score(a, b) > 0;
            }
            if (here.score > want.score) want = here;
        }
        if (want.score == no_score) continue;
        for (const diagonal_detail& got : {best_diagonal(s, t, mld), best_diagonal(s, t, mld, want.score)}) {
            EXPECT_EQ(got.score, want.score) << s << " " << t << " " << mld;
            EXPECT_EQ(got.diagonal, want.diagonal) << s << " " << t << " " << mld;
            EXPECT_EQ(got.overlap, want.overlap);
            EXPECT_EQ(got.identical, want.identical) << s << " " << t;
            EXPECT_EQ(got.positives, want.positives);
        }
    }
}

TEST(LenBound, FormedIn64Bits) {
    // max(n, m) * mld leaves the 32-bit range past about 21 million bytes.
    EXPECT_EQ(len_bound(22000000, 1, 100), 22000000);
    EXPECT_EQ(len_bound(1, 3000000000LL, 99), 2970000000LL);
    diag_range r = admitted_diagonals(22000000, 21900000, len_bound(22000000, 21900000, 100));
    EXPECT_EQ(r.lo, (100000 - 22000000) / 2);
    EXPECT_EQ(r.hi, (100000 + 22000000) / 2);
}

TEST(AdmittedDiagonals, MatchesOverhangTest) {
    for (int n = 0; n <= 12; ++n)
        for (int m = 0; m <= 12; ++m)
            for (int bound = 0; bound <= 26; ++bound) {
                diag_range r = admitted_diagonals(n, m, bound);
                bool any = false;
                for (int d = -(m - 1); d <= n - 1; ++d) {
                    bool in = d >= r.lo && d <= r.hi;
                    ASSERT_EQ(in, overhang(d, n - m) <= bound && bound >= std::abs(n - m))
                        << n << " " << m << " " << bound << " " << d;
                    any |= in;
                }
                if (!any) {
                    ASSERT_GT(r.lo, r.hi) << n << " " << m << " " << bound;
                }
            }
}

TEST(Blosum62, ExtremesAndTheBiasDerivedFromThem) {
    EXPECT_EQ(highest_score, 11);  // W against W
    EXPECT_EQ(lowest_score, -4);
    EXPECT_EQ(score_bias, 4);
    EXPECT_EQ(biased_highest, 15);
    EXPECT_EQ(batch_tile, 17);
}

// What GCUPS figures count, in closed form, against a sum over diagonals.
TEST(AdmittedCells, EqualTheOverlapsOfTheAdmittedDiagonals) {
    for (std::int64_t n = 0; n <= 30; ++n)
        for (std::int64_t m = 0; m <= 30; ++m)
            for (std::int32_t mld : {0, 10, 33, 50, 100}) {
                const diag_range r = admitted_diagonals_mld(n, m, mld);
                std::int64_t cells = 0;
                for (std::int64_t d = r.lo; d <= r.hi; ++d) cells += std::min(n, d + m) - std::max<std::int64_t>(d, 0);
                ASSERT_EQ(admitted_cells(n, m, mld), cells) << n << " " << m << " " << mld;
            }
}

// lambda solves sum p_i p_j exp(lambda s_ij) = 1 for the matrix and the
// background frequencies in the code: a wrong entry in either shows.
TEST(Statistics, LambdaSolvesTheBackgroundEquation) {
    auto sum = [](double lambda) {
        double total = 0;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                total += background_frequencies[i] * background_frequencies[j] *
                         std::exp(lambda * at(background_letters[i], background_letters[j]));
        return total;
    };
    double frequencies = 0;
    for (double p : background_frequencies) frequencies += p;
    EXPECT_NEAR(frequencies, 1.0, 1e-9);
    EXPECT_NEAR(sum(ungapped_blosum62.lambda), 1.0, 1e-4);
    // The root itself, by bisection, to the four places published.
    double lo = 0.1, hi = 1.0;
    for (int i = 0; i < 60; ++i) (sum((lo + hi) / 2) > 1 ? hi : lo) = (lo + hi) / 2;
    EXPECT_NEAR(lo, ungapped_blosum62.lambda, 5e-5);
}

TEST(Statistics, BitScoreAndEValue) {
    // (0.3176 * 100 - ln 0.134) / ln 2 and 0.134 * 300 * 1e6 * exp(-31.76).
    EXPECT_NEAR(bit_score(100), 48.7197, 1e-3);
    EXPECT_NEAR(std::exp(log_e_value(100, 300, 1000000)) / 6.4719e-7, 1.0, 1e-3);
    // Far past where exp(-lambda S) underflows, the logarithm is exact.
    EXPECT_NEAR(log_e_value(100000, 300, 1000000), std::log(0.134 * 300 * 1e6) - 31760.0, 1e-9);
}

// E-values print as %.2e, and as 0.0 below 1e-180, never as a subnormal
// number or 0.00e+00, which awk reads as text or as no hit at all.
TEST(Statistics, EValueText) {
    const struct {
        double log_e;
        const char* text;
    } cases[] = {
        {std::log(6.4719e-7), "6.47e-07"},   {std::log(2.5), "2.50e+00"},
        {std::log(1.01e-180), "1.01e-180"},  {std::log(0.99e-180), "0.0"},
        {std::log(1e-300) - 100, "0.0"},     {-40000, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(e_value_text(c.log_e), c.text) << c.log_e;
}

struct pair_case {
    std::string s, t;
    std::int32_t mld;
};

// Random pairs over every byte value and over protein letters, with lengths
// around the vector widths, plus long runs of the highest and lowest scores.
std::vector<pair_case> pair_cases() {
    std::mt19937 rng(2024);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBZXJOU*-";
    std::vector<pair_case> out;
    const std::size_t edges[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 255, 256, 257, 300};
    for (std::size_t n : edges)
        for (int i = 0; i < 6; ++i) {
            std::size_t m = i < 3 ? edges[rng() % std::size(edges)] : static_cast<std::size_t>(std::max<long>(1, static_cast<long>(n + rng() % 9) - 4));
            const std::string alpha = i % 2 ? protein : std::string();
            out.push_back({random_protein(rng, n, alpha), random_protein(rng, m, alpha), static_cast<std::int32_t>(rng() % 101)});
        }
    for (int i = 0; i < 300; ++i)
        out.push_back({random_protein(rng, 1 + rng() % 400, protein), random_protein(rng, 1 + rng() % 400, protein),
                       static_cast<std::int32_t>(rng() % 101)});
    // 8-bit, 16-bit and 32-bit sums overflow unless widened in time.
    for (std::size_t n : {17u, 18u, 4352u, 4353u, 9000u, 40000u}) {
        out.push_back({std::string(n, 'W'), std::string(n, 'w'), 0});
        out.push_back({std::string(n, 'W'), std::string(n - n / 20, 'W'), 5});
        out.push_back({std::string(n, 'W'), std::string(n, 'P'), 3});
        std::string runs = random_protein(rng, n, protein);
        for (std::size_t p = 0; p < n; p += 500) runs.replace(p, std::min<std::size_t>(200, n - p), 200, p % 1000 ? 'C' : 'W');
        out.push_back({runs, runs.substr(n / 50), 4});
    }
    out.push_back({std::string(3000, 'W'), std::string(2000, 'W') + std::string(1000, 'P'), 100});
    out.push_back({"", "AAAAA", 100});
    return out;
}

TEST_P(EveryKernel, EqualsThePlainScorer) {
    for (const auto& c : pair_cases())
        ASSERT_EQ(score_pair(kernel(), c.s, c.t, c.mld), fasta_score(c.s, c.t, c.mld))
            << " n " << c.s.size() << " m " << c.t.size() << " mld " << c.mld;
}

// A full batch of targets of assorted lengths against one query: lanes with
// different lengths and diagonal ranges, lanes that are not compared, and
// sums long enough to need widening.
TEST_P(EveryKernel, ScoresABatchOfTargetsLikeThePlainScorer) {
    std::mt19937 rng(7);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYBZX";
    struct batch_case {
        std::string s;
        std::vector<std::string> targets;
        std::int32_t mld;
    };
    std::vector<batch_case> batches;
    for (std::size_t n : {1u, 40u, 300u}) {
        batch_case c{random_protein(rng, n, protein), {}, static_cast<std::int32_t>(10 + rng() % 60)};
        for (int j = 0; j < batch_lanes + 5; ++j)
            c.targets.push_back(random_protein(rng, std::max<std::size_t>(1, n / 2 + rng() % (n + 1)), protein));
        batches.push_back(c);
    }
    batch_case runs{std::string(5000, 'W'), {}, 2};
    for (int j = 0; j < batch_lanes; ++j) {
        std::string t = std::string(4900 + 3 * j, 'W');
        if (j % 3 == 0) t.replace(t.size() / 2, 40, 40, 'P');
        runs.targets.push_back(t);
    }
    batches.push_back(runs);
    // One long target among short ones, and a batch of two: lanes a batch
    // kernel leaves to a pair kernel.
    batch_case lone{random_protein(rng, 200, protein), {}, 100};
    for (int j = 0; j < batch_lanes - 1; ++j) lone.targets.push_back(random_protein(rng, 150 + rng() % 100, protein));
    lone.targets.push_back(random_protein(rng, 3000, protein) + lone.s);
    batches.push_back(lone);
    batches.push_back({lone.s, {lone.s.substr(3), lone.s + "W"}, 30});
    for (const auto& c : batches) {
        const std::vector<std::string_view> views(c.targets.begin(), c.targets.end());
        const std::vector<std::int64_t> got = score_targets(kernel(), c.s, views, c.mld);
        ASSERT_EQ(got.size(), views.size());
        for (std::size_t j = 0; j < views.size(); ++j)
            ASSERT_EQ(got[j], fasta_score(c.s, views[j], c.mld)) << " n " << c.s.size() << " target " << j << " m " << views[j].size();
    }
}

// With a floor, the scorer may skip a target or a diagonal that cannot reach
// it: a score it hands on at or above the floor is exact, one below it (and
// a target it skips) truly scores below it. The query and its near copies
// end in a run of W, which scores its best, so that a diagonal's rest is
// worth as much as its bound; the floors sit at, just below and just above
// the scores of such copies. At mld 0 only diagonal 0 counts, and the
// bound on what it has left is exact.
TEST_P(EveryKernel, ScoresAtOrAboveTheFloorAreExact) {
    std::mt19937 rng(77);
    const std::string query = random_protein(rng, 250) + std::string(60, 'W');
    std::vector<std::string> targets;
    for (int i = 0; i < 130; ++i) {
        if (i % 2) {
            targets.push_back(random_protein(rng, 150 + rng() % 300));
            continue;
        }
        std::string t = query.substr(i % 4 ? rng() % 30 : 0);
        for (int k = 0; k < 20; ++k) t[rng() % (t.size() - 60)] = 'P';
        targets.push_back(t);
    }
    const genome g = genome_of(targets);
    const target_set ts = prepare_targets(g, kernel());
    for (std::int32_t mld : {0, 20, 100}) {
        std::vector<std::int64_t> floors = {-50};
        for (std::size_t k : {0u, 2u, 4u, 10u, 40u}) {
            const std::int64_t exact = fasta_score(query, targets[k], mld);
            if (exact > no_score) floors.insert(floors.end(), {exact - 3, exact, exact + 1});
        }
        for (std::int64_t floor : floors) {
            std::vector<bool> seen(targets.size(), false);
            diagonal_scratch scratch;
            score_query(ts, query, mld, scratch, floor, [&](std::size_t k, std::int64_t score) {
                const std::int64_t exact = fasta_score(query, targets[k], mld);
                if (score >= floor) {
                    EXPECT_EQ(score, exact) << "target " << k << " floor " << floor << " mld " << mld;
                } else {
                    EXPECT_LT(exact, floor) << "target " << k << " floor " << floor << " mld " << mld;
                }
                seen[k] = true;
                return floor;
            });
            // A target not handed on scores below the floor, or is not compared.
            for (std::size_t k = 0; k < targets.size(); ++k)
                if (!seen[k]) {
                    const std::int64_t exact = fasta_score(query, targets[k], mld);
                    EXPECT_TRUE(exact < floor || exact == no_score) << "skipped " << k << " floor " << floor;
                }
        }
    }
}

// A batch kernel takes its lanes in any order: targets of mixed lengths
// laid out shuffled, some lanes left out, under floors at and around the
// best scores, give at or above the floor the exact score and below it a
// score the true one is below too.
TEST_P(EveryKernel, BatchLanesInAnyOrder) {
    if (kernel().family != kernel_family::batch) GTEST_SKIP() << kernel().name << " is not a batch kernel";
    std::mt19937 rng(404);
    // Near copies of the query that end on its run of W, where what is left
    // scores exactly its bound, among targets whose lengths (and end
    // offsets) spread wide.
    const std::string query = random_protein(rng, 150) + std::string(60, 'W');
    std::vector<std::string> targets;
    for (int j = 0; j < batch_lanes; ++j) {
        std::string t = j % 3 ? random_protein(rng, 60 + rng() % 300) : query.substr(rng() % 25);
        if (j % 3 == 0)
            for (int k = 0; k < 8; ++k) t[rng() % (t.size() - 60)] = 'P';
        targets.push_back(t);
    }
    std::shuffle(targets.begin(), targets.end(), rng);
    const std::vector<std::string_view> views(targets.begin(), targets.end());
    std::vector<bool> left_out(batch_lanes);
    for (int j = 3; j < batch_lanes; j += 7) left_out[j] = true;
    for (std::int32_t mld : {10, 60, 100}) {
        std::vector<std::int64_t> floors = {no_floor};
        for (int j = 0; j < batch_lanes; ++j) {
            const std::int64_t exact = fasta_score(query, targets[j], mld);
            if (!left_out[j] && exact > no_score && targets[j].back() == 'W') floors.insert(floors.end(), {exact - 2, exact, exact + 1});
        }
        for (std::int64_t floor : floors) {
            const std::vector<std::int64_t> got = score_batch_as_given(kernel(), query, views, mld, floor, left_out);
            for (int j = 0; j < batch_lanes; ++j) {
                const std::int64_t exact = left_out[j] ? no_score : fasta_score(query, targets[j], mld);
                if (floor == no_floor || got[j] >= floor) {
                    EXPECT_EQ(got[j], exact) << "lane " << j << " mld " << mld << " floor " << floor;
                } else {
                    EXPECT_LT(exact, floor) << "lane " << j << " mld " << mld << " floor " << floor;
                }
            }
        }
    }
}

// Sums past the 32-bit range: two 200-million-residue sequences score
// 11 per position. Every kernel hands such pairs to a path with 64-bit sums,
// and the score is exact, not wrapped.
TEST_P(EveryKernel, ScoresPastThe32BitRangeAreExact) {
    const std::string s(200000000, 'W'), t(200000000, 'w');
    EXPECT_EQ(score_pair(kernel(), s, t, 0), 2200000000LL);
}

FOR_EVERY_KERNEL(EveryKernel);

// The registry lists kernels best first: the kernels a CPU runs are those
// of the table it supports, in the table's order, and the first is the
// default. The plain scorer runs anywhere, last.
TEST(KernelRegistry, RunnableKernelsInTableOrderTheFirstIsTheDefault) {
    std::vector<const kernel_info*> expected;
    for (const kernel_info& k : all_kernels()) {
        EXPECT_EQ(find_kernel(k.name), &k);
        if (kernel_supported(k)) expected.push_back(&k);
    }
    EXPECT_EQ(runnable_kernels(), expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(&best_kernel(), expected.front());
    EXPECT_EQ(all_kernels().back().family, kernel_family::plain);
    EXPECT_EQ(find_kernel("nosuch"), nullptr);
}

}  // namespace
