#include "run/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/platform.h"

namespace {

// The modes an option does something in.
enum : unsigned { comparing = 1, merging = 2, any_mode = comparing | merging };

struct option_def {
    const char* name;
    const char* alias;  // another name for it, or nullptr
    const char* value;  // what --help calls its value; nullptr for a flag
    unsigned modes;
    std::string help;   // lines after the first are indented under it
    error (*set)(const option_def& self, const std::string& value, run_options& opt);
};

// A whole number from lo to hi into out, or a message naming the option.
template <typename T>
error whole(const option_def& self, const std::string& text, long long lo, long long hi, T& out) {
    long long n = 0;
    if (!whole_number(text, lo, hi, n))
        return fail(std::string(self.name) + " takes a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi) + ", not '" + text + "'");
    out = static_cast<T>(n);
    return {};
}

// "K/N"; the run then writes a part report.
error slice_of(const option_def& self, const std::string& value, run_options& opt, slice& out) {
    opt.as_part = true;
    if (!parse_slice(value, out))
        return fail(std::string(self.name) + " takes K/N, whole numbers with 1 <= K <= N <= " +
                    std::to_string(most_slices) + ", not '" + value + "'");
    return {};
}

// The E-value cut-off of tsv and blast6 when none is given.
constexpr const char* default_evalue = "1e-3";

// The mld of tsv and blast6 when none is given.
constexpr const char* default_tabular_mld = "100";

bool file_exists(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

// An E-value as its natural logarithm: any or inf (either case) for no
// limit, or a number of at least 0, however small (1e-400 is read as
// e^-921.0, not as 0).
bool parse_evalue(const std::string& text, double& log_e) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "any" || lower == "inf" || lower == "infinity") {
        log_e = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end || !(value >= 0) || value == HUGE_VAL) return false;
    if (value > 0 && std::isnormal(value)) {
        log_e = std::log(value);
        return true;
    }
    // Zero, or below the smallest normal double: from the mantissa and
    // the exponent apart.
    const std::size_t e = lower.find('e');
    const double mantissa = std::strtod(text.substr(0, e).c_str(), nullptr);
    if (mantissa == 0 || e == std::string::npos) {
        log_e = -std::numeric_limits<double>::infinity();
        return true;
    }
    log_e = std::log(mantissa) + std::strtod(text.c_str() + e + 1, nullptr) * std::log(10.0);
    return true;
}

// The formats and what each writes, as --help shows them; their names, as
// a message lists them.
std::string formats_help() {
    std::string help;
    for (const format_info& f : all_formats()) help += std::string(help.empty() ? "" : "\n") + f.name + ": " + f.help;
    return help;
}

std::string format_names() {
    std::string names;
    for (const format_info& f : all_formats()) names += std::string(names.empty() ? "" : ", ") + f.name;
    return names;
}

// --gapped or --gapped=all; both on one line ask for two modes.
error gapped_mode_of(gapped_mode mode, run_options& opt) {
    if (opt.gapped.mode != gapped_mode::off && opt.gapped.mode != mode)
        return fail("--gapped and --gapped=all ask for different searches: give one");
    opt.gapped.mode = mode;
    return {};
}

// The names of every column, as a message lists them.
std::string column_names() {
    std::string names;
    for (const tabular_column& c : all_columns()) names += std::string(names.empty() ? "" : ", ") + c.name;
    return names;
}

// A percentage from 0 to 100 into out, kept as given for the provenance.
error percent_filter(const option_def& self, const std::string& v, run_options& opt, double& out) {
    char* end = nullptr;
    const double value = std::strtod(v.c_str(), &end);
    if (v.empty() || *end || !(value >= 0 && value <= 100))
        return fail(std::string(self.name) + " takes a percentage from 0 to 100, not '" + v + "'");
    out = value;
    opt.filters_text += std::string(opt.filters_text.empty() ? "" : ",") + (self.name + 2) + ":" + v;
    return {};
}

template <bool run_options::*member>
error flag(const option_def&, const std::string&, run_options& opt) {
    opt.*member = true;
    return {};
}

const option_def options[] = {
    {"--fasta", nullptr, nullptr, comparing, "read both files as FASTA (records over several lines)", flag<&run_options::fasta>},
    {"--lines", nullptr, nullptr, comparing, "read each line as a sequence, even in a file that looks like wrapped FASTA",
     flag<&run_options::lines>},
    {"--any-letters", nullptr, nullptr, comparing,
     "compare files whose letters look like nucleotides too (refused in tsv and\nblast6 without it)",
     flag<&run_options::any_letters>},
    {"--format", nullptr, "F", comparing, formats_help(),
     [](const option_def&, const std::string& v, run_options& opt) -> error {
         if (!parse_format(v, opt.format)) return fail("unknown format '" + v + "' (formats: " + format_names() + ")");
         return {};
     }},
    {"--header", nullptr, nullptr, comparing, "with --format tsv: a first line of column names", flag<&run_options::header>},
    {"--top", nullptr, "K", any_mode, "the K best matches of each sequence, best first",
     [](const option_def& self, const std::string& v, run_options& opt) { return whole(self, v, 1, most_top, opt.top); }},
    {"--evalue", nullptr, "E", comparing,
     "with tsv or blast6: only hits with an E-value of at most E (default 1e-3;\nany or inf: every hit)",
     [](const option_def& self, const std::string& v, run_options& opt) -> error {
         if (!parse_evalue(v, opt.cut.log_max_evalue))
             return fail(std::string(self.name) + " takes a number of at least 0, or any, not '" + v + "'");
         opt.evalue_text = v;
         return {};
     }},
    {"--min-score", nullptr, "S", comparing, "with tsv or blast6: only hits that score at least S",
     [](const option_def& self, const std::string& v, run_options& opt) {
         opt.min_score_text = v;
         return whole(self, v, -1000000000000LL, 1000000000000LL, opt.cut.min_score);
     }},
    {"--columns", nullptr, "LIST", comparing,
     "with tsv or blast6: the columns, named as tsv, BLAST or DIAMOND name them\n(qseqid,sseqid,pident,qcovhsp,...), comma-separated",
     [](const option_def&, const std::string& v, run_options& opt) -> error {
         opt.columns.clear();
         for (std::size_t at = 0; at <= v.size();) {
             std::size_t end = v.find_first_of(", ", at);
             if (end == std::string::npos) end = v.size();
             const std::string name = v.substr(at, end - at);
             at = end + 1;
             if (name.empty()) continue;
             const tabular_column* c = find_column(name);
             if (!c) return fail("--columns: unknown column '" + name + "' (columns: " + column_names() + ")");
             opt.columns.push_back(c);
         }
         if (opt.columns.empty()) return fail("--columns needs at least one column");
         opt.columns_text = v;
         return {};
     }},
    {"--id", nullptr, "P", comparing, "with tsv or blast6: only hits of at least P percent identity",
     [](const option_def& self, const std::string& v, run_options& opt) {
         return percent_filter(self, v, opt, opt.cut.min_identity);
     }},
    {"--query-cover", nullptr, "P", comparing, "with tsv or blast6: only hits that cover at least P percent of the query",
     [](const option_def& self, const std::string& v, run_options& opt) {
         return percent_filter(self, v, opt, opt.cut.min_query_cover);
     }},
    {"--subject-cover", nullptr, "P", comparing, "with tsv or blast6: only hits that cover at least P percent of the target",
     [](const option_def& self, const std::string& v, run_options& opt) {
         return percent_filter(self, v, opt, opt.cut.min_subject_cover);
     }},
    {"--reciprocal", nullptr, nullptr, any_mode,
     "only pairs that are each other's best match (with --merge: of the parts of\nboth ways' best hits)",
     flag<&run_options::reciprocal>},
    {"--gapped", nullptr, nullptr, comparing,
     "rank by local alignment with affine gaps (Smith-Waterman) of each query's\nbest targets by a shared segment",
     [](const option_def&, const std::string&, run_options& opt) { return gapped_mode_of(gapped_mode::candidates, opt); }},
    {"--gapped=all", nullptr, nullptr, comparing, "the same, aligning every pair the length limit admits (exact)",
     [](const option_def&, const std::string&, run_options& opt) { return gapped_mode_of(gapped_mode::all, opt); }},
    {"--candidates", nullptr, "K", comparing,
     "with --gapped: the targets by a shared segment aligned per query (default " + std::to_string(default_candidates) + ")",
     [](const option_def& self, const std::string& v, run_options& opt) {
         opt.candidates_given = true;
         return whole(self, v, 1, most_top, opt.gapped.candidates);
     }},
    {"--masking", nullptr, "M", comparing,
     "with --gapped: tantan: mask low-complexity and tandem-repeat regions, whose\nletters then seed nothing and count a third of their positive scores toward\nbit scores and E-values (the default in tsv and blast6); none: no masking",
     [](const option_def& self, const std::string& v, run_options& opt) {
         if (v != "tantan" && v != "none") return fail(std::string(self.name) + " takes tantan or none, not '" + v + "'");
         opt.masking_given = true;
         opt.gapped.masking = v == "tantan";
         return error{};
     }},
    {"--comp-stats", nullptr, "C", comparing,
     "with --gapped: lambda: bit scores and E-values at the scale of each pair's\namino-acid compositions; none: at the standard one (the default)",
     [](const option_def& self, const std::string& v, run_options& opt) {
         if (v != "lambda" && v != "none") return fail(std::string(self.name) + " takes lambda or none, not '" + v + "'");
         opt.comp_stats_given = true;
         opt.comp_stats = v == "lambda";
         return error{};
     }},
    {"--gap-open", nullptr, "O", comparing, "with --gapped: what opening a gap costs (default " + std::to_string(default_gap_open) + ")",
     [](const option_def& self, const std::string& v, run_options& opt) {
         opt.gap_costs_given = true;
         return whole(self, v, 0, most_gap_cost, opt.gapped.costs.open);
     }},
    {"--gap-extend", nullptr, "E", comparing,
     "with --gapped: what each gap position costs (default " + std::to_string(default_gap_extend) + ")",
     [](const option_def& self, const std::string& v, run_options& opt) {
         opt.gap_costs_given = true;
         return whole(self, v, 1, most_gap_cost, opt.gapped.costs.extend);
     }},
    {"--part", nullptr, "K/N", comparing, "score only the K-th of N slices of the first genome",
     [](const option_def& self, const std::string& v, run_options& opt) { return slice_of(self, v, opt, opt.part); }},
    {"--target-part", nullptr, "K/N", comparing, "read and score only the K-th of N slices of the second genome",
     [](const option_def& self, const std::string& v, run_options& opt) { return slice_of(self, v, opt, opt.target_part); }},
    {"--merge", nullptr, nullptr, any_mode, "merge the part reports named instead of the genome files\n(with --top K: K per query)",
     flag<&run_options::merge>},
    {"--threads", nullptr, "N", comparing, "use N threads (default: every CPU this process may use)",
     [](const option_def& self, const std::string& v, run_options& opt) { return whole(self, v, 1, 4096, opt.threads); }},
    {"--kernel", nullptr, "NAME", comparing, "force a scoring kernel (scalar, or a vector kernel this CPU runs);\n"
                         "list: the kernels this CPU runs, best first",
     [](const option_def&, const std::string& v, run_options& opt) {
         opt.kernel = v;
         return error{};
     }},
    {"-o", "--out", "FILE", any_mode,
     "write the report to FILE, which appears only once the report is whole",
     [](const option_def&, const std::string& v, run_options& opt) {
         opt.out = v;
         return error{};
     }},
    {"--no-prune", nullptr, nullptr, comparing,
     "score every admitted diagonal of every comparable pair, even those that\ncannot change the report (the same report, more slowly)",
     flag<&run_options::no_prune>},
    {"--quiet", nullptr, nullptr, any_mode, "no progress display on a terminal (warnings still show)",
     flag<&run_options::quiet>},
    {"--verbose", nullptr, nullptr, comparing,
     "log to standard error what was read, the kernel and threads, the pairs\nadmitted and skipped, those aligned with gaps, and the time taken",
     flag<&run_options::verbose>},
    {"--help", "-h", nullptr, any_mode, "this text", flag<&run_options::help>},
    {"--version", nullptr, nullptr, any_mode, "the version and the kernel in use", flag<&run_options::version>},
};

// The number of single-byte edits that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

error unknown_option(const std::string& arg) {
    const std::string name = arg.substr(0, arg.find('='));
    std::string nearest;
    std::size_t best = 3;  // at most two edits away
    for (const option_def& d : options)
        for (const char* n : {d.name, d.alias})
            if (n && edit_distance(name, n) < best) {
                best = edit_distance(name, n);
                nearest = n;
            }
    return fail("unknown option '" + arg + "'" + (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
}

// The option arg names, and its value: the next argument, or what follows
// "=". nullptr when arg is not an option.
const option_def* match(const std::vector<std::string>& args, std::size_t& i, std::string& value, error& e) {
    const std::string& arg = args[i];
    for (const option_def& d : options)
        for (const char* n : {d.name, d.alias}) {
            if (!n) continue;
            const std::string name = n;
            if (arg == name) {
                if (d.value) {
                    if (i + 1 == args.size()) e = fail(name + " needs a value");
                    else value = args[++i];
                }
                return &d;
            }
            if (d.value && arg.rfind(name + "=", 0) == 0) {
                value = arg.substr(name.size() + 1);
                return &d;
            }
        }
    return nullptr;
}

bool looks_like_option(const std::string& arg) {
    return arg.size() >= 2 && arg[0] == '-' &&
           ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z') ||
            (arg[1] == '-' && arg.size() > 2 && std::isalpha(static_cast<unsigned char>(arg[2]))));
}

}  // namespace

error parse_options(const std::vector<std::string>& args, run_options& opt) {
    std::vector<const option_def*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        error e;
        const option_def* def = match(args, i, value, e);
        if (e) return e;
        if (!def) {
            opt.positional.push_back(args[i]);
            continue;
        }
        if (error bad = def->set(*def, value, opt)) return bad;
        given.push_back(def);
        opt.any_option = true;
    }
    // A comparison ignores words past its three positionals, but not one
    // that was meant as an option; and once any option is given, no word
    // that looks like one, wherever it stands, unless a file is called so.
    if (!opt.merge)
        for (std::size_t i = 3; i < opt.positional.size(); ++i)
            if (looks_like_option(opt.positional[i])) return unknown_option(opt.positional[i]);
    if (opt.any_option)
        for (const std::string& word : opt.positional)
            if (looks_like_option(word) && !file_exists(word)) return unknown_option(word);
    if (opt.help || opt.version || opt.kernel == "list") return {};
    for (const option_def* d : given)
        if (!(d->modes & (opt.merge ? merging : comparing)))
            return fail(std::string(d->name) + " has no effect with --merge");
    if (opt.header && opt.format != report_format::tsv) return fail("--header has no effect without --format tsv");
    if (opt.fasta && opt.lines) return fail("--fasta and --lines ask for opposite readings: give one");
    if (opt.gapped.mode == gapped_mode::off && opt.candidates_given)
        return fail("--candidates has no effect without --gapped");
    if (opt.gapped.mode == gapped_mode::off && opt.gap_costs_given)
        return fail("--gap-open and --gap-extend have no effect without --gapped");
    if (opt.gapped.mode == gapped_mode::off && opt.masking_given)
        return fail("--masking has no effect without --gapped: the diagonal score is never masked");
    if (opt.gapped.mode == gapped_mode::off && opt.comp_stats_given)
        return fail("--comp-stats has no effect without --gapped");
    // Gapped tabular hits are masked unless told otherwise. The default
    // report prints scores only, and keeps them as they were.
    if (!opt.masking_given)
        opt.gapped.masking = opt.gapped.mode != gapped_mode::off && opt.format != report_format::report;

