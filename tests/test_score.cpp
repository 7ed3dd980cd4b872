#include <gtest/gtest.h>

#include <string>

#include "pairhunt.h"
#include "score.h"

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

struct score_case {
    std::string s, t;
    int mld;
    int expected;
};

TEST(FastaScore, KnownPairs) {
    const score_case cases[] = {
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
        {std::string(3000, 'W') , std::string(3000, 'P'), 100, -4 * 3000},
    };
    for (const auto& c : cases) {
        max_len_dif = c.mld;
        EXPECT_EQ(fasta_score(c.s, c.t), c.expected) << c.s.substr(0, 10) << " / " << c.t.substr(0, 10) << " mld " << c.mld;
        EXPECT_EQ(fasta_score(c.t, c.s), c.expected) << "swapped";
    }
    max_len_dif = 50;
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
                    int overhang = std::abs(d) + std::abs(d + m - n);
                    bool in = d >= r.lo && d <= r.hi;
                    ASSERT_EQ(in, overhang <= bound && bound >= std::abs(n - m)) << n << " " << m << " " << bound << " " << d;
                    any |= in;
                }
                if (!any) {
                    ASSERT_GT(r.lo, r.hi) << n << " " << m << " " << bound;
                }
            }
}

}  // namespace
