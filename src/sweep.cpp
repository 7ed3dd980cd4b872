#include "sweep.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

#include "score.h"

int available_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// Position rows and class columns take 64 bytes per position, so a batch
// kernel takes only sequences up to this long: then the columns hold at most
// 64 * 65536 bytes more than the residues, and a query's rows at most that.
// A longer sequence (longer than any known protein) is scored by the plain
// scorer instead.
constexpr std::int64_t batch_length_limit = std::int64_t{1} << 16;

// The second genome ordered by length, so that the sequences comparable
// with a query form one run, laid out in that order for the kernel in use:
// class codes back to back for the pair kernels, class columns in batches of
// batch_lanes for the batch kernels.
struct target_set {
    std::vector<std::size_t> index;     // genome index of the j-th shortest
    std::vector<std::int64_t> length;   // its length
    std::vector<std::size_t> start;     // where its codes (or its batch's columns) begin
    std::vector<std::uint8_t> codes;
    const std::uint8_t* columns = nullptr;  // 64-byte aligned, within codes
};

target_set prepare_targets(const genome& g, const kernel_info& kernel) {
    target_set ts;
    const std::size_t count = genome_size(g);
    ts.index.resize(count);
    std::iota(ts.index.begin(), ts.index.end(), std::size_t{0});
    std::stable_sort(ts.index.begin(), ts.index.end(), [&](std::size_t a, std::size_t b) {
        return genome_seq(g, a).size() < genome_seq(g, b).size();
    });
    for (std::size_t k : ts.index) ts.length.push_back(static_cast<std::int64_t>(genome_seq(g, k).size()));
    if (kernel.batch) {
        // Batch b holds the targets b * 64 .. b * 64 + 63; its width is its
        // last (longest) target's length.
        std::size_t total = 0;
        for (std::size_t first = 0; first < count; first += batch_lanes) {
            ts.start.push_back(total);
            std::int64_t width = ts.length[std::min(count, first + batch_lanes) - 1];
            if (width <= batch_length_limit) total += static_cast<std::size_t>(width) * batch_lanes;
        }
        std::uint8_t* cols = aligned_bytes(ts.codes, total);
        ts.columns = cols;
        for (std::size_t first = 0, b = 0; first < count; first += batch_lanes, ++b) {
            const std::size_t last = std::min(count, first + batch_lanes);
            if (ts.length[last - 1] > batch_length_limit) continue;
            std::vector<std::string_view> targets;
            for (std::size_t j = first; j < last; ++j) targets.push_back(genome_seq(g, ts.index[j]));
            build_target_columns(targets, ts.length[last - 1], cols + ts.start[b]);
        }
    } else if (kernel.uses_profile) {
        ts.codes.reserve(g.bytes.size());
        for (std::size_t k : ts.index) {
            ts.start.push_back(ts.codes.size());
            for (char c : genome_seq(g, k)) ts.codes.push_back(letter_class(static_cast<unsigned char>(c)));
        }
    }
    return ts;
}

// Higher scores first, and of equal scores the lower index: the order a
// scan in index order with a strictly-greater test gives.
bool before(std::int32_t score, long long index, const best_match& other) {
    return score > other.score || (score == other.score && index < other.index);
}

// What one query's sweep collects: its best targets, and optionally each
// target's best query so far (in this thread).
struct query_hits {
    long long query;
    std::size_t top;
    std::vector<best_match> hits;   // best first, at most top
    best_match* target_best;        // per target, or nullptr
};

// Takes the score of query q.query against target k into account. A pair
// that scores no_score is never a hit.
void consider(query_hits& q, long long k, std::int32_t score) {
    if (score <= no_score) return;
    if (q.hits.size() < q.top || before(score, k, q.hits.back())) {
        auto at = std::partition_point(q.hits.begin(), q.hits.end(), [&](const best_match& b) { return !before(score, k, b); });
        q.hits.insert(at, best_match{k, score});
        if (q.hits.size() > q.top) q.hits.pop_back();
    }
    if (q.target_best) {
        best_match& t = q.target_best[k];
        if (t.index < 0 || before(score, q.query, t)) t = {q.query, score};
    }
}

// Scratch space of one worker thread.
struct scratch {
    std::vector<std::uint8_t> prof;
    std::int64_t m[batch_lanes], lo[batch_lanes], hi[batch_lanes];
    std::int32_t best[batch_lanes];
};

// The targets comparable with a query of length n, as positions in ts:
// shorter ones down to n - bound(n), longer ones while bound(m) >= m - n
// (which only fails more as m grows).
std::pair<std::size_t, std::size_t> comparable(const target_set& ts, std::int64_t n, std::int32_t mld) {
    auto first = std::lower_bound(ts.length.begin(), ts.length.end(), n - len_bound(n, 0, mld));
    auto last = std::partition_point(first, ts.length.end(), [&](std::int64_t m) {
        return m <= n || len_bound(n, m, mld) >= m - n;
    });
    return {static_cast<std::size_t>(first - ts.length.begin()), static_cast<std::size_t>(last - ts.length.begin())};
}

