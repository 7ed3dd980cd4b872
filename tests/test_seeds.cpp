// The segments that bring the gapped stage its candidates: the word index
// and the search by it against the plain form, which extends every shared
// word of every comparable pair; segments worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"
#include "score/masking.h"
#include "gapped/seeds.h"
#include "support.h"

namespace {

std::vector<best_match> segments_of(const genome& g, const std::string& query, std::int32_t mld, std::size_t want) {
    const seed_index index = build_seed_index(g, genome_of({query}));
    seed_scratch w;
    std::vector<best_match> out;
    best_segments(index, g, query, mld, want, w, out);
    return out;
}

TEST(Seeds, SegmentsWorkedByHand) {
    const std::string w8 = "WWWWWWWW";
    const struct {
        std::string query, target;
        std::int64_t score;  // 0: no segment
    } cases[] = {
        {w8, "AA" + w8 + "AA", 88},                                 // the word alone: 8 x 11
        {"wwwwwwww", w8, 88},                                       // case ignored
        {"KEWLIFYW", "RDAMVYFW", 2 + 2 - 3 + 2 + 3 + 3 + 3 + 11},   // letters alike, the third any letter
        {"KDWLIFST", "REAMVYTS", 0},                                // the same scoring 11: below the floor
        {"WWAWWWWW", "WWPWWWWW", 77 - 1},                           // the third letter passed over
        {"WWWAWWWW", "WWWPWWWW", 0},                                // any other must be alike
        {"NNWNNNNN", "EEGEEEEE", 0},                                // a word of like letters scoring -2
        {w8 + "PPP" + w8, w8 + "WWW" + w8, 176 - 12},               // a dip of 12: one segment
        {w8 + "PPPPP" + w8, w8 + "WWWWW" + w8, 176 - 20},           // a dip of 20, the most that goes on
        {w8 + "PPPPPM" + w8, w8 + "WWWWWW" + w8, 88},               // a dip of 21 ends it: two of 88
        {w8 + "PPPPPWWWWWWW", w8 + "WWWWWWWWWWWW", 88 - 20 + 77},   // the same grown right only (7 W: no word)
        {"WWWWWWWPPPPP" + w8, "WWWWWWWWWWWW" + w8, 88 - 20 + 77},   // and left only
        {"WWWWWWWX", "WWWWWWWX", 0},                                // X is not one of the twenty
        {"AAAAAAAAAAAAAAAAAAAA", "WWWWWWW", 0},                     // shorter than a word
        {"CW" + w8 + "YC", "CW" + w8 + "YC", 9 + 11 + 88 + 7 + 9},  // grown both ways to the ends
    };
    for (const auto& c : cases) {
        const genome g = genome_of({c.target});
        const auto got = segments_of(g, c.query, 100, 5);
        std::vector<best_match> plain;
        best_segments_plain(g, c.query, 100, 5, plain);
        if (c.score == 0) {
            EXPECT_TRUE(got.empty()) << c.query << " / " << c.target;
        } else {
            ASSERT_EQ(got.size(), 1u) << c.query << " / " << c.target;
            EXPECT_EQ(got[0].score, c.score) << c.query << " / " << c.target;
        }
        EXPECT_EQ(got, plain) << c.query << " / " << c.target;
    }
}

TEST(Seeds, IndexHoldsEveryWordAQueryHoldsOnceByTheLettersBack) {
    // Words never span two sequences, nor a byte outside the twenty; like
    // letters make the same word (IVLMTSRK is LVIMSTKR's).
    const genome g =
        genome_of({"LVIMSTKRH", "", "lvimstkr", "LVIMXLVIMSTKR", "LVIMSTK", "HIVLMTSRK", "ELVIMSTKRCLVIMSTKR"});
    // VIMSTKRH only: a word no query holds is left out.
    const seed_index one = build_seed_index(g, genome_of({"VIMSTKRH", "ACDEX"}));
    EXPECT_EQ(one.places, (std::vector<std::uint32_t>{1}));
    const seed_index index = build_seed_index(g, genome_of({"AAA", "LVIMSTKRW"}));
    ASSERT_FALSE(index.word_starts.empty());
    EXPECT_EQ(index.word_starts.back(), index.places.size());
    ASSERT_EQ(index.before.size(), index.places.size());
    std::vector<std::pair<std::uint32_t, int>> all;  // (place, the key of the letters back)
    for (std::size_t w = 0; w + 1 < index.word_starts.size(); ++w) {
        ASSERT_LE(index.word_starts[w], index.word_starts[w + 1]);
        for (std::uint32_t h = index.word_starts[w]; h < index.word_starts[w + 1]; ++h) {
            if (h > index.word_starts[w]) {
                EXPECT_LT(std::make_pair(index.before[h - 1], index.places[h - 1]), std::make_pair(index.before[h], index.places[h]));
            }
            all.emplace_back(index.places[h], index.before[h]);
        }
    }
    std::sort(all.begin(), all.end());
    // The word one place back compares the letter before and the third:
    // their groups as one number (LVIM 0, C 1, EDNQ 7, H 9; the third is
    // always of LVIM here). None at a sequence's start or after X.
    const int none = seed_no_letter_before;
    EXPECT_EQ(all, (std::vector<std::pair<std::uint32_t, int>>{
                       {0, none}, {9, none}, {22, none}, {38, 90}, {47, 70}, {56, 10}}));
    EXPECT_TRUE(segments_of(genome_of({}), "LVIMSTKR", 100, 3).empty());
}

// Random genomes with homologs planted (substituted, cut and grown, so that
// they match over part of their length), runs of one letter and every byte
// value: the search by the index equals the plain form at every length
// limit and number wanted, ties included, one scratch for all queries.
TEST(Seeds, SearchByTheIndexEqualsThePlainForm) {
    std::mt19937 rng(61);
    std::vector<std::string> queries = random_proteins(rng, 16, 5, 200), targets = random_proteins(rng, 60, 1, 300);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        std::string t = random_protein(rng, rng() % 80);
        for (char c : queries[i]) t += rng() % 100 < 20 ? "ACDEFGHIKLMNPQRSTVWY"[rng() % 20] : c;
        targets[3 * i] = t + random_protein(rng, rng() % 80);
        targets[3 * i + 1] = targets[3 * i];  // a tie: the lower index first
    }
    queries.push_back(std::string(150, 'W'));
    targets.push_back(std::string(120, 'W') + std::string(30, 'P') + std::string(100, 'W'));
    targets.push_back(std::string(200, 'L'));
    std::string every_byte;
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
    queries.push_back(every_byte + queries[0]);
    targets.push_back(queries[0] + every_byte);
    // Repeats: runs of one letter, and tandem repeats, exact and with a
    // letter changed here and there, in both genomes.
    for (const std::string unit : {"Q", "QP", "ACDEF", "ACDEFGH"}) {
        std::string exact, changed;
        while (exact.size() < 120) exact += unit;
        changed = exact;
        for (std::size_t p = rng() % 9; p < changed.size(); p += 7 + rng() % 9) changed[p] = 'W';
        queries.push_back(random_protein(rng, 20) + exact + random_protein(rng, 20));
        queries.push_back(changed);
        targets.push_back(exact.substr(0, 60 + rng() % 60) + random_protein(rng, 30));
        targets.push_back(random_protein(rng, 10) + changed.substr(rng() % 10));
        // and of letters alike but not the same, which make the same words
        std::string alike = exact;
        for (char& c : alike) {
            const std::string from = "LVIMSTKREDNQFYW", to = "VIMLTSRKDNQEYWF";
            if (from.find(c) != std::string::npos) c = to[from.find(c)];
        }
        targets.push_back(alike.substr(rng() % 10));
    }
    // As they are, and as masked copies (the repeats masked).
    for (const bool masking : {false, true}) {
        if (masking) {
            for (std::string& q : queries) mask_in_place(q.data(), q.size());
            for (std::string& t : targets) mask_in_place(t.data(), t.size());
        }
        const genome g = genome_of(targets);
        const seed_index index = build_seed_index(g, genome_of(queries));
        // The shared words extended all at once, and a few at a time (each
        // batch takes its diagonals afresh).
        std::vector<seed_scratch> scratch(3);
        scratch[1].most_hits = 1;
        scratch[2].most_hits = 7;
        for (std::int32_t mld : {0, 20, 60, 100})
            for (std::size_t want : {1u, 3u, 1000u})
                for (const std::string& q : queries) {
                    std::vector<best_match> got, plain;
                    best_segments_plain(g, q, mld, want, plain, masking);
                    for (seed_scratch& w : scratch) {
                        best_segments(index, g, q, mld, want, w, got, masking);
                        EXPECT_EQ(got, plain) << "mld " << mld << " want " << want << " query " << q.size() << " batch "
                                              << w.most_hits << (masking ? " masked" : "");
                    }
                }
    }
}

