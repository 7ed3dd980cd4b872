#include "sweep.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "scorer.h"

error sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& kernel,
            const sweep_options& opt, const hits_fn& emit, std::vector<best_match>* target_best) {
    const target_set ts = prepare_targets(second, kernel);
    const std::size_t count = genome_size(first), targets = genome_size(second);
    const int threads = std::max(1, opt.threads);
    const std::size_t top = std::max<std::size_t>(1, opt.top);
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
    std::exception_ptr thrown;

    auto work = [&](int id) {
        try {
            query_scratch scratch;
            for (std::size_t h; !stop && (h = next++) < count;) {
                std::vector<best_match> hits;
                best_match* mine = target_best ? per_thread[id].data() : nullptr;
                const auto q = static_cast<long long>(h);
                score_query(ts, genome_seq(first, h), mld, scratch, [&](std::size_t k, std::int64_t score) {
                    if (score <= no_score) return;
                    keep_top(hits, top, static_cast<long long>(k), score);
                    if (mine && (mine[k].index < 0 || ranks_before(score, q, mine[k]))) mine[k] = {q, score};
                });
                std::string text = opt.render ? opt.render(h, hits) : std::string();
                std::lock_guard<std::mutex> lock(mutex);
                results[h] = std::move(hits);
                texts[h] = std::move(text);
                done[h] = 1;
                ready.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!thrown) thrown = std::current_exception();
            stop = true;
            ready.notify_all();
        }
    };
    std::vector<std::thread> pool;
    error failed;
    try {
        for (int i = 0; i < threads; ++i) pool.emplace_back(work, i);
        for (std::size_t h = 0; h < count && !failed; ++h) {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return done[h] != 0 || thrown; });
            if (thrown) break;
            std::vector<best_match> hits = std::move(results[h]);
            std::string text = std::move(texts[h]);
            lock.unlock();
            failed = emit(h, hits, text);
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thrown) thrown = std::current_exception();
    }
    stop = true;
    for (auto& t : pool) t.join();
    if (thrown) std::rethrow_exception(thrown);
    if (!failed && target_best) {
        target_best->assign(targets, best_match{-1, no_score});
        for (const auto& mine : per_thread)
            for (std::size_t k = 0; k < targets; ++k) {
                best_match& t = (*target_best)[k];
                if (mine[k].index >= 0 && (t.index < 0 || ranks_before(mine[k].score, mine[k].index, t))) t = mine[k];
            }
    }
    return failed;
}
