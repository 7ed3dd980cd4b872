#include "run/inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "base/platform.h"
#include "report/report.h"
#include "score/masking.h"

namespace {

// Reads slice part of a genome file into g: all of it for 1/1, otherwise
// the file is read twice, once to count its sequences and once to keep the
// slice, so it must be a file that can be read twice. A file with no
// sequence at all fails, naming the file when say_empty is set and
// without a word otherwise.
error load_slice(const std::string& name, genome& g, const read_options& how, slice part, bool say_empty,
                 genome_file_info& info) {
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
        std::tie(mine.keep_from, mine.keep_to) = slice_bounds(part, info.sequences);
    }
    if (error e = read_genome(name, g, mine, info)) return e;
    if (info.sequences == 0) return say_empty ? fail("'" + name + "' holds no sequence") : fail_quietly();
    g.offset = mine.keep_from;
    return {};
}

// Warns when lines would name two sequences of g alike (an id given twice,
// or an index that a sequence without an id goes by and another's id).
void warn_of_shared_ids(const std::string& name, const genome& g) {
    std::unordered_set<std::string> seen;
    std::size_t shared = 0;
    std::string first;
    for (std::size_t i = 0; i < genome_size(g); ++i) {
        std::string id = id_of(g, i);
        if (seen.insert(id).second) continue;
        if (shared++ == 0) first = std::move(id);
    }
    if (shared)
        say("warning: '" + name + "' names more than one sequence '" + first + "'" +
            (shared > 1 ? " (and " + std::to_string(shared - 1) + " more ids are shared)" : "") +
            ": tsv and blast6 lines cannot tell them apart");
}

}  // namespace

error check_input(const run_options& opt, const std::string& name, const genome_file_info& info) {
    const bool tabular = opt.format != report_format::report;
    if (info.looks_wrapped && !opt.fasta && !opt.lines) {
        if (tabular)
            return fail("'" + name + "' looks like FASTA with wrapped lines: give --fasta to join each record's lines, "
                        "or --lines to read each line as a sequence");
        say("warning: '" + name +
            "' looks like FASTA with wrapped lines; each line is read as a sequence (use --fasta to join them)");
    }
    if (looks_like_nucleotides(info) && !opt.any_letters) {
        const std::string what = "'" + name + "' looks like nucleotides, not protein (" +
                                 std::to_string(info.nucleotide_letters * 100 / info.letters) +
                                 "% of its letters are A, C, G, T, U or N)";
        if (tabular) return fail(what + ": pairhunt compares proteins (--any-letters to go on)");
        say("warning: " + what + "; BLOSUM62 scores of nucleotides mean little");
    }
    return {};
}

error read_input(const run_options& opt, const std::string& name, slice part, genome& g, genome_file_info& info) {
    read_options how;
    how.format = opt.fasta ? genome_format::fasta : genome_format::lines;
    how.keep_ids = opt.format != report_format::report;
    how.say_why = opt.format != report_format::report;
    if (error e = load_slice(name, g, how, part, opt.any_option, info)) return e;
    if (how.keep_ids) warn_of_shared_ids(name, g);
    return check_input(opt, name, info);
}

error read_inputs(const run_options& opt, inputs& in) {
    if (error e = read_input(opt, opt.positional[0], opt.part, in.first, in.first_file)) return e;
    if (error e = read_input(opt, opt.positional[1], opt.target_part, in.second, in.second_file)) return e;
    mask_inputs(opt, in);
    return {};
}

void mask_genome(genome& g, int threads) {
    // Contiguous runs of sequences of about equal bytes, one a thread.
    const std::size_t count = genome_size(g);
    const auto workers = static_cast<std::size_t>(std::max(1, std::min<int>(threads, static_cast<int>(count))));
    std::vector<std::thread> running;
    std::size_t from = 0;
    for (std::size_t w = 1; w <= workers && from < count; ++w) {
        const std::size_t goal = g.bytes.size() / workers * w;
        std::size_t to = from + 1;
        while (to < count && (w == workers || g.ends[to - 1] < goal)) ++to;
        running.emplace_back([&g, from, to] {
            for (std::size_t k = from; k < to; ++k) {
                const std::size_t start = genome_start(g, k);
                mask_in_place(g.bytes.data() + start, g.ends[k] - start);
            }
        });
        from = to;
    }
    for (std::thread& t : running) t.join();
}

void mask_inputs(const run_options& opt, inputs& in) {
    if (!opt.gapped.masking) return;
    const int threads = opt.threads ? static_cast<int>(opt.threads) : available_cpus();
    mask_genome(in.first, threads);
    mask_genome(in.second, threads);
}
