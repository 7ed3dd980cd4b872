// Part reports: what --part and --target-part write and --merge reads.
//
// A part report begins with one provenance line:
//
//   #pairhunt-part 1 KEY=VALUE KEY=VALUE ...
//
// naming the slice of each genome it holds (part=K/N, target-part=J/M) and
// everything the parts of one run share: the pairhunt version, the output
// format and its settings, mld, the number of sequences in each whole
// genome, and each input file's size and content hash. A default-format
// part then holds report lines and "[End]". In a tabular part every line
// begins with the query's index, the target's index and the score, then a
// TAB and the line itself, and the part ends with the line "#pairhunt-end".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "score/hits.h"
#include "report/report.h"

// The K-th of N contiguous, near-equal slices of a genome.
struct slice {
    std::size_t k = 1, n = 1;
};
constexpr std::size_t most_slices = 1000000;

// "K/N", whole numbers with 1 <= K <= N <= most_slices.
bool parse_slice(std::string_view text, slice& out);
std::string slice_text(const slice& s);
// The indices of the sequences slice s of count holds: first..last-1,
// from floor((K-1) * count / N) to floor(K * count / N) - 1.
std::pair<std::size_t, std::size_t> slice_bounds(const slice& s, std::size_t count);

// What a part says of itself.
struct part_provenance {
    slice part, target_part;
    std::string version;
    report_format format = report_format::report;
    bool header = false, fasta = false;
    std::int32_t mld = 0;
    std::size_t top = 1;
    std::string evalue = "-", min_score = "-";  // the cut-offs as given; "-": none
    std::size_t first_sequences = 0, second_sequences = 0;
    std::string first_file, second_file;        // see file_fingerprint
    // Ranked by gapped scores: "off", "all", or the candidates aligned per
    // query; with the gap costs. Written only when not off.
    std::string gapped = "off";
    std::int32_t gap_open = 11, gap_extend = 1;
    // The columns and filters as given ("-": the format's, none). Written
    // only when given.
    std::string columns = "-", filters = "-";
    // The masking and the statistics of a gapped run ("none", or "tantan"
    // and "lambda"). Written only when not none.
    std::string masking = "none", comp_stats = "none";
};

// An input file's size and content hash, as the provenance names it.
std::string file_fingerprint(std::uint64_t bytes, std::uint64_t hash);

// The provenance line, without a line end.
std::string provenance_line(const part_provenance& p);
// Reads a provenance line (without its line end) of the part called name.
error parse_provenance(std::string_view line, const std::string& name, part_provenance& p);
// How a and b differ as parts of one run, their slices aside ("their mld
// differs (30, 31)"); empty when they do not.
std::string run_difference(const part_provenance& a, const part_provenance& b);

// The line that ends a tabular part.
constexpr const char* tabular_part_end = "#pairhunt-end";

// What a tabular part line begins with: "h TAB k TAB score TAB".
std::string part_line_prefix(std::size_t h, long long k, std::int64_t score);
// Reads a part line (without its line end): a report line "h TAB k TAB
// score" (k -1 and no_score together: a query with no hit), or in a
// tabular part a prefixed line whose rest is the line itself. False when
// it is neither.
bool parse_part_line(std::string_view line, bool tabular, std::size_t& h, best_match& hit, std::string_view& rest);
