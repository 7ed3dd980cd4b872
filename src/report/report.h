// What pairhunt writes: report lines, and the tabular formats with their
// significance columns and cut-offs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gapped/alignment.h"
#include "io/genome.h"
#include "score/hits.h"
#include "kernels/kernel.h"
#include "score/stats.h"

// report: one line per query and [End]; tsv: named pairs with details;
// blast6: the 12 columns of BLAST's tabular output.
enum class report_format { report, tsv, blast6 };

// Each format's name and what --help says of it (lines after the first
// are indented under it), in the order --help lists them.
struct format_info {
    report_format format;
    const char* name;
    const char* help;
};
const std::vector<format_info>& all_formats();
const char* format_name(report_format f);
// The format called name; false when there is none.
bool parse_format(std::string_view name, report_format& f);

// The report lines of query h, each "h TAB k TAB score" with a CR LF line
// end; "h TAB -1 TAB -1000000" when it has no hit. h and the hits' indices
// are positions in first and second; the lines give indices in their files.
std::string report_lines(const genome& first, std::size_t h, const genome& second,
                         const std::vector<best_match>& hits);
// One report line.
std::string report_line(std::size_t h, long long k, std::int64_t score);
// The line that ends a report, and the same with its line end.
constexpr std::string_view report_end_line = "[End]";
extern const std::string report_end;

// What a tabular line needs beside the pair.
struct report_context {
    const genome& first;
    const genome& second;
    std::int32_t mld;
    std::uint64_t second_residues;  // of the whole second genome, for gapped E-values
    const std::map<std::uint64_t, std::uint64_t>& second_lengths;  // of the whole second genome: count by length
    std::uint64_t second_sequences;  // of the whole second genome: the sum of second_lengths' counts
    bool gapped = false;            // scores are gapped (local alignment) scores
    gap_costs costs;                // with gapped: the gap costs
    const kernel_info* level = nullptr;  // with gapped: the level whose passes align the hits
    bool masking = false;           // with gapped: the genomes are masked copies (see score/masking.h)
    bool comp_stats = false;        // with gapped: composition-adjusted statistics (see score/composition.h)
};
// The statistics a gapped context's scores take (diagonal scores have
// their own: see score/diagonal_stats.h).
inline const karlin_params& statistics_of(const report_context& c) { return gapped_blosum62(c.costs); }

// What a tabular line says of a hit. The stretches are 0-based and
// half-open: on the best diagonal, or of the gapped alignment.
struct hit_columns {
    std::string query, target;          // ids, or indices in their files
    std::int64_t score, query_length, target_length;
    std::int64_t diagonal;              // ungapped: the best diagonal
    std::int64_t query_begin, query_end, target_begin, target_end;
    std::int64_t length;                // the overlap, or the alignment's columns
    std::int64_t identical, mismatches, positives, gap_opens;
    double identity, bits, log_evalue;  // identity in percent of length
};
// A hit's columns. With the diagonal score, a hit whose E-value's log is
// above log_max_evalue gets only its statistics (it will not be shown).
hit_columns columns_of(const report_context& c, std::size_t h, const best_match& hit,
                       double log_max_evalue = std::numeric_limits<double>::infinity());
// What a tabular line calls sequence i of g: its id, or its index in its
// file when it has none.
std::string id_of(const genome& g, std::size_t i);

// A column a tabular line may hold: its name, what kind of value it holds,
// what it says (for --help and the man page), how the line writes it, and
// its value for a reader that takes values (the Python module): whole for
// whole columns, real for real ones (the E-value itself, where the line
// writes its text).
enum class column_type { text, whole, real };
struct tabular_column {
    const char* name;
    column_type type;
    const char* help;
    std::string (*written)(const hit_columns&);
    std::int64_t (*whole)(const hit_columns&);
    double (*real)(const hit_columns&);
};
using column_list = std::vector<const tabular_column*>;
// Every column there is: tsv's names, then those of BLAST's and DIAMOND's
// tabular output (outfmt 6) that they lack.
const std::vector<tabular_column>& all_columns();
// The column called name, or nullptr.
const tabular_column* find_column(std::string_view name);
// The columns a format writes when --columns does not say.
// tsv: query id, target id, score, query length, target length, best
// diagonal, overlap on it, percent identity on it, bit score, E-value;
// gapped: query id, target id, score, query length, target length, query
// start and end, target start and end (1-based), alignment length,
// percent identity, mismatches, gap opens, bit score, E-value.
// blast6: query id, target id, percent identity, alignment length (the
// overlap, or the gapped alignment's columns), mismatches, gap opens (0
// ungapped), query start and end, target start and end (1-based, on the
// best diagonal or the alignment), E-value, bit score; named as BLAST
// names them (its header-less format has no line of names).
const column_list& default_columns(report_format format, bool gapped);

// A hit's line of columns, with a LF line end.
std::string tabular_line(const column_list& columns, const hit_columns& x);
// The line of column names.
std::string header_line(const column_list& columns);

// Hits kept in tabular output: E-value at most the one whose logarithm is
// log_max_evalue (+infinity: no limit; -infinity, an E-value of 0: none
// passes), score at least min_score; a gapped hit, with at least one
// aligned column (a score above 0).
struct cutoffs {
    double log_max_evalue = std::numeric_limits<double>::infinity();
    std::int64_t min_score = std::numeric_limits<std::int64_t>::min();
    // And on the reported alignment (ungapped: the best diagonal's
    // overlap), in percent: identity, and the share of each sequence it
    // covers.
    double min_identity = 0, min_query_cover = 0, min_subject_cover = 0;
};
// The least score with which a hit of query h passes the cut-offs: every
// score below it fails, every score at or above it passes. What pruning
// takes as its floor and what decides which lines are written, so that
// both agree.
std::int64_t least_passing_score(const report_context& c, std::size_t h, const cutoffs& cut);
inline bool passes(const report_context& c, std::size_t h, const best_match& hit, const cutoffs& cut) {
    return hit.score >= least_passing_score(c, h, cut);
}
// Whether a hit's columns pass the filters on its alignment.
bool passes_filters(const cutoffs& cut, const hit_columns& x);
