#include "gapped/seeds.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "score/diagonal_score.h"
#include "score/masking.h"

namespace {

// The letters a word tells apart: the twenty standard amino acids in
// groups of like ones, any member of a group matching any other (BLOSUM62
// scores each pair within a group 0 or more).
constexpr const char* letter_groups[] = {"LVIM", "C", "A", "G", "ST", "P", "FYW", "EDNQ", "KR", "H"};
constexpr std::uint32_t group_count = sizeof letter_groups / sizeof letter_groups[0];
constexpr int shape_weight() {
    int w = 0;
    for (int k = 0; k < seed_span; ++k) w += seed_shape[k] == '1';
    return w;
}
constexpr std::uint32_t power(std::uint32_t b, int e) { return e ? b * power(b, e - 1) : 1; }
constexpr std::uint32_t word_count = power(group_count, shape_weight());
constexpr std::uint8_t not_standard = 255;

// The group (0..group_count-1) of each of the twenty standard amino
// acids, either case; not_standard for every other byte.
const std::array<std::uint8_t, 256>& group_codes() {
    static const std::array<std::uint8_t, 256> codes = [] {
        std::array<std::uint8_t, 256> c{};
        c.fill(not_standard);
        for (std::uint8_t k = 0; k < group_count; ++k)
            for (const char* l = letter_groups[k]; *l; ++l) {
                c[static_cast<unsigned char>(*l)] = k;
                c[static_cast<unsigned char>(*l | 0x20)] = k;
            }
        return c;
    }();
    return codes;
}

// How many letters the word one place back compares and this one does
// not: the letter before it, and each letter this one passes over that
// the one back compares (the third, for 11011111).
constexpr int back_count() {
    int n = 0;
    for (int k = -1; k + 1 < seed_span; ++k)
        if (seed_shape[k + 1] == '1' && (k < 0 || seed_shape[k] == '0')) ++n;
    return n;
}
static_assert(power(group_count, back_count()) <= seed_no_letter_before, "the groups of the letters back fit a byte");

// The groups of the letters the word one place back compares and the word
// at s[p] does not, as one number, or seed_no_letter_before when there is
// no word back there (a byte outside the twenty, or s's start).
std::uint8_t letters_back(std::string_view s, std::size_t p) {
    std::uint32_t key = 0;
    for (int k = -1; k + 1 < seed_span; ++k) {
        if (seed_shape[k + 1] != '1' || (k >= 0 && seed_shape[k] == '1')) continue;
        if (k < 0 && p == 0) return seed_no_letter_before;
        const std::uint8_t c = group_codes()[static_cast<unsigned char>(s[p + static_cast<std::size_t>(k)])];
        if (c == not_standard) return seed_no_letter_before;
        key = key * group_count + c;
    }
    return static_cast<std::uint8_t>(key);
}

// Calls visit(start, word) for every word of s (seed_span letters of the
// twenty), in order of its start.
template <typename Visit>
void each_word(std::string_view s, Visit visit) {
    const auto& codes = group_codes();
    int run = 0;  // standard letters ending here
    for (std::size_t p = 0; p < s.size(); ++p) {
        if (codes[static_cast<unsigned char>(s[p])] == not_standard) {
            run = 0;
            continue;
        }
        if (++run < seed_span) continue;
        const std::size_t start = p + 1 - seed_span;
        std::uint32_t word = 0;
        for (int k = 0; k < seed_span; ++k)
            if (seed_shape[k] == '1') word = word * group_count + codes[static_cast<unsigned char>(s[start + static_cast<std::size_t>(k)])];
        visit(start, word);
    }
}

constexpr std::uint32_t no_rank = std::numeric_limits<std::uint32_t>::max();

// The rank of word among the words index holds, or no_rank.
std::uint32_t rank_of(const seed_index& index, std::uint32_t word) {
    const std::uint64_t bits = index.held[word / 64];
    if (!(bits >> (word % 64) & 1)) return no_rank;
    const std::uint64_t below = bits & ((std::uint64_t{1} << (word % 64)) - 1);
    return index.held_before[word / 64] + static_cast<std::uint32_t>(__builtin_popcountll(below));
}

struct segment {
    std::int64_t score;
    std::int64_t end;  // the query position after its last
};

// The segment grown from the word at s[i], t[j]: none (score 0, ending
// where it starts) when the word scores below seed_word_floor; else the
// word's score, plus the best of each side's running sums, each side
// stopped once its running sum falls seed_drop_off below its best.
segment extend(std::string_view s, std::string_view t, std::int64_t i, std::int64_t j, const byte_table& score) {
    auto at = [&](std::int64_t a, std::int64_t b) {
        return score[static_cast<unsigned char>(s[static_cast<std::size_t>(a)])]
                    [static_cast<unsigned char>(t[static_cast<std::size_t>(b)])];
    };
    // In 64 bits: a segment can be as long as the sequences.
    std::int64_t word = 0;
    for (int k = 0; k < seed_span; ++k) word += at(i + k, j + k);
    if (word < seed_word_floor) return {0, i};
    const auto n = static_cast<std::int64_t>(s.size()), m = static_cast<std::int64_t>(t.size());
    std::int64_t run = 0, right = 0;
    std::int64_t end = i + seed_span;
    for (std::int64_t a = end, b = j + seed_span; a < n && b < m; ++a, ++b) {
        run += at(a, b);
        if (run > right) {
            right = run;
            end = a + 1;
        } else if (run < right - seed_drop_off) {
            break;
        }
    }
    std::int64_t left = 0;
    run = 0;
    for (std::int64_t a = i - 1, b = j - 1; a >= 0 && b >= 0; --a, --b) {
        run += at(a, b);
        if (run > left) left = run;
        else if (run < left - seed_drop_off) break;
    }
    return {word + left + right, end};
}

// The best want of the targets scored, by the ranking rule of hits.h.
void take_best(std::vector<best_match>& found, std::size_t want, std::vector<best_match>& out) {
    auto order = [](const best_match& a, const best_match& b) { return ranks_before(a.score, a.index, b); };
    if (found.size() > want) {
        std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(want), found.end(), order);
        found.resize(want);
    } else {
        std::sort(found.begin(), found.end(), order);
    }
    out = std::move(found);
}

}  // namespace

