#include "options.h"

#include <limits>

#include "platform.h"

namespace {

struct option_def {
    const char* name;
    const char* value;  // what --help calls its value; nullptr for a flag
    const char* help;   // lines after the first are indented under it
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

// "K/N" with 1 <= K <= N.
error slice_of(const option_def& self, const std::string& value, slice& out) {
    const std::size_t slash = value.find('/');
    long long k = 0, n = 0;
    const std::string_view all(value);
    if (slash == std::string::npos || !whole_number(all.substr(0, slash), 1, 1000000, k) ||
        !whole_number(all.substr(slash + 1), 1, 1000000, n) || k > n)
        return fail(std::string(self.name) + " takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '" + value +
                    "'");
    out = {static_cast<std::size_t>(k), static_cast<std::size_t>(n)};
    return {};
}

template <bool run_options::*member>
error flag(const option_def&, const std::string&, run_options& opt) {
    opt.*member = true;
    return {};
}

const option_def options[] = {
    {"--fasta", nullptr, "read both files as FASTA (records over several lines)", flag<&run_options::fasta>},
    {"--format", "F",
     "report: one line per sequence, then [End] (the default)\n"
     "tsv: tab-separated pairs with ids, lengths, diagonal, overlap, identity",
     [](const option_def&, const std::string& v, run_options& opt) -> error {
         if (v == "report") opt.format = report_format::report;
         else if (v == "tsv") opt.format = report_format::tsv;
         else return fail("unknown format '" + v + "' (formats: report, tsv)");
         return {};
     }},
    {"--header", nullptr, "with --format tsv: a first line of column names", flag<&run_options::header>},
    {"--top", "K", "the K best matches of each sequence, best first",
     [](const option_def& self, const std::string& v, run_options& opt) { return whole(self, v, 1, 1000000, opt.top); }},
    {"--reciprocal", nullptr, "only pairs that are each other's best match", flag<&run_options::reciprocal>},
    {"--part", "K/N", "score only the K-th of N slices of the first genome",
     [](const option_def& self, const std::string& v, run_options& opt) { return slice_of(self, v, opt.part); }},
    {"--target-part", "K/N", "read and score only the K-th of N slices of the second genome",
     [](const option_def& self, const std::string& v, run_options& opt) { return slice_of(self, v, opt.target_part); }},
    {"--merge", nullptr, "merge the part reports named instead of the genome files\n(with --top K: K per query)",
     flag<&run_options::merge>},
    {"--threads", "N", "use N threads (default: every CPU this process may use)",
     [](const option_def& self, const std::string& v, run_options& opt) { return whole(self, v, 1, 4096, opt.threads); }},
    {"--kernel", "NAME", "force a scoring kernel (scalar, or a vector kernel this CPU runs);\n"
                         "list: the kernels this CPU runs, best first",
     [](const option_def&, const std::string& v, run_options& opt) {
         opt.kernel = v;
         return error{};
     }},
    {"--quiet", nullptr, "no progress display on a terminal", flag<&run_options::quiet>},
    {"--help", nullptr, "this text", flag<&run_options::help>},
    {"--version", nullptr, "the version and the kernel in use", flag<&run_options::version>},
};

}  // namespace

error parse_options(const std::vector<std::string>& args, run_options& opt) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const option_def* def = nullptr;
        std::string value;
        for (const option_def& d : options) {
            const std::string name = d.name;
            if (a == name) {
                def = &d;
                if (d.value) {
                    if (i + 1 == args.size()) return fail(name + " needs a value");
                    value = args[++i];
                }
            } else if (d.value && a.rfind(name + "=", 0) == 0) {
                def = &d;
                value = a.substr(name.size() + 1);
            }
            if (def) break;
        }
        if (!def) {
            opt.positional.push_back(a);
            continue;
        }
        if (error e = def->set(*def, value, opt)) return e;
    }
    if (opt.reciprocal && opt.top > 1) return fail("--reciprocal keeps best hits only: it cannot be combined with --top");
    if (opt.reciprocal && (opt.part.n > 1 || opt.target_part.n > 1 || opt.merge))
        return fail("--reciprocal needs both whole genomes: it cannot be combined with --part, --target-part or --merge");
    if (opt.merge && opt.format == report_format::tsv)
        return fail("--merge reads and writes the report format; tsv parts of the first genome are simply concatenated");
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

std::vector<std::string> option_help() {
    constexpr std::size_t column = 18;
    std::vector<std::string> lines = {"options:"};
    for (const option_def& d : options) {
        std::string head = std::string("  ") + d.name + (d.value ? std::string(" ") + d.value : "");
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
