#include "driver.h"

#include <cerrno>
#include <cstdio>
#include <limits>

#include "pairhunt.h"
#include "platform.h"
#include "merge.h"
#include "options.h"
#include "report.h"
#include "sweep.h"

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

static const char* const* usage_lines() {
    static const char* const lines[] = {
        "Usage: ", "  pairhunt infile1 infile2 mld", "where:", "  infile1 - 1st genome file name (string)",
        "  infile2 - 2nd genome file name (string)",
        "  mld     - maximum difference in compared sequences length (integer,0<=mld<=100)", nullptr};
    return lines;
}

static void write_usage() {
    for (const char* const* line = usage_lines(); *line; ++line) write_line(stderr, *line);
}

static bool write_help() {
    bool ok = true;
    for (const char* const* line = usage_lines(); *line; ++line) ok = write_line(stdout, *line) && ok;
    for (const char* const* line = option_help(); *line; ++line) ok = write_line(stdout, *line) && ok;
    return ok;
}

// The reciprocal pairs, once the whole sweep is known: h's best target k
// whose best query is h.
static std::string reciprocal_report(const run_options& opt, const genome& first, const genome& second,
                                     const std::vector<best_match>& best, const std::vector<best_match>& target_best) {
    std::string out;
    for (std::size_t h = 0; h < best.size(); ++h) {
        const best_match& b = best[h];
        if (b.index < 0 || target_best[static_cast<std::size_t>(b.index)].index != static_cast<long long>(h)) continue;
        out += opt.format == report_format::tsv ? tsv_line(first, h, second, b, max_len_dif)
                                                : report_lines(first, h, second, {b});
    }
    return out;
}

// Reads slice part of a genome file into g: all of it for 1/1, otherwise
// the file is read twice, once to count its sequences and once to keep the
// slice. False when the file cannot be read or holds no sequence at all.
static bool load_slice(const std::string& name, genome& g, const read_options& how, slice part) {
    read_options mine = how;
    std::size_t total = 0;
    if (part.n > 1) {
        if (name == "-") {
            return report_error("--part and --target-part read their file twice: it cannot be standard input");
        }
        genome none;
        read_options count = how;
        count.keep_to = 0;
        count.keep_ids = false;
        if (!read_genome(name, none, count, total)) return false;
        mine.keep_from = (part.k - 1) * total / part.n;
        mine.keep_to = part.k * total / part.n;
    }
    if (!read_genome(name, g, mine, total) || total == 0) return false;
    g.offset = mine.keep_from;
    return true;
}

int run(const std::vector<std::string>& args) {
    run_options opt;
    if (!parse_options(args, opt)) return 1;
    if (opt.help) return write_help() ? 0 : report_not_written(errno);
    if (opt.version) {
        const kernel_info& k = opt.kernel ? *opt.kernel : best_kernel();
        return write_line(stdout, std::string("pairhunt ") + PAIRHUNT_VERSION + " (kernel " + k.name + ")")
                   ? 0 : report_not_written(errno);
    }
    if (opt.merge) return merge_parts(opt.positional, opt.top ? opt.top : 1);
    if (opt.positional.size() < 3) {
        write_usage();
        return 1;
    }
    if (opt.positional[0] == "-" && opt.positional[1] == "-") {
        report_error("only one genome file can be standard input");
        return 1;
    }
    max_len_dif = parse_mld(opt.positional[2]);
    read_options how;
    how.format = opt.fasta ? genome_format::fasta : genome_format::lines;
    how.keep_ids = opt.format == report_format::tsv;
    genome first, second;
    if (!load_slice(opt.positional[0], first, how, opt.part)) return 1;
    if (!load_slice(opt.positional[1], second, how, opt.target_part)) return 1;

    const kernel_info& kernel = opt.kernel ? *opt.kernel : best_kernel();
    sweep_options so;
    so.threads = opt.threads ? opt.threads : available_cpus();
    so.top = opt.top ? opt.top : 1;
    const bool tsv = opt.format == report_format::tsv;
    if (!opt.reciprocal)
        so.render = [&](std::size_t h, const std::vector<best_match>& hits) {
            if (!tsv) return report_lines(first, h, second, hits);
            std::string out;
            for (const best_match& b : hits) out += tsv_line(first, h, second, b, max_len_dif);
            return out;
        };

    errno = 0;
    if (tsv && opt.header && !write_bytes(stdout, tsv_header())) return report_not_written(errno);
    progress shown = start_progress(genome_size(first), opt.quiet);
    std::vector<best_match> best(opt.reciprocal ? genome_size(first) : 0, best_match{-1, no_score});
    std::vector<best_match> target_best;
    int write_error = 0;
    const bool written = sweep(first, second, max_len_dif, kernel, so,
        [&](std::size_t h, const std::vector<best_match>& hits, const std::string& text) {
            update_progress(shown, h + 1);
            if (opt.reciprocal) {
                if (!hits.empty()) best[h] = hits.front();
                return true;
            }
            errno = 0;
            if (write_bytes(stdout, text)) return true;
            write_error = errno;
            return false;
        },
        opt.reciprocal ? &target_best : nullptr);
    end_progress(shown);
    if (!written) return report_not_written(write_error);
    errno = 0;
    if (opt.reciprocal && !write_bytes(stdout, reciprocal_report(opt, first, second, best, target_best)))
        return report_not_written(errno);
    if (!tsv && !write_line(stdout, "[End]")) return report_not_written(errno);
    return 0;
}