seed_index build_seed_index(const genome& g, const genome& queries) {
    seed_index index;
    if (g.bytes.size() >= std::numeric_limits<std::uint32_t>::max()) return index;
    // The words some query holds, one bit each, and their ranks: the table
    // of each word's places then holds only those, a few megabytes where
    // one over every word would take forty.
    index.held.assign(word_count / 64 + 1, 0);
    for (std::size_t k = 0; k < genome_size(queries); ++k)
        each_word(genome_seq(queries, k), [&](std::size_t, std::uint32_t w) { index.held[w / 64] |= std::uint64_t{1} << (w % 64); });
    index.held_before.resize(index.held.size());
    std::uint32_t ranks = 0;
    for (std::size_t b = 0; b < index.held.size(); ++b) {
        index.held_before[b] = ranks;
        ranks += static_cast<std::uint32_t>(__builtin_popcountll(index.held[b]));
    }
    // Counts, then running totals (each word's end), then places filled from
    // the last back, which leaves each word's start and its places ascending.
    std::vector<std::uint32_t> starts(std::size_t{ranks} + 1, 0);
    for (std::size_t k = 0; k < genome_size(g); ++k)
        each_word(genome_seq(g, k), [&](std::size_t, std::uint32_t w) {
            const std::uint32_t r = rank_of(index, w);
            if (r != no_rank) ++starts[r];
        });
    for (std::uint32_t r = 1; r <= ranks; ++r) starts[r] += starts[r - 1];
    std::vector<std::uint32_t> places(starts[ranks]);
    std::vector<std::uint8_t> before(places.size());
    std::vector<std::pair<std::size_t, std::uint32_t>> words;
    for (std::size_t k = genome_size(g); k-- > 0;) {
        const std::size_t begin = genome_start(g, k);
        const std::string_view seq = genome_seq(g, k);
        words.clear();
        each_word(seq, [&](std::size_t p, std::uint32_t w) {
            const std::uint32_t r = rank_of(index, w);
            if (r != no_rank) words.emplace_back(p, r);
        });
        for (auto it = words.rbegin(); it != words.rend(); ++it) {
            const std::uint32_t h = --starts[it->second];
            places[h] = static_cast<std::uint32_t>(begin + it->first);
            before[h] = letters_back(seq, it->first);
        }
    }
    // Each word's places by the groups of their letters back, then in place
    // order.
    std::vector<std::uint64_t> keyed;
    for (std::uint32_t r = 0; r < ranks; ++r) {
        const std::uint32_t from = starts[r], to = starts[r + 1];
        if (std::is_sorted(before.begin() + from, before.begin() + to)) continue;
        keyed.clear();
        for (std::uint32_t h = from; h < to; ++h) keyed.push_back(std::uint64_t{before[h]} << 32 | places[h]);
        std::sort(keyed.begin(), keyed.end());
        for (std::uint32_t h = from; h < to; ++h) {
            before[h] = static_cast<std::uint8_t>(keyed[h - from] >> 32);
            places[h] = static_cast<std::uint32_t>(keyed[h - from]);
        }
    }
    const std::size_t blocks = (g.bytes.size() >> seed_block_bits) + 1;
    index.block_first.resize(blocks);
    std::size_t k = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        while (k < genome_size(g) && g.ends[k] <= b << seed_block_bits) ++k;
        index.block_first[b] = static_cast<std::uint32_t>(k);
    }
    index.word_starts = std::move(starts);
    index.places = std::move(places);
    index.before = std::move(before);
    return index;
}

