// The parallel sweep against a plain scan in index order, for every kernel
// and several thread counts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pairhunt.h"
#include "score.h"
#include "sweep.h"

namespace {

genome random_genome(std::mt19937& rng, std::size_t count, std::size_t max_len) {
    static const std::string aa = "ACDEFGHIKLMNPQRSTVWYx*";
    genome g;
    std::vector<std::string> seqs;
    for (std::size_t i = 0; i < count; ++i) {
        std::string s;
        // Repeats make ties: equal scores must go to the lower index.
        if (!seqs.empty() && rng() % 5 == 0) s = seqs[rng() % seqs.size()];
        else for (std::size_t n = 1 + rng() % max_len; s.size() < n;) s += aa[rng() % aa.size()];
        seqs.push_back(s);
        g.bytes += s;
        g.ends.push_back(g.bytes.size());
    }
    return g;
}

TEST(Sweep, SameBestMatchesForEveryKernelAndThreadCount) {
    std::mt19937 rng(99);
    const genome first = random_genome(rng, 40, 150), second = random_genome(rng, 70, 150);
    for (std::int32_t mld : {0, 10, 37, 100}) {
        std::vector<best_match> expected;
        for (std::size_t h = 0; h < genome_size(first); ++h) {
            best_match b{-1, no_score};
            for (std::size_t k = 0; k < genome_size(second); ++k) {
                std::int32_t v = fasta_score_plain(genome_seq(first, h), genome_seq(second, k), mld);
                if (v > b.score) b = {static_cast<long long>(k), v};
            }
            expected.push_back(b);
        }
        for (const kernel_info& k : all_kernels()) {
            if (!kernel_supported(k)) continue;
            for (int threads : {1, 2, 3}) {
                std::vector<best_match> got;
                EXPECT_TRUE(sweep(first, second, mld, k, threads, [&](std::size_t h, const best_match& b) {
                    EXPECT_EQ(h, got.size());
                    got.push_back(b);
                    return true;
                }));
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t h = 0; h < got.size(); ++h) {
                    EXPECT_EQ(got[h].index, expected[h].index) << k.name << " threads " << threads << " mld " << mld << " h " << h;
                    EXPECT_EQ(got[h].score, expected[h].score) << k.name << " threads " << threads << " mld " << mld << " h " << h;
                }
            }
        }
    }
}

TEST(Sweep, StopsWhenTheReportFails) {
    std::mt19937 rng(5);
    const genome first = random_genome(rng, 50, 40), second = random_genome(rng, 20, 40);
    std::size_t calls = 0;
    EXPECT_FALSE(sweep(first, second, 20, best_kernel(), 2, [&](std::size_t, const best_match&) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3u);
}

}  // namespace