    if (opt.gapped.mode == gapped_mode::candidates && opt.target_part.n > 1)
        return fail("--gapped takes each query's candidates from the whole second genome: it cannot be combined with "
                    "--target-part (--gapped=all can)");
    if (opt.gapped.mode == gapped_mode::all && opt.candidates_given)
        return fail("--candidates has no effect with --gapped=all, which aligns every pair");
    if (opt.format == report_format::report) {
        std::string idle;
        if (!opt.evalue_text.empty()) idle = "--evalue";
        else if (!opt.min_score_text.empty()) idle = "--min-score";
        else if (!opt.columns.empty()) idle = "--columns";
        else if (!opt.filters_text.empty()) idle = "--" + opt.filters_text.substr(0, opt.filters_text.find(':'));
        if (!idle.empty())
            return fail(idle + " has no effect on the default report, whose lines are fixed: use --format tsv or blast6");
    }
    // Tabular lines, which have no fixed layout to keep, leave out hits that
    // mean nothing unless told otherwise.
    if (opt.format != report_format::report && opt.evalue_text.empty()) {
        parse_evalue(default_evalue, opt.cut.log_max_evalue);
        opt.evalue_text = default_evalue;
    }
    if (opt.reciprocal && opt.top > 1) return fail("--reciprocal keeps best hits only: it cannot be combined with --top");
    // With options, mld is a whole number from 0 to 100, and tsv and blast6
    // may leave it out (100: every pair, as homolog search wants).
    if (!opt.merge && opt.any_option) {
        if (opt.positional.size() == 2 && opt.format != report_format::report) opt.positional.push_back(default_tabular_mld);
        long long mld = 0;
        if (opt.positional.size() >= 3 && !whole_number(opt.positional[2], 0, 100, mld))
            return fail("mld takes a whole number from 0 to 100, not '" + opt.positional[2] + "'");
    }
    if (opt.reciprocal && (opt.part.n > 1 || opt.target_part.n > 1))
        return fail("--reciprocal needs both whole genomes: it cannot be combined with --part or --target-part (write "
                    "each way's best hits in parts, and merge them all with --merge --reciprocal)");
    return {};
}