namespace {

// The sequence of g that holds byte p, by the index's blocks.
std::size_t sequence_holding(const seed_index& index, const genome& g, std::size_t p) {
    const std::size_t b = p >> seed_block_bits;
    const auto first = g.ends.begin() + index.block_first[b];
    const auto last = b + 1 < index.block_first.size() ? g.ends.begin() + index.block_first[b + 1] + 1 : g.ends.end();
    return static_cast<std::size_t>(std::upper_bound(first, std::min(last, g.ends.end()), p) - g.ends.begin());
}

// How far ahead the loops over shared words and query words ask for
// what they will read.
constexpr std::size_t hits_ahead = 8, words_ahead = 16;

// A shared word as one number: its diagonal (below 2^33) above its query
// position, in as many bits as the query's length takes (at most 31).
constexpr int most_query_bits = 31;
int query_bits(std::size_t n) { return n ? 64 - __builtin_clzll(n) : 1; }

// Extends the shared words of w.hits with targets comparable with the
// query under mld, each diagonal's in query order, skipping a word inside
// the segment last grown on its diagonal, and raises each target's best
// in w.
void extend_hits(const seed_index& index, const genome& g, std::string_view query, std::int32_t mld, seed_scratch& w,
                 const byte_table& score) {
    const std::uint64_t n = query.size();
    const int i_bits = query_bits(n);
    const std::uint64_t i_mask = (std::uint64_t{1} << i_bits) - 1;
    sort_keys(w.hits, i_bits + query_bits(g.bytes.size() + n), w.spare);
    std::uint64_t diagonal = 0, reached = 0;  // where the last segment on this diagonal ended
    // The target of the last hit, and whether the limit admits it: the
    // hits come in order of their place in g, so it changes seldom.
    std::size_t k = genome_size(g);
    bool comparable = false;
    const char* bytes = g.bytes.data();
    for (std::size_t h = 0; h < w.hits.size(); ++h) {
        const std::uint64_t d = w.hits[h] >> i_bits, i = w.hits[h] & i_mask;
        // Each hit's target bytes lie far from the last's: asked for a few
        // hits ahead, they are in cache when their turn comes (a load
        // that missed it was a third of this loop's time).
        if (h + hits_ahead < w.hits.size()) {
            const std::uint64_t ahead = w.hits[h + hits_ahead];
            __builtin_prefetch(bytes + ((ahead >> i_bits) - n + (ahead & i_mask)));
        }
        if (d != diagonal) {
            diagonal = d;
            reached = 0;
        }
        if (i < reached) continue;
        const std::uint64_t p = d - n + i;
        if (k >= genome_size(g) || p < genome_start(g, k) || p >= g.ends[k]) {
            k = sequence_holding(index, g, p);
            comparable = comparable_lengths(static_cast<std::int64_t>(n), static_cast<std::int64_t>(genome_seq(g, k).size()), mld);
        }
        if (!comparable) continue;
        const std::size_t begin = genome_start(g, k);
        const segment s =
            extend(query, genome_seq(g, k), static_cast<std::int64_t>(i), static_cast<std::int64_t>(p - begin), score);
        reached = static_cast<std::uint64_t>(s.end);
        // A word of like letters may score below 0, and its segment with it.
        if (s.score <= 0) continue;
        if (w.best[k] == 0) w.touched.push_back(static_cast<std::uint32_t>(k));
        w.best[k] = std::max(w.best[k], s.score);
    }
    w.hits.clear();
}

}  // namespace

