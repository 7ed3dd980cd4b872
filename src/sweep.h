// The all-against-all sweep: every first-genome sequence against every
// comparable second-genome sequence, on several threads.
#pragma once

#include <cstdint>
#include <functional>

#include "kernel.h"
#include "pairhunt.h"

struct best_match {
    long long index;      // in the second genome; -1 when nothing was comparable
    std::int32_t score;   // no_score when nothing was comparable
};

// The CPUs this process may run on (its affinity mask).
int available_cpus();

// Finds each first-genome sequence's best match in the second genome: the
// highest score, of equal scores the lowest index. Hands the results to emit
// in genome order, each as soon as it and all before it are known, and
// stops early, returning false, once emit returns false.
bool sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& kernel,
           int threads, const std::function<bool(std::size_t, const best_match&)>& emit);
