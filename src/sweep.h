// The all-against-all sweep: every first-genome sequence against every
// comparable second-genome sequence, on several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel.h"
#include "pairhunt.h"

struct best_match {
    long long index;      // in the second genome; -1 when nothing was comparable
    std::int32_t score;   // no_score when nothing was comparable
};

inline bool operator==(const best_match& a, const best_match& b) { return a.index == b.index && a.score == b.score; }

// The CPUs this process may run on (its affinity mask).
int available_cpus();

struct sweep_options {
    int threads = 1;
    std::size_t top = 1;  // best targets kept per query
    // Turns a query's hits into text on the worker thread that found them,
    // so that the in-order writer only writes. May be empty.
    std::function<std::string(std::size_t, const std::vector<best_match>&)> render;
};

// Receives a query's index, its best targets, best first (empty when no
// target was comparable), and what render made of them; returns false to
// stop the sweep.
using hits_fn = std::function<bool(std::size_t, const std::vector<best_match>&, const std::string&)>;

// Finds each first-genome sequence's best opt.top matches in the second
// genome: higher scores first, of equal scores the lower index, never a
// pair that scores no_score. Hands them to emit in genome order, each as
// soon as it and all before it are known, and stops early, returning false,
// once emit returns false. With target_best, also finds each second-genome
// sequence's best query by the same rule (index -1 when it has none).
bool sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& kernel,
           const sweep_options& opt, const hits_fn& emit, std::vector<best_match>* target_best = nullptr);
