// Throughput, at every level, of the alignment that reported gapped hits
// get (the walk back included; in blocks worked out again, as long pairs
// get it) and
// of the vector gapped scorer, on homologous protein pairs: a random
// protein and a copy of it with a substitution every fifth residue and an
// indel every fiftieth; of the plain forms; and of a level's local-
// alignment batch path, on a query and 64 unrelated targets of the same
// length. Counter: GCUPS (cells of the full matrices a second).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "gapped/alignment.h"
#include "gapped/striped.h"
#include "kernels/kernel.h"
#include "support.h"

namespace {

std::string mutated(std::mt19937& rng, const std::string& s) {
    static const char aa[] = "ACDEFGHIKLMNPQRSTVWY";
    std::string t;
    for (char c : s) {
        const auto r = rng() % 100;
        if (r < 1) continue;                               // deletion
        if (r < 2) t += aa[rng() % 20];                    // insertion
        t += r < 22 ? aa[rng() % 20] : c;                  // substitution
    }
    return t;
}

template <typename Run>
void bm_pair(benchmark::State& state, const kernel_info* level, Run run) {
    if (!kernel_supported(*level)) {
        state.SkipWithError("this CPU cannot run this level");
        return;
    }
    std::mt19937 rng(7);
    const std::string s = random_protein(rng, static_cast<std::size_t>(state.range(0)));
    const std::string t = mutated(rng, s);
    const gap_costs costs;
    const std::int64_t score = gotoh_score(s, t, costs);  // known to the alignment, as the reported hit's is
    for (auto _ : state) benchmark::DoNotOptimize(run(s, t, costs, *level, score));
    state.counters["GCUPS"] = benchmark::Counter(static_cast<double>(s.size() * t.size()) * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Each run is told the pair's score, which only the alignments take.
using pair_run = std::int64_t (*)(const std::string&, const std::string&, const gap_costs&, const kernel_info&,
                                  std::int64_t);

const pair_run align = [](const std::string& s, const std::string& t, const gap_costs& c, const kernel_info& k,
                          std::int64_t score) { return align_scored(s, t, c, k, score).score; };
const pair_run align_in_blocks = [](const std::string& s, const std::string& t, const gap_costs& c,
                                    const kernel_info& k, std::int64_t score) {
    return align_scored(s, t, c, k, score, 0).score;
};
const pair_run align_plain = [](const std::string& s, const std::string& t, const gap_costs& c, const kernel_info&,
                                std::int64_t) { return align_gapped_plain(s, t, c).score; };
const pair_run plain_score = [](const std::string& s, const std::string& t, const gap_costs& c, const kernel_info&,
                                std::int64_t) { return gotoh_score(s, t, c); };
const pair_run vector_score = [](const std::string& s, const std::string& t, const gap_costs& c, const kernel_info& k,
                                 std::int64_t) { return gapped_score(prepare_gapped_query(s, k), t, c); };

void bm_local_batch(benchmark::State& state, const kernel_info* k) {
    if (!kernel_supported(*k)) {
        state.SkipWithError("this CPU cannot run this level");
        return;
    }
    std::mt19937 rng(7);
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string s = random_protein(rng, length);
    std::vector<std::string> targets;
    for (int j = 0; j < batch_lanes; ++j) targets.push_back(random_protein(rng, length));
    const std::vector<std::string_view> views(targets.begin(), targets.end());
    local_batch_setup b;
    set_up_local_batch(b, s, views, gap_costs{}, no_floor, ~std::uint64_t{0});
    for (auto _ : state) {
        k->local(b.v);
        benchmark::DoNotOptimize(b.best);
    }
    state.counters["GCUPS"] = benchmark::Counter(static_cast<double>(length * length * batch_lanes) * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Each family at each level: the pair runs at 450 and 2,000 residues, the
// local batch (where a level has one) at 100, 450 and 2,000.
const int registered = [] {
    const std::pair<const char*, pair_run> runs[] = {{"align", align},
                                                     {"align_in_blocks", align_in_blocks},
                                                     {"vector_score", vector_score}};
    for (const kernel_info& k : all_kernels()) {
        for (const auto& [name, run] : runs)
            benchmark::RegisterBenchmark((std::string(name) + "/" + k.name).c_str(),
                                         [run = run, &k](benchmark::State& state) { bm_pair(state, &k, run); })
                ->Arg(450)->Arg(2000)->ArgName("len");
        if (k.local)
            benchmark::RegisterBenchmark((std::string("local_batch/") + k.name).c_str(), bm_local_batch, &k)
                ->Arg(100)->Arg(450)->Arg(2000)->ArgName("len");
    }
    // The plain forms, which no level changes.
    for (const auto& [name, run] : {std::pair<const char*, pair_run>{"align_plain", align_plain}, {"plain_score", plain_score}})
        benchmark::RegisterBenchmark(name, [run = run](benchmark::State& state) { bm_pair(state, &best_kernel(), run); })
            ->Arg(450)->Arg(2000)->ArgName("len");
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
