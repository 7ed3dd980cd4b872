// pairhunt from Python: search two genomes (files or lists of sequences)
// and get the tsv's columns as a NumPy structured array, or score one pair.
// The same run as the command line's (the options checked by its parser,
// the comparison by its core, the columns by its table), and its failures
// as ValueError, OSError or MemoryError by their kind, with its words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "score/diagonal_score.h"
#include "run/inputs.h"
#include "kernels/kernel.h"
#include "run/options.h"
#include "report/report.h"
#include "run/run.h"

namespace py = pybind11;

namespace {

// The command line's options as search's keyword arguments name them, the
// longest first, so that a message names what a caller can change.
const std::pair<const char*, const char*> keywords[] = {
    {"--gapped=all", "gapped='all'"},    {"--subject-cover", "subject_cover"}, {"--any-letters", "any_letters=True"},
    {"--query-cover", "query_cover"},    {"--reciprocal", "reciprocal=True"}, {"--candidates", "candidates"},
    {"--gap-extend", "gap_extend"},      {"--min-score", "min_score"},        {"--gap-open", "gap_open"},
    {"--comp-stats", "comp_stats"},      {"--columns", "columns"},            {"--threads", "threads"},
    {"--masking", "masking"},            {"--evalue", "evalue"},
    {"--gapped", "gapped=True"},         {"--fasta", "fasta=True"},           {"--lines", "lines=True"},
    {"--top", "top"},                    {"--id", "id"},
};

// A message of pairhunt's in the words of search's arguments.
std::string in_keywords(std::string text) {
    if (text.rfind("pairhunt: ", 0) == 0) text.erase(0, 10);
    for (const auto& [flag, keyword] : keywords) {
        const std::string_view name = flag;
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            // Only the whole name: not --gapped within --gapped=all.
            const std::size_t end = at + name.size();
            if (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' || text[end] == '=')) {
                at = end;
                continue;
            }
            text.replace(at, name.size(), keyword);
            at += std::strlen(keyword);
        }
    }
    return text;
}

// A failure of pairhunt's, as the Python exception its kind calls for,
// with its words, in those of search's arguments.
[[noreturn]] void raise(const error& e) {
    const std::string text = in_keywords(e.text);
    switch (e.kind) {
        case error_kind::memory: throw std::bad_alloc();
        case error_kind::io: PyErr_SetString(PyExc_OSError, text.c_str()); throw py::error_already_set();
        case error_kind::refused: break;
    }
    throw py::value_error(text);
}

// A genome given as a file name, or as sequences (str or bytes), each
// alone, as an (id, sequence) pair, or as a record with .id and .seq (a
// Biopython SeqRecord).
struct genome_arg {
    std::optional<std::string> file;
    genome g;
};

std::string bytes_of(const py::handle& h) {
    if (py::isinstance<py::bytes>(h)) return h.cast<std::string>();
    if (py::isinstance<py::str>(h)) return h.cast<std::string>();
    throw py::type_error("a sequence must be str, bytes, or a record with .id and .seq");
}

genome_arg genome_from(const py::object& arg, const char* which) {
    genome_arg out;
    if (py::isinstance<py::str>(arg) || py::isinstance<py::bytes>(arg) || py::hasattr(arg, "__fspath__")) {
        out.file = py::str(py::module_::import("os").attr("fsdecode")(arg)).cast<std::string>();
        return out;
    }
    if (!py::isinstance<py::iterable>(arg))
        throw py::type_error(std::string(which) + " must be a file name or sequences");
    for (const py::handle item : arg) {
        std::string id, seq;
        if (py::isinstance<py::tuple>(item) && py::len(item) == 2) {
            id = bytes_of(item.cast<py::tuple>()[0]);
            seq = bytes_of(item.cast<py::tuple>()[1]);
        } else if (!py::isinstance<py::str>(item) && !py::isinstance<py::bytes>(item) && py::hasattr(item, "seq") &&
                   py::hasattr(item, "id")) {
            id = py::str(item.attr("id")).cast<std::string>();
            const py::object s = item.attr("seq");
            seq = py::isinstance<py::bytes>(s) ? s.cast<std::string>() : py::str(s).cast<std::string>();
        } else {
            seq = bytes_of(item);
        }
        if (seq.empty()) throw py::value_error(std::string(which) + " holds an empty sequence");
        out.g.bytes += seq;
        out.g.ends.push_back(out.g.bytes.size());
        out.g.ids.push_back(id);
    }
    if (out.g.ends.empty()) throw py::value_error(std::string(which) + " holds no sequence");
    return out;
}

// What a file would have said of a genome given as a list.
genome_file_info info_of(const genome& g) {
    genome_file_info info;
    info.sequences = genome_size(g);
    info.residues = g.bytes.size();
    for (std::size_t i = 0; i < genome_size(g); ++i) ++info.lengths[genome_seq(g, i).size()];
    count_letters(g.bytes, info);
    return info;
}

