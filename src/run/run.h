// One comparison of two genomes, as both front ends run it (the command
// line writes its report, the Python module makes arrays): the stage the
// options choose, the sweep, and the hits that pass the cut-offs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "diagonal/diagonal_stage.h"
#include "base/error.h"
#include "gapped/gapped_stage.h"
#include "io/genome.h"
#include "run/inputs.h"
#include "kernels/kernel.h"
#include "run/options.h"
#include "report/report.h"
#include "search/stage.h"
#include "run/sweep.h"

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

// What the hits of a comparison of in's genomes, as opt asks, at level,
// are read against: the genomes, mld, the search space, the scores' kind
// and gap costs, and the level that aligns them.
report_context context_of(const run_options& opt, const inputs& in, const kernel_info& level);

// Where a comparison's hits go, and when.
struct run_sink {
    // Once, when the search is about to start on the number of workers
    // given. May be empty.
    std::function<error(std::size_t workers)> start;
    // On the worker that found them: what a query's hits make, such as lines
    // of text. With tsv and blast6, the hits that pass the cut-offs, with
    // their columns (rows, one a hit) and whether they pass the filters on
    // the alignment too (shown); a hit that does not is not reported, and
    // the next one does not take its place. With the default report, which
    // has neither, every hit and no rows.
    std::function<std::string(std::size_t h, const std::vector<best_match>& hits, const std::vector<hit_columns>& rows,
                              const std::vector<bool>& shown)>
        make;
    // In query order: what make made.
    hits_fn take;
    // As the sweep calls them (see sweep_options). May be empty.
    std::function<error()> idle;
    std::function<void(std::size_t done)> progress;
};

// One comparison of in's genomes as opt asks (the length limit, gapped or
// not, top, cut-offs, reciprocal, threads, pruning), at level, read
// against context (see context_of), into sink. Warns on standard error of
// gap costs without published statistics. When said is given, what the
// stage did goes there, a line each, for --verbose.
error run_comparison(const run_options& opt, const inputs& in, const kernel_info& level, const report_context& context,
                     const run_sink& sink, std::vector<std::string>* said = nullptr);
