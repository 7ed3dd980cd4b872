#include "driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "genome.h"
#include "kernel.h"
#include "merge.h"
#include "options.h"
#include "output.h"
#include "parts.h"
#include "platform.h"
#include "progress.h"
#include "report.h"
#include "sweep.h"

namespace {

error write_to(std::FILE* f, std::string_view bytes) {
    if (int err = write_bytes(f, bytes)) return not_written(err);
    return {};
}

// Writes lines with CR LF line ends to stdout.
error write_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (int err = write_line(stdout, line)) return not_written(err);
    return {};
}

error usage() {
    std::string text;
    for (const std::string& line : usage_lines()) text += line + '\n';
    text.pop_back();
    return fail_verbatim(text);
}

// The kernel called name, or the fastest this CPU runs when name is empty.
error resolve_kernel(const std::string& name, const kernel_info*& kernel) {
    if (name.empty()) {
        kernel = &best_kernel();
        return {};
    }
    kernel = find_kernel(name);
    std::string names;
    for (const kernel_info& k : all_kernels()) names += std::string(names.empty() ? "" : ", ") + k.name;
    if (!kernel) return fail("unknown kernel '" + name + "' (this build has: " + names + ")");
    if (!kernel_supported(*kernel)) return fail("this CPU cannot run the " + name + " kernel");
    return {};
}

// Reads slice part of a genome file into g: all of it for 1/1, otherwise
// the file is read twice, once to count its sequences and once to keep the
// slice, so it must be a file that can be read twice. A file with no
// sequence at all fails without a word.
error load_slice(const std::string& name, genome& g, const read_options& how, slice part, genome_file_info& info) {
    read_options mine = how;
    if (part.n > 1) {
        if (name == "-") return fail("--part and --target-part read their file twice: it cannot be standard input");
        struct stat st;
        if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
            return fail("--part and --target-part read their file twice: '" + name + "' is not a regular file");
        genome none;
        read_options count = how;
        count.keep_to = 0;
        count.keep_ids = false;
        if (error e = read_genome(name, none, count, info)) return e;
        mine.keep_from = (part.k - 1) * info.sequences / part.n;
        mine.keep_to = part.k * info.sequences / part.n;
    }
    if (error e = read_genome(name, g, mine, info)) return e;
    if (info.sequences == 0) return fail_quietly();
    g.offset = mine.keep_from;
    return {};
}

std::string format_name(report_format f) {
    return f == report_format::tsv ? "tsv" : f == report_format::blast6 ? "blast6" : "report";
}

// The provenance line of a part report: its slices, and all that the parts
// of one run share.
std::string provenance(const run_options& opt, std::int32_t mld, const genome_file_info& first,
                       const genome_file_info& second) {
    auto file = [](const genome_file_info& f) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(f.hash));
        return std::to_string(f.bytes) + ":" + hash;
    };
    const bool tabular = opt.format != report_format::report;
    return part_line({{"version", PAIRHUNT_VERSION},
                      {"format", format_name(opt.format)},
                      {"header", opt.header ? "1" : "0"},
                      {"fasta", opt.fasta ? "1" : "0"},
                      {"mld", std::to_string(mld)},
                      {"top", std::to_string(opt.top ? opt.top : 1)},
                      {"evalue", opt.evalue_text.empty() ? "-" : opt.evalue_text},
                      {"min-score", opt.min_score_text.empty() ? "-" : opt.min_score_text},
                      {"part", std::to_string(opt.part.k) + "/" + std::to_string(opt.part.n)},
                      {"target-part", std::to_string(opt.target_part.k) + "/" + std::to_string(opt.target_part.n)},
                      {"first-sequences", std::to_string(first.sequences)},
                      {"second-sequences", std::to_string(second.sequences)},
                      {"first-file", file(first)},
                      {"second-file", file(second)}}) +
           (tabular ? "\n" : "\r\n");
}

// Says when a file read line by line looks like wrapped FASTA, which
// --fasta would have read as whole records.
void warn_if_wrapped(const run_options& opt, const std::string& name, const genome_file_info& info) {
    if (info.looks_wrapped && !opt.fasta && !opt.quiet)
        say("warning: '" + name +
            "' looks like FASTA with wrapped lines; each line is read as a sequence (use --fasta to join them)");
}