void best_segments(const seed_index& index, const genome& g, std::string_view query, std::int32_t mld,
                   std::size_t want, seed_scratch& w, std::vector<best_match>& out, bool masking) {
    out.clear();
    if (index.places.empty() || want == 0 || query_bits(query.size()) > most_query_bits) return;
    const auto n = static_cast<std::int64_t>(query.size());
    if (w.best.size() != genome_size(g)) w.best.assign(genome_size(g), 0);
    // The shared words, as (diagonal, query position): a diagonal is named
    // by the genome offset where it meets query position 0, shifted by n so
    // that it is never negative, and so tells its target too.
    w.hits.clear();
    const int i_bits = query_bits(query.size());
    auto take = [&](std::uint32_t from, std::uint32_t to, std::size_t i) {
        for (std::uint32_t h = from; h < to; ++h) {
            if (w.hits.size() >= w.most_hits) extend_hits(index, g, query, mld, w, scores_of(masking));
            w.hits.push_back((std::uint64_t{index.places[h]} + static_cast<std::uint64_t>(n) - i) << i_bits | i);
        }
    };
    // The query's words first, so that each word's places can be asked
    // for ahead of their turn: they lie anywhere in an index of tens of
    // megabytes, and the loads that missed the cache took most of this
    // loop's time.
    w.words.clear();
    each_word(query, [&](std::size_t i, std::uint32_t word) {
        const std::uint32_t r = rank_of(index, word);
        if (r != no_rank) w.words.emplace_back(i, r);
    });
    const std::size_t words = w.words.size();
    for (std::size_t x = 0; x < words; ++x) {
        if (x + words_ahead < words) __builtin_prefetch(&index.word_starts[w.words[x + words_ahead].second]);
        if (x + words_ahead / 2 < words) {
            const std::uint32_t ahead = index.word_starts[w.words[x + words_ahead / 2].second];
            __builtin_prefetch(index.before.data() + ahead);
            __builtin_prefetch(index.places.data() + ahead);
        }
        const auto [i, r] = w.words[x];
        const std::uint32_t from = index.word_starts[r], to = index.word_starts[r + 1];
        const std::uint8_t c = letters_back(query, i);
        if (c == seed_no_letter_before) {
            take(from, to, i);
            continue;
        }
        // The places whose letters back are alike the query's continue a
        // run of shared words on their diagonal: left out.
        const auto first = index.before.begin();
        const auto same = std::equal_range(first + from, first + to, c);
        take(from, static_cast<std::uint32_t>(same.first - first), i);
        take(static_cast<std::uint32_t>(same.second - first), to, i);
    }
    extend_hits(index, g, query, mld, w, scores_of(masking));
    std::vector<best_match> found;
    found.reserve(w.touched.size());
    for (std::uint32_t t : w.touched) {
        found.push_back({static_cast<long long>(t), w.best[t]});
        w.best[t] = 0;
    }
    w.touched.clear();
    take_best(found, want, out);
}

// A pass per 11 bits of the keys, each a stable counting sort by those
// bits; a few hundred keys go to std::sort.
void sort_keys(std::vector<std::uint64_t>& keys, int bits, std::vector<std::uint64_t>& spare) {
    constexpr int digit = 11;
    if (keys.size() < 256) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    spare.resize(keys.size());
    std::vector<std::uint32_t> counts(std::size_t{1} << digit);
    for (int shift = 0; shift < bits; shift += digit) {
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t k : keys) ++counts[k >> shift & ((1u << digit) - 1)];
        std::uint32_t total = 0;
        for (std::uint32_t& c : counts) total += std::exchange(c, total);
        for (std::uint64_t k : keys) spare[counts[k >> shift & ((1u << digit) - 1)]++] = k;
        keys.swap(spare);
    }
}