// The option words of a call, for the command line's parser.
// The option words of the keyword arguments that pass straight through:
// the flag each names, and its value as the command line would read it.
void pass_through(std::vector<std::string>& words, const char* flag, const py::object& value) {
    if (value.is_none()) return;
    if (py::isinstance<py::str>(value)) {
        words.insert(words.end(), {flag, value.cast<std::string>()});
    } else if (py::isinstance<py::int_>(value)) {
        words.insert(words.end(), {flag, std::to_string(value.cast<long long>())});
    } else if (py::isinstance<py::float_>(value)) {
        words.insert(words.end(), {flag, py::repr(value).cast<std::string>()});
    } else {
        std::string list;
        for (const py::handle item : value) list += (list.empty() ? "" : ",") + item.cast<std::string>();
        words.insert(words.end(), {flag, list});
    }
}

std::vector<std::string> option_words(int mld, std::size_t top, const py::object& evalue, const py::object& min_score,
                                      bool reciprocal, int threads, bool fasta, const py::object& gapped,
                                      const py::object& gap_open, const py::object& gap_extend, const py::object& columns,
                                      const py::object& identity, const py::object& query_cover,
                                      const py::object& subject_cover, bool any_letters, bool lines,
                                      const py::object& candidates, const py::object& masking,
                                      const py::object& comp_stats) {
    std::vector<std::string> words = {"first", "second", std::to_string(mld), "--format", "tsv", "--top", std::to_string(top)};
    if (evalue.is_none()) {
        words.insert(words.end(), {"--evalue", "any"});
    } else if (py::isinstance<py::str>(evalue)) {
        words.insert(words.end(), {"--evalue", evalue.cast<std::string>()});
    } else {
        const double e = evalue.cast<double>();
        words.insert(words.end(), {"--evalue", std::isinf(e) && e > 0 ? std::string("any") : py::repr(py::float_(e)).cast<std::string>()});
    }
    if (!min_score.is_none()) words.insert(words.end(), {"--min-score", std::to_string(min_score.cast<long long>())});
    if (reciprocal) words.push_back("--reciprocal");
    if (threads) words.insert(words.end(), {"--threads", std::to_string(threads)});
    if (fasta) words.push_back("--fasta");
    if (py::isinstance<py::str>(gapped)) {
        if (gapped.cast<std::string>() != "all") throw py::value_error("gapped takes True, False or 'all', not '" + gapped.cast<std::string>() + "'");
        words.push_back("--gapped=all");
    } else if (gapped.cast<bool>()) {
        words.push_back("--gapped");
    }
    if (!gap_open.is_none()) words.insert(words.end(), {"--gap-open", std::to_string(gap_open.cast<long long>())});
    if (!gap_extend.is_none()) words.insert(words.end(), {"--gap-extend", std::to_string(gap_extend.cast<long long>())});
    pass_through(words, "--columns", columns);
    pass_through(words, "--id", identity);
    pass_through(words, "--query-cover", query_cover);
    pass_through(words, "--subject-cover", subject_cover);
    pass_through(words, "--candidates", candidates);
    pass_through(words, "--masking", masking);
    pass_through(words, "--comp-stats", comp_stats);
    if (any_letters) words.push_back("--any-letters");
    if (lines) words.push_back("--lines");
    return words;
}

py::array search(const py::object& first, const py::object& second, int mld, std::size_t top, const py::object& evalue,
                 const py::object& min_score, bool reciprocal, int threads, bool fasta, const py::object& gapped,
                 const py::object& gap_open, const py::object& gap_extend, const py::object& columns,
                 const py::object& identity, const py::object& query_cover, const py::object& subject_cover,
                 bool any_letters, bool lines, const py::object& candidates, const py::object& masking,
                 const py::object& comp_stats) {
    run_options opt;
    if (error e = parse_options(option_words(mld, top, evalue, min_score, reciprocal, threads, fasta, gapped, gap_open,
                                             gap_extend, columns, identity, query_cover, subject_cover, any_letters,
                                             lines, candidates, masking, comp_stats),
                                opt))
        raise(e);
    genome_arg a = genome_from(first, "first"), b = genome_from(second, "second");
    const kernel_info& level = best_kernel();
    std::vector<std::vector<hit_columns>> rows;  // each query's
    error failed;
    {
        py::gil_scoped_release unlocked;
        try {
            // Files are read and checked as the command line reads them; a
            // list as given, then checked alike.
            inputs in;
            auto take = [&](genome_arg& arg, const char* which, genome& g, genome_file_info& info) -> error {
                if (arg.file) return read_input(opt, *arg.file, slice{}, g, info);
                g = std::move(arg.g);
                info = info_of(g);
                return check_input(opt, which, info);
            };
            failed = take(a, "first", in.first, in.first_file);
            if (!failed) failed = take(b, "second", in.second, in.second_file);
            if (!failed) mask_inputs(opt, in);
            if (!failed) {
                const report_context context = context_of(opt, in, level);
                rows.resize(genome_size(in.first));
                run_sink sink;
                // On the worker that found them: a query's rows have a slot
                // of their own.
                sink.make = [&](std::size_t h, const std::vector<best_match>&, const std::vector<hit_columns>& made,
                                const std::vector<bool>& shown) {
                    for (std::size_t i = 0; i < made.size(); ++i)
                        if (shown[i]) rows[h].push_back(made[i]);
                    return std::string();
                };
                sink.take = [](std::size_t, const std::vector<best_match>&, const std::string&) { return error{}; };
                failed = run_comparison(opt, in, level, context, sink);
            }
        } catch (const std::bad_alloc&) {
            failed = fail("out of memory", error_kind::memory);
        }
    }
    if (failed) raise(failed);
    const column_list& kept =
        opt.columns.empty() ? default_columns(report_format::tsv, opt.gapped.mode != gapped_mode::off) : opt.columns;
    std::size_t id_width = 1;
    for (const auto& query : rows)
        for (const hit_columns& r : query) id_width = std::max({id_width, r.query.size(), r.target.size()});
    const std::string text = "U" + std::to_string(id_width);
    py::list fields;
    for (const tabular_column* c : kept)
        fields.append(py::make_tuple(c->name, c->type == column_type::text ? text : c->type == column_type::whole ? "i8" : "f8"));
    const py::module_ numpy = py::module_::import("numpy");
    py::list records;
    for (const auto& query : rows)
        for (const hit_columns& r : query) {
            py::list record;
            for (const tabular_column* c : kept) {
                if (c->type == column_type::text) record.append(c->written(r));
                else if (c->type == column_type::whole) record.append(c->whole(r));
                else record.append(c->real(r));
            }
            records.append(py::tuple(record));
        }
    return numpy.attr("array")(records, numpy.attr("dtype")(fields));
}

