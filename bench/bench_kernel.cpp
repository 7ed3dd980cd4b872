// Throughput of each diagonal kernel on protein-like pairs, in GCUPS
// (residue pairs on admitted diagonals scored per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "kernel.h"
#include "pairhunt.h"
#include "score.h"

namespace {

std::string protein(std::mt19937& rng, std::size_t n) {
    static const char aa[] = "ACDEFGHIKLMNPQRSTVWY";
    std::string s(n, 'A');
    for (auto& c : s) c = aa[rng() % 20];
    return s;
}

// One query of length len against batch_lanes targets of lengths within mld.
void bm_kernel(benchmark::State& state, const kernel_info* k) {
    if (!kernel_supported(*k)) {
        state.SkipWithError("CPU lacks this instruction set");
        return;
    }
    const auto len = static_cast<std::size_t>(state.range(0));
    const auto mld = static_cast<std::int32_t>(state.range(1));
    std::mt19937 rng(42);
    const std::string s = protein(rng, len);
    std::vector<std::string> targets;
    for (int i = 0; i < batch_lanes; ++i) targets.push_back(protein(rng, len - len * mld / 300 + rng() % (len * mld / 150 + 1)));
    std::vector<std::vector<std::uint8_t>> classes;
    std::int64_t cells = 0;
    for (const auto& t : targets) {
        classes.emplace_back();
        for (char c : t) classes.back().push_back(letter_class(static_cast<unsigned char>(c)));
        cells += admitted_cells(static_cast<std::int64_t>(len), static_cast<std::int64_t>(t.size()), mld);
    }
    if (k->batch) {
        // The 64 targets are one batch, in length order as the sweep has them.
        std::sort(targets.begin(), targets.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        std::vector<std::string_view> views(targets.begin(), targets.end());
        std::vector<std::uint8_t> rows, cols;
        std::int64_t m[batch_lanes], lo[batch_lanes], hi[batch_lanes];
        std::int32_t best[batch_lanes];
        batch_view b{};
        b.q_rows = build_position_rows(s, rows);
        b.n = static_cast<std::int64_t>(len);
        b.width = static_cast<std::int64_t>(targets.back().size());
        std::uint8_t* c = aligned_bytes(cols, static_cast<std::size_t>(b.width) * batch_lanes);
        build_target_columns(views, b.width, c);
        b.t_cols = c;
        for (int j = 0; j < batch_lanes; ++j) {
            m[j] = static_cast<std::int64_t>(targets[j].size());
            diag_range r = admitted_diagonals(b.n, m[j], len_bound(b.n, m[j], mld));
            lo[j] = r.lo;
            hi[j] = r.hi;
        }
        b.m = m;
        b.lo = lo;
        b.hi = hi;
        b.best = best;
        for (auto _ : state) {
            k->batch(b);
            benchmark::DoNotOptimize(best);
        }
    } else {
        std::vector<std::uint8_t> prof;
        build_profile(s, prof);
        for (auto _ : state) {
            for (std::size_t i = 0; i < targets.size(); ++i) {
                pair_view v{};
                v.s = s;
                v.t = targets[i];
                v.n = static_cast<std::int64_t>(s.size());
                v.m = static_cast<std::int64_t>(targets[i].size());
                v.rows = prof.data() + profile_pad;
                v.stride = v.n + 2 * profile_pad;
                v.t_classes = classes[i].data();
                v.mld = mld;
                diag_range r = admitted_diagonals(v.n, v.m, len_bound(v.n, v.m, mld));
                if (r.lo > r.hi) continue;
                v.lo = r.lo;
                v.hi = r.hi;
                benchmark::DoNotOptimize(k->fn(v));
            }
        }
    }
    state.counters["GCUPS"] = benchmark::Counter(static_cast<double>(cells) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

const int registered = [] {
    for (const auto& k : all_kernels())
        benchmark::RegisterBenchmark(("kernel/" + std::string(k.name)).c_str(), bm_kernel, &k)
            ->ArgsProduct({{100, 450, 2000}, {20, 50}})
            ->ArgNames({"len", "mld"});
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
