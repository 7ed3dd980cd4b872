#include "search/targets.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// For each byte, what a position row of it holds (see batch_view): its
// score against a letter of each class, biased, score_bias against
// other_class and the masked classes, 0 beyond. Profiles take their rows
// from it too. With masking, the rows the gapped scorers read: scores of
// masked copies, the masked classes' too.
using position_row = std::array<std::uint8_t, batch_lanes>;
using position_table = std::array<position_row, 256>;
position_table make_position_rows(bool masking) {
    position_table table{};
    const byte_table& score = scores_of(masking);
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < masked_class_first + 26; ++c)
            if (byte_of_class(c) >= 0) table[b][c] = static_cast<std::uint8_t>(score_bias + score[b][byte_of_class(c)]);
    return table;
}
const position_table& position_rows_of_bytes(bool masking = false) {
    static const position_table plain = make_position_rows(false), masked = make_position_rows(true);
    return masking ? masked : plain;
}

// Each byte's best score against any byte.
using best_table = std::array<std::int32_t, 256>;
best_table make_best_scores(bool masking) {
    best_table table{};
    const byte_table& score = scores_of(masking);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) table[a] = std::max(table[a], score[a][c]);
    return table;
}
const best_table& best_scores_of_bytes(bool masking = false) {
    static const best_table plain = make_best_scores(false), masked = make_best_scores(true);
    return masking ? masked : plain;
}

using class_table = std::array<std::uint8_t, 256>;
class_table make_classes(bool masking) {
    class_table table{};
    for (int b = 0; b < 256; ++b) table[b] = letter_class(static_cast<unsigned char>(b), masking);
    return table;
}
const class_table& classes_of_bytes(bool masking = false) {
    static const class_table plain = make_classes(false), masked = make_classes(true);
    return masking ? masked : plain;
}

}  // namespace

std::int64_t best_total(std::string_view s, bool masking) {
    std::int64_t total = 0;
    const auto& best = best_scores_of_bytes(masking);
    for (char c : s) total += best[static_cast<unsigned char>(c)];
    return total;
}

const std::int32_t* best_prefix_of(std::string_view s, std::vector<std::int32_t>& best) {
    if (static_cast<std::int64_t>(s.size()) > profile_length_limit) return nullptr;
    const auto& best_of = best_scores_of_bytes();
    best.assign(1, 0);
    for (char c : s) best.push_back(best.back() + best_of[static_cast<unsigned char>(c)]);
    return best.data();
}

std::uint8_t* aligned_bytes(std::vector<std::uint8_t>& buf, std::size_t bytes) {
    buf.resize(bytes + 64);
    const auto address = reinterpret_cast<std::uintptr_t>(buf.data());
    return buf.data() + ((64 - address % 64) % 64);
}

const std::uint8_t* build_profile(std::string_view s, std::vector<std::uint8_t>& prof) {
    const std::size_t n = s.size(), stride = n + 2 * profile_pad;
    prof.assign(letter_classes * stride, score_bias);
    const auto& table = position_rows_of_bytes();
    for (int c = 0; c < 26; ++c) {
        std::uint8_t* row = prof.data() + c * stride + profile_pad;
        for (std::size_t p = 0; p < n; ++p) row[p] = table[static_cast<unsigned char>(s[p])][c];
    }
    return prof.data() + profile_pad;
}

const std::uint8_t* build_position_rows(std::string_view s, std::vector<std::uint8_t>& rows, bool masking) {
    const std::size_t count = static_cast<std::size_t>(batch_rows_before) + s.size() + batch_rows_after;
    std::uint8_t* all = aligned_bytes(rows, count * batch_lanes);
    std::memset(all, 0, count * batch_lanes);
    std::uint8_t* out = all + batch_rows_before * batch_lanes;
    const auto& table = position_rows_of_bytes(masking);
    for (std::size_t p = 0; p < s.size(); ++p)
        std::memcpy(out + p * batch_lanes, table[static_cast<unsigned char>(s[p])].data(), batch_lanes);
    return out;
}

std::size_t column_rows(std::int64_t width) { return static_cast<std::size_t>(width) + batch_tile; }