py::tuple score(const py::object& a, const py::object& b, int mld) {
    const std::string s = bytes_of(a), t = bytes_of(b);
    const diagonal_detail d = [&] {
        py::gil_scoped_release unlocked;
        return best_diagonal(s, t, parse_mld(std::to_string(mld)));
    }();
    if (d.score <= no_score) return py::make_tuple(py::none(), py::none());
    return py::make_tuple(d.score, d.diagonal);
}

}  // namespace

PYBIND11_MODULE(pairhunt, m) {
    m.doc() = "For each protein of one genome, its best match in another: pairhunt's exact diagonal BLOSUM62 score.";
    m.attr("__version__") = PAIRHUNT_VERSION;
    m.def("search", &search, py::arg("first"), py::arg("second"), py::arg("mld"), py::kw_only(), py::arg("top") = 1,
          py::arg("evalue") = py::float_(1e-3), py::arg("min_score") = py::none(), py::arg("reciprocal") = false,
          py::arg("threads") = 0, py::arg("fasta") = false, py::arg("gapped") = false, py::arg("gap_open") = py::none(),
          py::arg("gap_extend") = py::none(), py::arg("columns") = py::none(), py::arg("id") = py::none(),
          py::arg("query_cover") = py::none(), py::arg("subject_cover") = py::none(), py::arg("any_letters") = false,
          py::arg("lines") = false, py::arg("candidates") = py::none(), py::arg("masking") = py::none(),
          py::arg("comp_stats") = py::none(),
          R"(Each sequence of first against every sequence of second, as `pairhunt --format tsv` would report them.

first, second: a genome file's name (read one sequence per line, or as FASTA with fasta=True; gzip too), or
sequences (a list, or any iterable), each a str or bytes, an (id, sequence) pair, or a record with .id and .seq
(a Biopython SeqRecord). mld: the length-difference limit in percent.
top: the best hits kept per query. evalue: the E-value cut-off (default 1e-3; None or inf: every hit).
min_score: the least score kept. reciprocal: only pairs that are each other's best hit. threads: 0 for every CPU.
gapped: True to rank each query's candidates by local alignment with affine gaps, 'all' to align every pair;
gap_open and gap_extend: what opening a gap and each of its positions cost (11 and 1 by default).
columns: the columns, a list of names (or one comma-separated str) as the command line's --columns takes them.
id, query_cover, subject_cover: only hits of at least that percent identity, or cover of the query or target.
any_letters: compare sequences that look like nucleotides too. lines: read each line of a file as a sequence.
candidates: with gapped=True, the targets by a shared segment aligned per query (10).
masking: with gapped, 'tantan' (the default) to mask low-complexity and tandem-repeat regions, 'none' not to.
comp_stats: with gapped, 'lambda' for bits and E-values at the scale of each pair's compositions, 'none' (the
default) for the standard scale.

Returns a NumPy structured array with the tsv's columns (or those of columns): query, target, score,
query_length, target_length, diagonal, overlap, identity, bits, evalue; with gapped: query, target, score,
query_length, target_length, query_start, query_end, target_start, target_end, length, identity, mismatches,
gap_opens, bits, evalue. Ids are the sequences' ids, or their indices when they have none.
Raises ValueError, OSError or MemoryError with the command line's messages.)");
    m.def("score", &score, py::arg("a"), py::arg("b"), py::arg("mld"),
          "The diagonal score of a against b and its best diagonal d (b[q] against a[q + d]); (None, None) when "
          "their lengths differ by more than mld percent.");
}
