#include "run/driver.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "io/genome.h"
#include "run/inputs.h"
#include "kernels/kernel.h"
#include "parts/merge.h"
#include "run/options.h"
#include "io/output.h"
#include "parts/parts.h"
#include "base/platform.h"
#include "io/progress.h"
#include "report/report.h"
#include "run/run.h"
#include "run/sweep.h"

namespace {

error write_to(std::FILE* f, std::string_view bytes) {
    if (int err = write_bytes(f, bytes)) return not_written(err);
    return {};
}

// Writes lines with LF line ends to stdout: what the report's layout does
// not fix takes the line end scripts expect.
error write_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return write_to(stdout, text);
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

// The first line of a part report: its slices, and all that the parts of
// one run share.
std::string provenance(const run_options& opt, std::int32_t mld, const inputs& in) {
    part_provenance p;
    p.part = opt.part;
    p.target_part = opt.target_part;
    p.version = PAIRHUNT_VERSION;
    p.format = opt.format;
    p.header = opt.header;
    p.fasta = opt.fasta;
    p.mld = mld;
    p.top = opt.top ? opt.top : 1;
    p.evalue = opt.evalue_text.empty() ? "-" : opt.evalue_text;
    p.min_score = opt.min_score_text.empty() ? "-" : opt.min_score_text;
    p.first_sequences = in.first_file.sequences;
    p.second_sequences = in.second_file.sequences;
    p.first_file = file_fingerprint(in.first_file.bytes, in.first_file.hash);
    p.second_file = file_fingerprint(in.second_file.bytes, in.second_file.hash);
    if (opt.gapped.mode != gapped_mode::off) {
        p.gapped = opt.gapped.mode == gapped_mode::all ? "all" : std::to_string(opt.gapped.candidates);
        p.gap_open = opt.gapped.costs.open;
        p.gap_extend = opt.gapped.costs.extend;
        p.masking = opt.gapped.masking ? "tantan" : "none";
        p.comp_stats = opt.comp_stats ? "lambda" : "none";
    }
    if (!opt.columns.empty()) {
        p.columns.clear();
        for (const tabular_column* c : opt.columns) p.columns += std::string(p.columns.empty() ? "" : ",") + c->name;
    }
    if (!opt.filters_text.empty()) p.filters = opt.filters_text;
    return provenance_line(p) + (opt.format == report_format::report ? "\r\n" : "\n");
}

// --verbose: what was read, and how the sweep will run.
void log_start(const run_options& opt, const inputs& in, const kernel_info& kernel, std::size_t threads) {
    auto genome_line = [](const std::string& name, const genome_file_info& info, const genome& g, slice part) {
        std::string line = "read '" + name + "': " + std::to_string(info.sequences) + " sequences, " +
                           std::to_string(info.residues) + " residues";
        if (part.n > 1) line += "; slice " + slice_text(part) + " holds " + std::to_string(genome_size(g)) + " sequences";
        return line;
    };
    say(genome_line(opt.positional[0], in.first_file, in.first, opt.part));
    say(genome_line(opt.positional[1], in.second_file, in.second, opt.target_part));
    say(std::string("kernel ") + kernel.name + ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
}

// --verbose: what the stage did, and the time the run took.
void log_end(const std::vector<std::string>& said, std::chrono::steady_clock::time_point start) {
    for (const std::string& line : said) say(line);
    char took[64];
    std::snprintf(took, sizeof took, "took %.2f s",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    say(took);
}

// One comparison of two genome files, its report to out: report lines, or
// tabular lines that pass the cut-offs (in a part, each behind the indices
// and score that the merge ranks by), after the part's provenance or the
// tsv header, and before the report's end line or the part's.
error compare(const run_options& opt, const kernel_info& kernel, std::FILE* out) {
    const auto start = std::chrono::steady_clock::now();
    inputs in;
    if (error e = read_inputs(opt, in)) return e;
    const report_context context = context_of(opt, in, kernel);
    const bool tabular = opt.format != report_format::report;
    const column_list& columns = opt.columns.empty() ? default_columns(opt.format, context.gapped) : opt.columns;
    progress shown;
    run_sink sink;
    sink.start = [&](std::size_t workers) -> error {
        if (opt.as_part) {
            if (error e = write_to(out, provenance(opt, context.mld, in))) return e;
        } else if (opt.header) {
            if (error e = write_to(out, header_line(columns))) return e;
        }
        if (opt.verbose) log_start(opt, in, kernel, workers);
        shown = start_progress(genome_size(in.first), opt.quiet, out);
        return {};
    };
    // In a part, a hit the filters leave out keeps its place in the
    // ranking the merge makes, without a line to show.
    sink.make = [&](std::size_t h, const std::vector<best_match>& hits, const std::vector<hit_columns>& rows,
                    const std::vector<bool>& passes_filters) {
        if (!tabular) return report_lines(context.first, h, context.second, hits);
        std::string text;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (opt.as_part)
                text += part_line_prefix(context.first.offset + h, static_cast<long long>(context.second.offset) + hits[i].index,
                                         hits[i].score);
            if (passes_filters[i]) text += tabular_line(columns, rows[i]);
            else if (opt.as_part) text += '\n';
        }
        return text;
    };
    sink.take = [out](std::size_t, const std::vector<best_match>&, const std::string& text) -> error {
        if (int err = put_bytes(out, text)) return not_written(err);
        return {};
    };
    // Lines are flushed as soon as the sweep has no more ready to follow
    // them, so that a partial report is visible while the run goes on.
    sink.idle = [out]() -> error {
        if (int err = flush_stream(out)) return not_written(err);
        return {};
    };
    sink.progress = [&shown](std::size_t done) { update_progress(shown, done); };
    std::vector<std::string> said;
    const error swept = run_comparison(opt, in, kernel, context, sink, opt.verbose ? &said : nullptr);
    end_progress(shown);
    if (swept) return swept;
    if (opt.verbose) log_end(said, start);
    if (opt.format == report_format::report) return write_to(out, report_end);
    if (opt.as_part) return write_to(out, std::string(tabular_part_end) + "\n");
    return {};
}

error run_options_given(const run_options& opt) {
    if (opt.kernel == "list") {
        std::vector<std::string> lines;
        for (const kernel_info* k : runnable_kernels()) lines.push_back(std::string(k->name) + '\t' + kernel_description(*k));
        return write_lines(lines);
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
    const error e = opt.merge ? merge_parts(opt.positional, opt.top, opt.reciprocal, out.f) : compare(opt, *kernel, out.f);
    if (e) return e;
    return finish_output(out);
}

// What running out of memory advises: what holds less at a time in the
// mode given. (--gapped indexes the words of the queries in the whole
// second genome, which --target-part would cut.)
std::string out_of_memory(const run_options& opt) {
    return opt.gapped.mode == gapped_mode::candidates
               ? "out of memory (--part holds fewer queries, and the index fewer of their words, at a time; fewer "
                 "--threads need less)"
               : "out of memory (--target-part holds less of the second genome at a time; fewer --threads need less)";
}

}  // namespace

int run(int argc, char** argv) {
    error e;
    run_options opt;
    try {
        e = parse_options(expand_response_files(argc, argv), opt);
        if (!e) e = run_options_given(opt);
    } catch (const std::bad_alloc&) {
        e = fail(out_of_memory(opt), error_kind::memory);
    } catch (const std::length_error&) {
        e = fail(out_of_memory(opt), error_kind::memory);
    } catch (const std::system_error& thrown) {
        e = fail(std::string("cannot go on: ") + thrown.what());
    }
    return exit_status(e);
}