void build_target_columns(const std::string_view* targets, std::size_t count, std::int64_t width, std::uint8_t* out,
                          bool masking) {
    const auto& classes = classes_of_bytes(masking);
    // Row by row, so that the writes run in order.
    for (std::size_t q = 0; q < static_cast<std::size_t>(width); ++q) {
        std::uint8_t* row = out + q * batch_lanes;
        for (std::size_t j = 0; j < batch_lanes; ++j)
            row[j] = j < count && q < targets[j].size() ? classes[static_cast<unsigned char>(targets[j][q])] : other_class;
    }
    std::memset(out + width * batch_lanes, pad_class, batch_tile * batch_lanes);
}

target_set prepare_targets(const genome& g, const kernel_info& kernel, bool masking) {
    target_set ts;
    ts.g = &g;
    ts.kernel = &kernel;
    const std::size_t count = genome_size(g);
    ts.index.resize(count);
    std::iota(ts.index.begin(), ts.index.end(), std::size_t{0});
    std::stable_sort(ts.index.begin(), ts.index.end(), [&](std::size_t a, std::size_t b) {
        return genome_seq(g, a).size() < genome_seq(g, b).size();
    });
    for (std::size_t k : ts.index) {
        ts.length.push_back(static_cast<std::int64_t>(genome_seq(g, k).size()));
        ts.best.push_back(best_total(genome_seq(g, k), masking));
    }
    if (kernel.family == kernel_family::batch) {
        // Batch b holds the targets b * 64 .. b * 64 + 63; its width is its
        // last (longest) target's length. Batches too wide for the kernel
        // get no columns.
        std::size_t total = 0;
        for (std::size_t first = 0; first < count; first += batch_lanes) {
            ts.start.push_back(total);
            const std::int64_t width = ts.length[std::min(count, first + batch_lanes) - 1];
            if (width <= batch_length_limit) total += column_rows(width) * batch_lanes;
        }
        const auto aligned = static_cast<std::size_t>(aligned_bytes(ts.codes, total) - ts.codes.data());
        for (std::size_t first = 0, b = 0; first < count; first += batch_lanes, ++b) {
            ts.start[b] += aligned;
            const std::size_t last = std::min(count, first + batch_lanes);
            if (ts.length[last - 1] > batch_length_limit) continue;
            std::string_view targets[batch_lanes];
            for (std::size_t j = first; j < last; ++j) targets[j - first] = genome_seq(g, ts.index[j]);
            build_target_columns(targets, last - first, ts.length[last - 1], ts.codes.data() + ts.start[b], masking);
        }
    } else if (kernel.family == kernel_family::profile) {
        ts.codes.reserve(g.bytes.size());
        const auto& classes = classes_of_bytes();
        for (std::size_t k : ts.index) {
            ts.start.push_back(ts.codes.size());
            for (char c : genome_seq(g, k)) ts.codes.push_back(classes[static_cast<unsigned char>(c)]);
        }
    }
    return ts;
}

namespace {

// The targets comparable with a query of length n, as positions first..
// last-1 in ts: shorter ones down to n - bound(n), longer ones while
// bound(m) >= m - n (which only fails more as m grows); nearest: the first
// of them at least n long, where a nearest-first visit starts.
struct comparable_run {
    std::size_t first, last, nearest;
};

comparable_run comparable(const target_set& ts, std::int64_t n, std::int32_t mld) {
    const auto begin = ts.length.begin();
    const auto first = std::lower_bound(begin, ts.length.end(), n - len_bound(n, 0, mld));
    const auto last = std::partition_point(first, ts.length.end(),
                                           [&](std::int64_t m) { return comparable_lengths(n, m, mld); });
    const auto nearest = std::lower_bound(first, last, n);
    return {static_cast<std::size_t>(first - begin), static_cast<std::size_t>(last - begin),
            static_cast<std::size_t>(nearest - begin)};
}

// Visits first..last-1 (positions of ts, or batches) nearest first: from
// start outward, always on the side whose next one is nearer by distance.
template <typename Distance, typename Visit>
void nearest_first(std::size_t first, std::size_t last, std::size_t start, Distance distance, Visit visit) {
    std::size_t left = start, right = start;  // left..right-1 visited
    while (left > first || right < last) {
        const bool go_left = left > first && (right == last || distance(left - 1) <= distance(right));
        visit(go_left ? --left : right++);
    }
}

// Visits the batches of ts that hold positions of run, nearest in length
// to n first: visit(batch, base, end) for the batch of positions
// base..end-1.
template <typename Visit>
void batches_nearest_first(const target_set& ts, std::int64_t n, const comparable_run& run, Visit visit) {
    if (run.first == run.last) return;
    const std::size_t count = ts.length.size();
    // A batch's distance: how far its nearest length lies from the query's.
    auto distance = [&](std::size_t batch) {
        const std::int64_t shortest = ts.length[batch * batch_lanes];
        const std::int64_t longest = ts.length[std::min(count, (batch + 1) * batch_lanes) - 1];
        return n < shortest ? shortest - n : n > longest ? n - longest : 0;
    };
    const std::size_t first_batch = run.first / batch_lanes, end_batch = (run.last - 1) / batch_lanes + 1;
    nearest_first(first_batch, end_batch, std::min(run.nearest, run.last - 1) / batch_lanes, distance,
                  [&](std::size_t batch) {
                      const std::size_t base = batch * batch_lanes;
                      visit(batch, base, std::min(count, base + batch_lanes));
                  });
}

}  // namespace

