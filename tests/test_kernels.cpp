// Every vector kernel against the plain scorer, on random and adversarial
// pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "kernel.h"
#include "pairhunt.h"
#include "score.h"

namespace {

struct pair_case {
    std::string s, t;
    std::int32_t mld;
};

// Returns n bytes drawn from alphabet; an empty alphabet draws from all 256 byte values.
std::string random_bytes(std::mt19937& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, 'A');
    for (auto& c : s) c = alphabet.empty() ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    return s;
}

// Random pairs over every byte value and over protein letters, with lengths
// around the vector widths, plus long runs of the highest and lowest scores.
std::vector<pair_case> cases() {
    // A fixed seed makes every run build the same cases.
    std::mt19937 rng(2024);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBZXJOU*-";
    std::vector<pair_case> out;
    // These lengths sit just below, at and just above multiples of the vector widths.
    const std::size_t edges[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 255, 256, 257, 300};
    for (std::size_t n : edges)
        for (int i = 0; i < 6; ++i) {
            // The first three pairs take a random length from edges. The other three stay within 4
            // of n, with a floor of 1: n + (0..8) - 4, so for n = 1 a draw of 0 gives -3, which
            // becomes 1.
            std::size_t m = i < 3 ? edges[rng() % std::size(edges)] : static_cast<std::size_t>(std::max<long>(1, static_cast<long>(n + rng() % 9) - 4));
            // Odd i draws protein letters and even i draws every byte value.
            const std::string& alpha = i % 2 ? protein : std::string();
            out.push_back({random_bytes(rng, n, alpha), random_bytes(rng, m, alpha), static_cast<std::int32_t>(rng() % 101)});
        }
    for (int i = 0; i < 300; ++i)
        out.push_back({random_bytes(rng, 1 + rng() % 400, protein), random_bytes(rng, 1 + rng() % 400, protein),
                       static_cast<std::int32_t>(rng() % 101)});
    // 8-bit, 16-bit and 32-bit sums overflow unless widened in time.
    for (std::size_t n : {17u, 18u, 4352u, 4353u, 9000u, 40000u}) {
        out.push_back({std::string(n, 'W'), std::string(n, 'w'), 0});
        out.push_back({std::string(n, 'W'), std::string(n - n / 20, 'W'), 5});
        out.push_back({std::string(n, 'W'), std::string(n, 'P'), 3});
        std::string runs = random_bytes(rng, n, protein);
        // Every 500 positions a run of 200 replaces the text there: W where p is a multiple of
        // 1000, C otherwise.
        for (std::size_t p = 0; p < n; p += 500) runs.replace(p, std::min<std::size_t>(200, n - p), 200, p % 1000 ? 'C' : 'W');
        // Dropping the first n/50 bytes of the target shifts the matching runs onto another
        // diagonal.
        out.push_back({runs, runs.substr(n / 50), 4});
    }
    out.push_back({std::string(3000, 'W'), std::string(2000, 'W') + std::string(1000, 'P'), 100});
    out.push_back({"", "AAAAA", 100});
    return out;
}

// Kernels this CPU cannot run are reported on stdout and skipped rather than failed.
TEST(Kernels, EveryKernelEqualsThePlainScorer) {
    const std::vector<pair_case> all = cases();
    for (const kernel_info& k : all_kernels()) {
        if (!kernel_supported(k)) {
            std::cout << "skipping kernel " << k.name << ": not supported by this CPU\n";
            continue;
        }
        for (const auto& c : all) {
            const std::int32_t expected = fasta_score_plain(c.s, c.t, c.mld);
            ASSERT_EQ(score_pair(k, c.s, c.t, c.mld), expected)
                << k.name << " n " << c.s.size() << " m " << c.t.size() << " mld " << c.mld;
        }
    }
}

// A full batch of targets of assorted lengths against one query: lanes with
// different lengths and diagonal ranges, lanes that are not compared, and
// sums long enough to need widening.
TEST(Kernels, EveryKernelScoresABatchOfTargetsLikeThePlainScorer) {
    std::mt19937 rng(7);
    const std::string protein = "ACDEFGHIKLMNPQRSTVWYBZX";
    struct batch_case {
        std::string s;
        std::vector<std::string> targets;
        std::int32_t mld;
    };
    std::vector<batch_case> batches;
    for (std::size_t n : {1u, 40u, 300u}) {
        // mld is drawn from 10 to 69. Each target is between n/2 and n/2 + n long, with at least
        // one byte.
        batch_case c{random_bytes(rng, n, protein), {}, static_cast<std::int32_t>(10 + rng() % 60)};
        // There are batch_lanes targets, so every lane is filled.
        for (int j = 0; j < batch_lanes; ++j)
            c.targets.push_back(random_bytes(rng, std::max<std::size_t>(1, n / 2 + rng() % (n + 1)), protein));
        batches.push_back(c);
    }
    // The query is 5000 W against targets of 4900 + 3j W, and every third target has 40 P in the
    // middle. The sums grow long enough that narrow lanes must widen.
    batch_case runs{std::string(5000, 'W'), {}, 2};
    for (int j = 0; j < batch_lanes; ++j) {
        std::string t = std::string(4900 + 3 * j, 'W');
        if (j % 3 == 0) t.replace(t.size() / 2, 40, 40, 'P');
        runs.targets.push_back(t);
    }
    batches.push_back(runs);
    for (const kernel_info& k : all_kernels()) {
        if (!kernel_supported(k)) continue;
        for (const auto& c : batches) {
            std::vector<std::string_view> views(c.targets.begin(), c.targets.end());
            // One score is expected per view, in the order the views are given.
            const std::vector<std::int32_t> got = score_targets(k, c.s, views, c.mld);
            ASSERT_EQ(got.size(), views.size());
            for (std::size_t j = 0; j < views.size(); ++j)
                ASSERT_EQ(got[j], fasta_score_plain(c.s, views[j], c.mld))
                    << k.name << " n " << c.s.size() << " lane " << j << " m " << views[j].size();
        }
    }
}

TEST(Kernels, BestKernelIsSupportedAndNamesAreUnique) {
    EXPECT_TRUE(kernel_supported(best_kernel()));
    // find_kernel must return this very entry, which fails if two kernels share a name.
    for (const kernel_info& k : all_kernels()) EXPECT_EQ(find_kernel(k.name), &k);
    EXPECT_EQ(find_kernel("nosuch"), nullptr);
    EXPECT_STREQ(all_kernels().front().name, "scalar");
}

}  // namespace