// One comparison of two genome files, its report to out.
error compare(const run_options& opt, const kernel_info& kernel, std::FILE* out) {
    const std::int32_t max_len_dif = parse_mld(opt.positional[2]);
    const bool tabular = opt.format != report_format::report;
    read_options how;
    how.format = opt.fasta ? genome_format::fasta : genome_format::lines;
    how.keep_ids = tabular;
    genome first, second;
    genome_file_info first_file, second_file;
    if (error e = load_slice(opt.positional[0], first, how, opt.part, first_file)) return e;
    warn_if_wrapped(opt, opt.positional[0], first_file);
    if (error e = load_slice(opt.positional[1], second, how, opt.target_part, second_file)) return e;
    warn_if_wrapped(opt, opt.positional[1], second_file);

    sweep_options so;
    so.threads = opt.threads ? opt.threads : available_cpus();
    so.top = opt.top ? opt.top : 1;
    const report_context context{first, second, max_len_dif, second_file.residues};
    so.prune = !opt.no_prune;
    if (tabular) so.least_reported = [&](std::size_t h) { return least_passing_score(context, h, opt.cut); };
    // In a tabular part each line carries the indices and the score that
    // the merge ranks by.
    auto render = [&](std::size_t h, const std::vector<best_match>& hits) {
        if (!tabular) return report_lines(first, h, second, hits);
        std::string text;
        for (const best_match& b : hits) {
            if (!passes(context, h, b, opt.cut)) continue;
            if (opt.as_part)
                text += std::to_string(first.offset + h) + '\t' + std::to_string(second.offset + b.index) + '\t' +
                        std::to_string(b.score) + '\t';
            text += tabular_line(opt.format, context, h, b);
        }
        return text;
    };
    if (!opt.reciprocal) so.render = render;
    // Lines are flushed as soon as the sweep has no more ready to follow
    // them, so that a partial report is visible while the run goes on.
    so.idle = [&]() -> error {
        if (int err = flush_stream(out)) return not_written(err);
        return {};
    };

    if (opt.as_part) {
        if (error e = write_to(out, provenance(opt, max_len_dif, first_file, second_file))) return e;
    } else if (opt.header) {
        if (error e = write_to(out, tsv_header())) return e;
    }
    progress shown = start_progress(genome_size(first), opt.quiet, out);
    // With --reciprocal, each query's best target waits for the whole sweep.
    std::vector<best_match> best(opt.reciprocal ? genome_size(first) : 0, best_match{-1, no_score});
    std::vector<best_match> target_best;
    const error swept = sweep(first, second, max_len_dif, kernel, so,
        [&](std::size_t h, const std::vector<best_match>& hits, const std::string& text) -> error {
            update_progress(shown, h + 1);
            if (!opt.reciprocal) {
                if (int err = put_bytes(out, text)) return not_written(err);
                return {};
            }
            if (!hits.empty()) best[h] = hits.front();
            return {};
        },
        opt.reciprocal ? &target_best : nullptr);
    end_progress(shown);
    if (swept) return swept;
    // The reciprocal pairs: h's best target k whose best query is h.
    std::string text;
    for (std::size_t h = 0; h < best.size(); ++h) {
        const best_match& b = best[h];
        if (b.index >= 0 && target_best[static_cast<std::size_t>(b.index)].index == static_cast<long long>(h))
            text += render(h, {b});
        if (text.size() >= (1u << 16) || h + 1 == best.size()) {
            if (error e = write_to(out, text)) return e;
            text.clear();
        }
    }
    if (!tabular) return write_to(out, report_end);
    if (opt.as_part) return write_to(out, std::string(tabular_part_end) + "\n");
    return {};
}

error run_options_given(const run_options& opt) {
    if (opt.kernel == "list") {
        std::vector<std::string> names;
        for (const kernel_info* k : runnable_kernels()) names.push_back(k->name);
        return write_lines(names);
    }
    const kernel_info* kernel = nullptr;
    if (error e = resolve_kernel(opt.kernel, kernel)) return e;
    if (opt.help) {
        std::vector<std::string> lines = usage_lines();
        for (std::string& line : option_help()) lines.push_back(std::move(line));
        return write_lines(lines);
    }
    if (opt.version) return write_lines({std::string("pairhunt ") + PAIRHUNT_VERSION + " (kernel " + kernel->name + ")"});
    if (!opt.merge) {
        if (opt.positional.size() < 3) return usage();
        if (opt.positional[0] == "-" && opt.positional[1] == "-")
            return fail("only one genome file can be standard input");
    }
    const std::vector<std::string> inputs =
        opt.merge ? opt.positional : std::vector<std::string>(opt.positional.begin(), opt.positional.begin() + 2);
    output out;
    if (error e = open_output(opt.out, inputs, out)) return e;
    const error e = opt.merge ? merge_parts(opt.positional, opt.top, out.f) : compare(opt, *kernel, out.f);
    if (e) return e;
    return finish_output(out);
}

}  // namespace

int run(int argc, char** argv) {
    error e;
    try {
        run_options opt;
        e = parse_options(expand_response_files(argc, argv), opt);
        if (!e) e = run_options_given(opt);
    } catch (const std::bad_alloc&) {
        e = fail("out of memory (--target-part holds less of the second genome at a time; fewer --threads need less)");
    } catch (const std::length_error&) {
        e = fail("out of memory (--target-part holds less of the second genome at a time; fewer --threads need less)");
    } catch (const std::system_error& thrown) {
        e = fail(std::string("cannot go on: ") + thrown.what());
    }
    return exit_status(e);
}
