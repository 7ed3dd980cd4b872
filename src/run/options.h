// The command line: the three positionals, pairhunt's own options (one
// table defines each once: its name, its value, its help and its check),
// the usage text and the mld conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "gapped/gapped_stage.h"
#include "parts/parts.h"
#include "report/report.h"

struct run_options {
    std::vector<std::string> positional;
    int threads = 0;                      // 0: every CPU the process may use
    std::string kernel;                   // empty: the fastest this CPU runs
    report_format format = report_format::report;
    cutoffs cut;                          // --evalue, --min-score, --id, --query-cover, --subject-cover
    std::string evalue_text, min_score_text;  // as given (tsv and blast6: the default), for provenance
    std::string filters_text;             // --id, --query-cover and --subject-cover as given, for provenance
    column_list columns;                  // --columns; empty: the format's
    std::string columns_text;             // as given, for provenance
    std::size_t top = 0;                  // 0: only the best match
    slice part, target_part;              // of the first and second genome
    bool as_part = false;                 // --part or --target-part given
    bool fasta = false, lines = false, header = false, reciprocal = false, quiet = false;
    bool merge = false, help = false, version = false, no_prune = false, any_letters = false;
    bool verbose = false;
    gapped_settings gapped;               // --gapped, --candidates, --gap-open, --gap-extend, --masking
    bool comp_stats = false;              // --comp-stats lambda
    bool candidates_given = false, gap_costs_given = false, masking_given = false, comp_stats_given = false;
    bool any_option = false;              // whether any option was given
    std::string out;                      // -o FILE; empty: standard output
};

// Parses args (without the program name). An argument is an option only
// when it is exactly one of the option names ("--threads 4" or
// "--threads=4" for those that take a value); every other argument, "-5"
// and "--3" included, is positional, and the positionals past the three a
// comparison takes are ignored, unless one looks like an option (a '-'
// and a letter): that is refused as unknown. An option that does nothing
// in the mode given is refused too.
error parse_options(const std::vector<std::string>& args, run_options& opt);

// The usage text, one line an element.
const std::vector<std::string>& usage_lines();

// Each option as the documentation shows it: its names, what it calls its
// value (empty for a flag), its help (lines apart by '\n'), and whether it
// is one the merge takes.
struct option_doc {
    std::string name, alias, value, help;
    bool merging;
};
std::vector<option_doc> option_docs();
// What --help prints after the usage text, one line an element.
std::vector<std::string> option_help();

// The mld argument as a percentage: leading white space, an optional sign
// and decimal digits (saturating at the 32-bit limits; no digits reads as
// 0), then clamped to 0..100. Anything after the number is ignored.
std::int32_t parse_mld(std::string_view text);
