// pairhunt from Python: search two genomes (files or lists of sequences)
// and get the tsv's columns as a NumPy structured array, or score one pair.
// The same options, kernels, pruning and messages as the command line:
// the arguments are checked by its option parser, and its failures become
// ValueError, OSError or MemoryError with its words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "diagonal_score.h"
#include "inputs.h"
#include "kernel.h"
#include "options.h"
#include "platform.h"
#include "report.h"
#include "run.h"
#include "sweep.h"

namespace py = pybind11;

namespace {

// A failure of pairhunt's, as the Python exception a caller expects.
[[noreturn]] void raise(const error& e) {
    std::string text = e.text;
    if (text.rfind("pairhunt: ", 0) == 0) text.erase(0, 10);
    if (text.rfind("Couldn't open input file", 0) == 0) {
        PyErr_SetString(PyExc_OSError, text.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(text);
}

// A genome given as a file name, or as a list of sequences (str or bytes),
// each alone or as an (id, sequence) pair.
struct genome_arg {
    std::optional<std::string> file;
    genome g;
};

std::string bytes_of(const py::handle& h) {
    if (py::isinstance<py::bytes>(h)) return h.cast<std::string>();
    if (py::isinstance<py::str>(h)) return h.cast<std::string>();
    throw py::type_error("a sequence must be str or bytes");
}

genome_arg genome_from(const py::object& arg, const char* which) {
    genome_arg out;
    if (py::isinstance<py::str>(arg) || py::isinstance<py::bytes>(arg) || py::hasattr(arg, "__fspath__")) {
        out.file = py::str(py::module_::import("os").attr("fsdecode")(arg)).cast<std::string>();
        return out;
    }
    if (!py::isinstance<py::sequence>(arg))
        throw py::type_error(std::string(which) + " must be a file name or a list of sequences");
    for (const py::handle item : arg) {
        std::string id, seq;
        if (py::isinstance<py::tuple>(item) && py::len(item) == 2) {
            id = bytes_of(item.cast<py::tuple>()[0]);
            seq = bytes_of(item.cast<py::tuple>()[1]);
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
    count_letters(g.bytes, info);
    return info;
}

// The option words of a call, for the command line's parser.
std::vector<std::string> option_words(std::size_t top, const py::object& evalue, const py::object& min_score,
                                      bool reciprocal, int threads, bool fasta) {
    std::vector<std::string> words = {"first", "second", "0", "--format", "tsv", "--top", std::to_string(top)};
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
    return words;
}

py::array search(const py::object& first, const py::object& second, int mld, std::size_t top, const py::object& evalue,
                 const py::object& min_score, bool reciprocal, int threads, bool fasta) {
    run_options opt;
    if (error e = parse_options(option_words(top, evalue, min_score, reciprocal, threads, fasta), opt)) raise(e);
    genome_arg a = genome_from(first, "first"), b = genome_from(second, "second");
    const std::int32_t max_len_dif = parse_mld(std::to_string(mld));
    std::vector<hit_columns> rows;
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
            if (!failed) {
                const report_context context{in.first, in.second, max_len_dif, in.second_file.residues, false, {}, &best_kernel()};
                sweep_options so;
                so.threads = opt.threads ? opt.threads : available_cpus();
                so.top = opt.top ? opt.top : 1;
                so.least_reported = [&](std::size_t h) { return least_passing_score(context, h, opt.cut); };
                auto emit = [&](std::size_t h, const std::vector<best_match>& hits, const std::string&) -> error {
                    for (const best_match& hit : hits)
                        if (passes(context, h, hit, opt.cut)) rows.push_back(columns_of(context, h, hit));
                    return {};
                };
                run_counts counts;
                const stage st = stage_for(in.first, in.second, max_len_dif, best_kernel(), opt.gapped, counts);
                failed = opt.reciprocal ? reciprocal_sweep(in.first, st, so, emit) : sweep(in.first, st, so, emit);
            }
        } catch (const std::bad_alloc&) {
            failed = fail("out of memory");
        }
    }
    if (failed) {
        if (failed.text.find("out of memory") != std::string::npos) throw std::bad_alloc();
        raise(failed);
    }
    std::size_t id_width = 1;
    for (const hit_columns& r : rows) id_width = std::max({id_width, r.query.size(), r.target.size()});
    const std::string text = "U" + std::to_string(id_width);
    const py::module_ numpy = py::module_::import("numpy");
    const py::object dtype = numpy.attr("dtype")(py::list(py::make_tuple(
        py::make_tuple("query", text), py::make_tuple("target", text), py::make_tuple("score", "i8"),
        py::make_tuple("query_length", "i8"), py::make_tuple("target_length", "i8"), py::make_tuple("diagonal", "i8"),
        py::make_tuple("overlap", "i8"), py::make_tuple("identity", "f8"), py::make_tuple("bits", "f8"),
        py::make_tuple("evalue", "f8"))));
    py::list records;
    for (const hit_columns& r : rows)
        records.append(py::make_tuple(r.query, r.target, r.score, r.query_length, r.target_length, r.diagonal, r.length,
                                      r.identity, r.bits, std::exp(r.log_evalue)));
    return numpy.attr("array")(records, dtype);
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
          py::arg("threads") = 0, py::arg("fasta") = false,
          R"(Each sequence of first against every sequence of second, as `pairhunt --format tsv` would report them.

first, second: a genome file's name (read one sequence per line, or as FASTA with fasta=True; gzip too), or a
list of sequences, each a str or bytes, or an (id, sequence) pair. mld: the length-difference limit in percent.
top: the best hits kept per query. evalue: the E-value cut-off (default 1e-3; None or inf: every hit).
min_score: the least score kept. reciprocal: only pairs that are each other's best hit. threads: 0 for every CPU.

Returns a NumPy structured array with the tsv's columns: query, target, score, query_length, target_length,
diagonal, overlap, identity, bits, evalue; ids are the sequences' ids, or their indices when they have none.
Raises ValueError, OSError or MemoryError with the command line's messages.)");
    m.def("score", &score, py::arg("a"), py::arg("b"), py::arg("mld"),
          "The diagonal score of a against b and its best diagonal d (b[q] against a[q + d]); (None, None) when "
          "their lengths differ by more than mld percent.");
}
