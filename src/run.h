// One comparison of two genomes, as both front ends run it: the stage
// the options choose.
#pragma once

#include <cstdint>

#include "diagonal_stage.h"
#include "gapped_stage.h"
#include "genome.h"
#include "kernel.h"
#include "stage.h"

// What the stages of a run counted.
struct run_counts {
    diagonal_stats diagonal;
    gapped_stats gapped;
};

// The stage of a comparison of first against second under mld at level:
// the gapped stage of g, or the diagonal stage when g is off. It counts
// into counts, which must outlive it, as the genomes must.
stage stage_for(const genome& first, const genome& second, std::int32_t mld, const kernel_info& level,
                const gapped_settings& g, run_counts& counts);
