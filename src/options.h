// The command line: pairhunt's own options by their exact names, the rest
// positional.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kernel.h"

enum class report_format { report, tsv };

// The K-th of N contiguous, near-equal slices of a genome.
struct slice {
    std::size_t k = 1, n = 1;
};

struct run_options {
    std::vector<std::string> positional;
    int threads = 0;                      // 0: every CPU the process may use
    const kernel_info* kernel = nullptr;  // nullptr: the fastest this CPU runs
    report_format format = report_format::report;
    std::size_t top = 0;                  // 0: only the best match
    slice part, target_part;              // of the first and second genome
    bool fasta = false, header = false, reciprocal = false, quiet = false;
    bool merge = false, help = false, version = false;
};

// Parses args (without the program name). An argument is an option only
// when it is exactly one of the option names ("--threads 4" or
// "--threads=4" for those that take a value); every other argument, "-5"
// and "--3" included, is positional. On a bad option writes one line to
// stderr and returns false.
bool parse_options(const std::vector<std::string>& args, run_options& opt);

// The option list that --help prints after the usage text.
const char* const* option_help();