void hits_by_batches(std::string_view s, const genome& second, const target_set& ts, std::int32_t mld,
                     const kernel_info& kernel, scratch& w, query_hits& best) {
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    const auto [first, last] = comparable(ts, n, mld);
    if (first == last) return;
    batch_view b{};
    if (n <= batch_length_limit) b.q_rows = build_position_rows(s, w.prof);
    b.n = n;
    b.m = w.m;
    b.lo = w.lo;
    b.hi = w.hi;
    b.best = w.best;
    for (std::size_t batch = first / batch_lanes; batch * batch_lanes < last; ++batch) {
        const std::size_t base = batch * batch_lanes;
        const std::size_t end = std::min(ts.length.size(), base + batch_lanes);
        b.width = ts.length[end - 1];
        b.t_cols = ts.columns + ts.start[batch];
        for (std::size_t j = 0; j < batch_lanes; ++j) {
            w.lo[j] = 1;
            w.hi[j] = 0;
            w.m[j] = base + j < end ? ts.length[base + j] : 0;
            if (base + j < first || base + j >= last) continue;
            diag_range r = admitted_diagonals(n, w.m[j], len_bound(n, w.m[j], mld));
            w.lo[j] = r.lo;
            w.hi[j] = r.hi;
        }
        const bool fits = n <= batch_length_limit && b.width <= batch_length_limit;
        if (fits) kernel.batch(b);
        for (std::size_t j = 0; j < batch_lanes; ++j) {
            if (w.lo[j] > w.hi[j]) continue;
            const std::size_t k = ts.index[base + j];
            consider(best, static_cast<long long>(k),
                     fits ? w.best[j] : fasta_score_plain(s, genome_seq(second, k), mld));
        }
    }
}

void hits_by_pairs(std::string_view s, const genome& second, const target_set& ts, std::int32_t mld,
                   const kernel_info& kernel, scratch& w, query_hits& best) {
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    const auto [first, last] = comparable(ts, n, mld);
    if (first == last) return;
    if (kernel.uses_profile) build_profile(s, w.prof);
    pair_view v{};
    v.s = s;
    v.n = n;
    v.mld = mld;
    v.rows = w.prof.data() + profile_pad;
    v.stride = n + 2 * profile_pad;
    for (std::size_t j = first; j < last; ++j) {
        v.m = ts.length[j];
        diag_range r = admitted_diagonals(n, v.m, len_bound(n, v.m, mld));
        if (r.lo > r.hi) continue;
        v.lo = r.lo;
        v.hi = r.hi;
        v.t = genome_seq(second, ts.index[j]);
        if (kernel.uses_profile) v.t_classes = ts.codes.data() + ts.start[j];
        consider(best, static_cast<long long>(ts.index[j]), kernel.fn(v));
    }
}

}  // namespace

bool sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& kernel,
           const sweep_options& opt, const hits_fn& emit, std::vector<best_match>* target_best) {
    const target_set ts = prepare_targets(second, kernel);
    const std::size_t count = genome_size(first), targets = genome_size(second);
    const int threads = std::max(1, opt.threads);
    std::vector<std::vector<best_match>> results(count);
    std::vector<std::string> texts(count);
    std::vector<char> done(count, 0);
    // Each thread's best query per target, merged at the end.
    std::vector<std::vector<best_match>> per_thread(target_best ? threads : 0,
                                                    std::vector<best_match>(targets, best_match{-1, no_score}));
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&](int id) {
        scratch w;
        for (std::size_t h; !stop && (h = next++) < count;) {
            const std::string_view s = genome_seq(first, h);
            query_hits q{static_cast<long long>(h), std::max<std::size_t>(1, opt.top), {},
                         target_best ? per_thread[id].data() : nullptr};
            if (kernel.batch) hits_by_batches(s, second, ts, mld, kernel, w, q);
            else hits_by_pairs(s, second, ts, mld, kernel, w, q);
            std::string text = opt.render ? opt.render(h, q.hits) : std::string();
            std::lock_guard<std::mutex> lock(mutex);
            results[h] = std::move(q.hits);
            texts[h] = std::move(text);
            done[h] = 1;
            ready.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(work, i);

    bool ok = true;
    for (std::size_t h = 0; h < count && ok; ++h) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return done[h] != 0; });
        std::vector<best_match> hits = std::move(results[h]);
        std::string text = std::move(texts[h]);
        lock.unlock();
        ok = emit(h, hits, text);
    }
    stop = true;
    for (auto& t : pool) t.join();
    if (ok && target_best) {
        target_best->assign(targets, best_match{-1, no_score});
        for (const auto& mine : per_thread)
            for (std::size_t k = 0; k < targets; ++k) {
                best_match& t = (*target_best)[k];
                if (mine[k].index >= 0 && (t.index < 0 || before(mine[k].score, mine[k].index, t))) t = mine[k];
            }
    }
    return ok;
}