void visit_comparable(const target_set& ts, std::int64_t n, std::int32_t mld,
                      const std::function<void(const comparable_group&)>& visit) {
    const comparable_run run = comparable(ts, n, mld);
    if (ts.kernel->family != kernel_family::batch) {
        nearest_first(run.first, run.last, run.nearest, [&](std::size_t j) { return std::abs(ts.length[j] - n); },
                      [&](std::size_t j) { visit({j, 1, 1, nullptr, ts.length[j]}); });
        return;
    }
    batches_nearest_first(ts, n, run, [&](std::size_t batch, std::size_t base, std::size_t end) {
        comparable_group g{base, end - base, 0, nullptr, ts.length[end - 1]};
        for (std::size_t p = std::max(base, run.first); p < std::min(end, run.last); ++p) g.comparable |= std::uint64_t{1} << (p - base);
        if (g.width <= batch_length_limit) g.columns = ts.codes.data() + ts.start[batch];
        visit(g);
    });
}

pair_view pair_view_of(std::int64_t n, const std::int32_t* q_best, std::int64_t* cells) {
    pair_view v{};
    v.n = n;
    v.stride = n + 2 * profile_pad;
    v.q_best = q_best;
    v.cells = cells;
    return v;
}

batch_view batch_view_of(const std::uint8_t* q_rows, std::int64_t n, const std::int32_t* q_best, std::int64_t* m,
                         std::int64_t* lo, std::int64_t* hi, std::int32_t* best, std::int64_t* cells) {
    batch_view b{};
    b.q_rows = q_rows;
    b.n = n;
    b.q_best = q_best;
    b.m = m;
    b.lo = lo;
    b.hi = hi;
    b.best = best;
    b.cells = cells;
    return b;
}

void take_batch(batch_view& b, const std::uint8_t* columns, std::int64_t width, std::int64_t d_lo, std::int64_t d_hi,
                std::int64_t floor, std::vector<std::uint8_t>& buf) {
    b.t_cols = columns;
    b.width = width;
    b.d_lo = d_lo;
    b.d_hi = d_hi;
    b.floor = floor;
    b.scratch = aligned_bytes(buf, batch_scratch(d_hi - d_lo + 1).bytes);
}

local_batch_view local_batch_view_of(const std::uint8_t* q_rows, std::int64_t n, const std::uint8_t* columns,
                                     std::int64_t width, const gap_costs& costs, std::int64_t floor, std::uint64_t live,
                                     std::vector<std::uint8_t>& buf, std::int32_t* best) {
    local_batch_view v{};
    v.q_rows = q_rows;
    v.n = n;
    v.t_cols = columns;
    v.width = width;
    v.first_gap = static_cast<std::uint8_t>(costs.first());
    v.extend = static_cast<std::uint8_t>(costs.extend);
    v.floor = floor;
    v.live = live;
    v.scratch = aligned_bytes(buf, static_cast<std::size_t>(local_scratch_bytes(n, width)));
    v.best = best;
    return v;
}