// A query of many homologs, whose shared words are thousands: sorted by
// their digits, where a few hundred go to std::sort.
TEST(Seeds, ManySharedWordsGiveThePlainSegments) {
    std::mt19937 rng(5);
    const std::string q = random_protein(rng, 200);
    std::vector<std::string> targets;
    for (int copy = 0; copy < 40; ++copy) {
        std::string t = random_protein(rng, rng() % 20);
        for (char c : q) t += rng() % 100 < 10 ? "ACDEFGHIKLMNPQRSTVWY"[rng() % 20] : c;
        targets.push_back(t);
    }
    const genome g = genome_of(targets);
    std::vector<best_match> got, plain;
    seed_scratch w;
    best_segments(build_seed_index(g, genome_of({q})), g, q, 100, 40, w, got);
    best_segments_plain(g, q, 100, 40, plain);
    EXPECT_EQ(got.size(), 40u);
    EXPECT_EQ(got, plain);
}

// The shared words' sort against std::sort: sizes around where it hands
// over to std::sort, keys of every width up to 64 bits, each width's
// largest key, runs of equal keys.
TEST(Seeds, SortKeysEqualsStdSort) {
    std::mt19937_64 rng(7);
    std::vector<std::uint64_t> spare;
    for (const std::size_t size : {0u, 1u, 255u, 256u, 257u, 5000u})
        for (const int bits : {1, 11, 12, 22, 23, 33, 57, 64}) {
            const std::uint64_t top = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
            std::vector<std::uint64_t> keys(size);
            for (std::uint64_t& k : keys) k = rng() % 4 == 0 ? top : rng() % 3 == 0 ? keys[0] & top : rng() & top;
            std::vector<std::uint64_t> expected = keys;
            std::sort(expected.begin(), expected.end());
            sort_keys(keys, bits, spare);
            EXPECT_EQ(keys, expected) << size << " keys of " << bits << " bits";
        }
}

// Masked letters hold no word: a query shares none with a target whose
// only match lies in a stretch masked on either side.
TEST(Seeds, MaskedLettersSeedNothing) {
    std::string q = "MKVLAGHWTRE", t = "PPPPMKVLAGHWTREPPPP";
    const genome plain_g = genome_of({t});
    seed_scratch w;
    std::vector<best_match> got;
    best_segments(build_seed_index(plain_g, genome_of({q})), plain_g, q, 100, 1, w, got);
    ASSERT_EQ(got.size(), 1u);
    for (std::size_t p = 3; p < q.size(); p += 5) q[p] = static_cast<char>(masked_letters + (q[p] - 'A'));
    const genome g = genome_of({t});
    best_segments(build_seed_index(g, genome_of({q})), g, q, 100, 1, w, got, true);
    EXPECT_TRUE(got.empty());
}

}  // namespace
