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

// The second genome ordered by length, so that the sequences comparable
// with a query form one run, with its class codes laid out in that order.
struct target_set {
    std::vector<std::size_t> index;     // genome index of the j-th shortest
    std::vector<std::int64_t> length;   // its length
    std::vector<std::size_t> start;     // where its codes begin in classes
    std::vector<std::uint8_t> classes;
};

target_set prepare_targets(const genome& g, bool with_classes) {
    target_set ts;
    const std::size_t count = genome_size(g);
    ts.index.resize(count);
    std::iota(ts.index.begin(), ts.index.end(), std::size_t{0});
    std::stable_sort(ts.index.begin(), ts.index.end(), [&](std::size_t a, std::size_t b) {
        return genome_seq(g, a).size() < genome_seq(g, b).size();
    });
    if (with_classes) ts.classes.reserve(g.bytes.size());
    for (std::size_t k : ts.index) {
        std::string_view t = genome_seq(g, k);
        ts.length.push_back(static_cast<std::int64_t>(t.size()));
        ts.start.push_back(ts.classes.size());
        if (with_classes)
            for (char c : t) ts.classes.push_back(letter_class(static_cast<unsigned char>(c)));
    }
    return ts;
}

// The best match of query s among the targets of comparable length.
best_match best_for(std::string_view s, const genome& second, const target_set& ts, std::int32_t mld,
                    const kernel_info& kernel, std::vector<std::uint8_t>& prof) {
    const std::int64_t n = static_cast<std::int64_t>(s.size());
    // Comparable lengths form one interval: shorter ones down to
    // n - bound(n), longer ones while bound(m) >= m - n (which only fails
    // more as m grows).
    auto first = std::lower_bound(ts.length.begin(), ts.length.end(), n - len_bound(n, 0, mld));
    auto last = std::partition_point(first, ts.length.end(), [&](std::int64_t m) {
        return m <= n || len_bound(n, m, mld) >= m - n;
    });
    best_match best{-1, no_score};
    if (first == last) return best;
    if (kernel.uses_profile) build_profile(s, prof);
    pair_view v{};
    v.s = s;
    v.n = n;
    v.mld = mld;
    v.rows = prof.data() + profile_pad;
    v.stride = n + 2 * profile_pad;
    for (auto it = first; it != last; ++it) {
        const std::size_t j = static_cast<std::size_t>(it - ts.length.begin());
        v.m = *it;
        diag_range r = admitted_diagonals(n, v.m, len_bound(n, v.m, mld));
        if (r.lo > r.hi) continue;
        v.lo = r.lo;
        v.hi = r.hi;
        v.t = genome_seq(second, ts.index[j]);
        v.t_classes = ts.classes.data() + ts.start[j];
        const std::int32_t score = kernel.fn(v);
        const long long k = static_cast<long long>(ts.index[j]);
        // Strictly greater wins, and of equal scores the lowest index: the
        // same pick as a scan in index order. no_score never wins.
        if (score > best.score || (score == best.score && best.index >= 0 && k < best.index))
            best = {k, score};
    }
    return best;
}

}  // namespace

bool sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& kernel,
           int threads, const std::function<bool(std::size_t, const best_match&)>& emit) {
    const target_set ts = prepare_targets(second, kernel.uses_profile);
    const std::size_t count = genome_size(first);
    std::vector<best_match> results(count);
    std::vector<char> done(count, 0);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&] {
        std::vector<std::uint8_t> prof;
        for (std::size_t h; !stop && (h = next++) < count;) {
            best_match b = best_for(genome_seq(first, h), second, ts, mld, kernel, prof);
            std::lock_guard<std::mutex> lock(mutex);
            results[h] = b;
            done[h] = 1;
            ready.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < std::max(1, threads); ++i) pool.emplace_back(work);

    bool ok = true;
    for (std::size_t h = 0; h < count && ok; ++h) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return done[h] != 0; });
        best_match b = results[h];
        lock.unlock();
        ok = emit(h, b);
    }
    stop = true;
    for (auto& t : pool) t.join();
    return ok;
}