const std::vector<std::string>& usage_lines() {
    static const std::vector<std::string> lines = {
        "Usage: ",
        "  pairhunt infile1 infile2 mld",
        "where:",
        "  infile1 - 1st genome file name (string)",
        "  infile2 - 2nd genome file name (string)",
        "  mld     - maximum difference in compared sequences length (integer,0<=mld<=100)"};
    return lines;
}

std::vector<option_doc> option_docs() {
    std::vector<option_doc> docs;
    for (const option_def& d : options)
        docs.push_back({d.name, d.alias ? d.alias : "", d.value ? d.value : "", d.help, (d.modes & merging) != 0});
    return docs;
}

std::vector<std::string> option_help() {
    constexpr std::size_t column = 18;
    std::vector<std::string> lines = {"options:"};
    for (const option_doc& d : option_docs()) {
        std::string head = "  " + d.name + (d.alias.empty() ? "" : ", " + d.alias) + (d.value.empty() ? "" : " " + d.value);
        head.resize(std::max(head.size() + 1, column + 2), ' ');
        const std::string_view help = d.help;
        for (std::size_t at = 0; at < help.size();) {
            std::size_t end = help.find('\n', at);
            if (end == std::string_view::npos) end = help.size();
            lines.push_back(head + std::string(help.substr(at, end - at)));
            head.assign(column + 2, ' ');
            at = end + 1;
        }
    }
    lines.push_back("input files may be gzip-compressed; - is standard input");
    return lines;
}

std::int32_t parse_mld(std::string_view text) {
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if ((value = value * 10 + (text[i] - '0')) > limit) value = limit;
    if (negative) value = -value;
    return static_cast<std::int32_t>(value < 0 ? 0 : value > 100 ? 100 : value);
}
