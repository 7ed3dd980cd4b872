#include "run/sweep.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>


namespace {

// How far the workers may run ahead of the writer, in queries per thread:
// finished queries wait in a ring of this many slots per thread.
constexpr std::size_t queries_ahead_per_thread = 2048;

// A worker takes consecutive queries until they hold this many residues
// (or it has this many), so that short ones are not handed out one by one.
constexpr std::size_t chunk_residues = 256;
constexpr std::size_t chunk_queries = 512;

struct slot {
    bool done = false;
    std::vector<best_match> hits;
    std::string text;
};

}  // namespace

error sweep(const genome& first, const stage& st, const sweep_options& opt, const hits_fn& emit) {
    const std::size_t count = genome_size(first);
    if (count == 0) return {};
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, opt.threads)), count);
    const std::size_t top = std::max<std::size_t>(1, opt.top);
    const std::size_t window = std::min(count, threads * queries_ahead_per_thread);
    std::vector<slot> ring(window);

    std::mutex mutex;
    std::condition_variable finished, room;
    std::size_t next = 0, written = 0;
    bool stop = false;
    std::exception_ptr thrown;

    auto work = [&] {
        try {
            stage_worker worker = st.worker();
            std::vector<slot> chunk;
            for (;;) {
                std::size_t begin, end;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    room.wait(lock, [&] { return stop || next == count || next < written + window; });
                    if (stop || next == count) {
                        lock.unlock();
                        worker.done();
                        return;
                    }
                    begin = end = next;
                    for (std::size_t residues = 0; end < std::min(count, written + window) &&
                                                   end - begin < chunk_queries && residues < chunk_residues;)
                        residues += genome_seq(first, end++).size();
                    next = end;
                }
                chunk.resize(end - begin);
                for (std::size_t h = begin; h < end; ++h) {
                    std::vector<best_match>& hits = chunk[h - begin].hits;
                    const std::int64_t least = opt.least_reported ? opt.least_reported(h) : no_score + 1;
                    worker.search({genome_seq(first, h), top, least, opt.prune}, hits);
                    if (opt.render) chunk[h - begin].text = opt.render(h, hits);
                }
                std::lock_guard<std::mutex> lock(mutex);
                for (std::size_t h = begin; h < end; ++h) {
                    slot& s = ring[h % window];
                    s = std::move(chunk[h - begin]);
                    s.done = true;
                    chunk[h - begin] = slot{};
                }
                finished.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!thrown) thrown = std::current_exception();
            stop = true;
            finished.notify_all();
            room.notify_all();
        }
    };

    std::vector<std::thread> pool;
    error failed;
    try {
        for (std::size_t i = 0; i < threads; ++i) pool.emplace_back(work);
        for (std::size_t h = 0; h < count && !failed; ++h) {
            std::unique_lock<std::mutex> lock(mutex);
            slot& s = ring[h % window];
            if (!s.done && opt.idle) {
                // Nothing more to hand on until a worker finishes.
                lock.unlock();
                if ((failed = opt.idle())) break;
                lock.lock();
            }
            finished.wait(lock, [&] { return s.done || thrown; });
            if (thrown) break;
            slot taken = std::move(s);
            s = slot{};
            written = h + 1;
            room.notify_all();
            lock.unlock();
            failed = emit(h, taken.hits, taken.text);
            if (!failed && opt.progress) opt.progress(h + 1);
        }
        if (!failed && opt.idle) failed = opt.idle();
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thrown) thrown = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        room.notify_all();
    }
    for (auto& t : pool) t.join();
    if (thrown) std::rethrow_exception(thrown);
    return failed;
}

error reciprocal_sweep(const genome& first, const genome& second, const stage& forward, const stage& backward,
                       const sweep_options& opt, const hits_fn& emit) {
    // Each way its own one-way run of best hits: forward under the caller's
    // cut-offs (which a pair must pass), backward under none.
    auto best_hits = [&](const genome& queries, const stage& st, sweep_options each, std::vector<best_match>& best) {
        each.top = 1;
        each.render = nullptr;
        best.assign(genome_size(queries), best_match{-1, no_score});
        return sweep(queries, st, each, [&](std::size_t h, const std::vector<best_match>& hits, const std::string&) {
            if (!hits.empty()) best[h] = hits.front();
            return error{};
        });
    };
    sweep_options back = opt;
    back.least_reported = nullptr;
    back.idle = nullptr;
    back.progress = nullptr;
    std::vector<best_match> best_target, best_query;
    if (error e = best_hits(first, forward, opt, best_target)) return e;
    if (error e = best_hits(second, backward, back, best_query)) return e;
    for (std::size_t h = 0; h < best_target.size(); ++h) {
        const best_match& b = best_target[h];
        if (b.index < 0 || best_query[static_cast<std::size_t>(b.index)].index != static_cast<long long>(h)) continue;
        if (error e = emit(h, {b}, opt.render ? opt.render(h, {b}) : std::string())) return e;
    }
    return opt.idle ? opt.idle() : error{};
}
