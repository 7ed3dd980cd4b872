#include "options.h"

#include "platform.h"

namespace {

const auto fail = report_error;

// A whole number from lo to hi, or a message naming the option.
bool parse_count(const std::string& name, const std::string& text, long long lo, long long hi, long long& out) {
    if (whole_number(text, lo, hi, out)) return true;
    return fail(name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
                text + "'");
}

bool parse_kernel(const std::string& name, const kernel_info*& kernel) {
    kernel = find_kernel(name);
    std::string names;
    for (const auto& k : all_kernels()) names += std::string(names.empty() ? "" : ", ") + k.name;
    if (!kernel) return fail("unknown kernel '" + name + "' (this build has: " + names + ")");
    if (!kernel_supported(*kernel)) return fail("this CPU cannot run the " + name + " kernel");
    return true;
}

// "K/N" with 1 <= K <= N.
bool parse_slice(const std::string& name, const std::string& value, slice& out) {
    const std::size_t slash = value.find('/');
    long long k = 0, n = 0;
    const std::string bad = name + " takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '" + value + "'";
    if (slash == std::string::npos) return fail(bad);
    const std::string_view all(value);
    if (!whole_number(all.substr(0, slash), 1, 1000000, k) || !whole_number(all.substr(slash + 1), 1, 1000000, n) ||
        k > n)
        return fail(bad);
    out = {static_cast<std::size_t>(k), static_cast<std::size_t>(n)};
    return true;
}

bool set_value(const std::string& name, const std::string& value, run_options& opt) {
    long long n = 0;
    if (name == "--part") return parse_slice(name, value, opt.part);
    if (name == "--target-part") return parse_slice(name, value, opt.target_part);
    if (name == "--threads") {
        if (!parse_count(name, value, 1, 4096, n)) return false;
        opt.threads = static_cast<int>(n);
    } else if (name == "--kernel") {
        return parse_kernel(value, opt.kernel);
    } else if (name == "--top") {
        if (!parse_count(name, value, 1, 1000000, n)) return false;
        opt.top = static_cast<std::size_t>(n);
    } else if (name == "--format") {
        if (value == "report") opt.format = report_format::report;
        else if (value == "tsv") opt.format = report_format::tsv;
        else return fail("unknown format '" + value + "' (formats: report, tsv)");
    }
    return true;
}

const char* const valued[] = {"--threads", "--kernel", "--top", "--format", "--part", "--target-part"};

bool* flag(const std::string& a, run_options& opt) {
    if (a == "--fasta") return &opt.fasta;
    if (a == "--header") return &opt.header;
    if (a == "--reciprocal") return &opt.reciprocal;
    if (a == "--quiet") return &opt.quiet;
    if (a == "--merge") return &opt.merge;
    if (a == "--help") return &opt.help;
    if (a == "--version") return &opt.version;
    return nullptr;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, run_options& opt) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (bool* f = flag(a, opt)) {
            *f = true;
            continue;
        }
        std::string name, value;
        for (const char* n : valued) {
            if (a == n) {
                if (i + 1 == args.size()) return fail(std::string(n) + " needs a value");
                name = n;
                value = args[++i];
            } else if (a.rfind(std::string(n) + "=", 0) == 0) {
                name = n;
                value = a.substr(name.size() + 1);
            }
        }
        if (name.empty()) opt.positional.push_back(a);
        else if (!set_value(name, value, opt)) return false;
    }
    if (opt.reciprocal && opt.top > 1) return fail("--reciprocal keeps best hits only: it cannot be combined with --top");
    if (opt.reciprocal && (opt.part.n > 1 || opt.target_part.n > 1 || opt.merge))
        return fail("--reciprocal needs both whole genomes: it cannot be combined with --part, --target-part or --merge");
    if (opt.merge && opt.format == report_format::tsv)
        return fail("--merge reads and writes the report format; tsv parts of the first genome are simply concatenated");
    return true;
}

const char* const* option_help() {
    static const char* const lines[] = {
        "options:",
        "  --fasta           read both files as FASTA (records over several lines)",
        "  --format report   one line per sequence, then [End] (the default)",
        "  --format tsv      tab-separated pairs with ids, lengths, diagonal, overlap, identity",
        "  --header          with --format tsv: a first line of column names",
        "  --top K           the K best matches of each sequence, best first",
        "  --reciprocal      only pairs that are each other's best match",
        "  --part K/N        score only the K-th of N slices of the first genome",
        "  --target-part K/N read and score only the K-th of N slices of the second genome",
        "  --merge FILE...   merge part reports into the report of a single run (with --top K: K per query)",
        "  --threads N       use N threads (default: every CPU this process may use)",
        "  --kernel NAME     force a scoring kernel (scalar, or a vector kernel this CPU runs)",
        "  --quiet           no progress display on a terminal",
        "  --help, --version this text; the version and the kernel in use",
        "input files may be gzip-compressed; - is standard input",
        nullptr};
    return lines;
}
