// A genome and the reader that fills it from a genome file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// A genome: its sequences in file order, stored back to back in one buffer.
// Sequence i is bytes[ends[i-1] .. ends[i]) (from 0 for the first).
struct genome {
    std::string bytes;
    std::vector<std::size_t> ends;
    // The index in its file of the first sequence held here: 0 unless only
    // a slice of the file was read.
    std::size_t offset = 0;
    // Each sequence's id (the first word of its header, empty when it has
    // none), kept only when the reader is asked for them.
    std::vector<std::string> ids;
};

inline std::size_t genome_size(const genome& g) { return g.ends.size(); }

// Where sequence i begins in g.bytes.
inline std::size_t genome_start(const genome& g, std::size_t i) { return i == 0 ? 0 : g.ends[i - 1]; }

inline std::string_view genome_seq(const genome& g, std::size_t i) {
    const std::size_t begin = genome_start(g, i);
    return std::string_view(g.bytes).substr(begin, g.ends[i] - begin);
}

// How a genome file is laid out: one sequence per line (headers and empty
// lines skipped), or FASTA records (a header, then the sequence over any
// number of lines).
enum class genome_format { lines, fasta };

struct read_options {
    genome_format format = genome_format::lines;
    bool keep_ids = false;
    // A file that cannot be read fails with "pairhunt: cannot read 'NAME':
    // WHY" instead of the report's own "Couldn't open input file 'NAME'.".
    bool say_why = false;
    // Only the sequences with these indices in the file are kept.
    std::size_t keep_from = 0, keep_to = static_cast<std::size_t>(-1);
};

// What a genome file held: the number of its sequences and their
// residues, kept or not, and of their letters those that spell nucleotides
// (A, C, G, T, U, N, either case); the size and a hash of its bytes as
// stored (compressed or not), which tell one file's content from another's;
// and, read line by line, whether it looks like FASTA with wrapped lines
// (several records over more than one line, all lines but the last of each
// one width, a width of min_wrap_width or more, as real files wrap at 50 to
// 80 columns).
struct genome_file_info {
    std::size_t sequences = 0;
    std::uint64_t residues = 0;
    std::map<std::uint64_t, std::uint64_t> lengths;  // how many sequences have each length
    std::uint64_t letters = 0, nucleotide_letters = 0;
    std::array<std::uint64_t, 4> bases{};  // of those, A, C, G, and T or U
    std::uint64_t bytes = 0, hash = 0;
    bool looks_wrapped = false;
};
constexpr std::size_t min_wrap_width = 40;

// Whether the letters of a file spell nucleotides, not protein: 90% of
// them or more are A, C, G, T, U or N, of at least min_letters_to_judge
// (a few letters say nothing: ACD and AC are proteins too), and at least
// three of the bases (A, C, G, and T or U) make 5% of them each (a run of
// one letter, such as a protein's poly-C or poly-A, says nothing either).
constexpr std::uint64_t min_letters_to_judge = 50;
inline bool looks_like_nucleotides(const genome_file_info& info) {
    int bases = 0;
    for (std::uint64_t b : info.bases) bases += b * 20 >= info.letters;
    return info.letters >= min_letters_to_judge && info.nucleotide_letters * 10 >= info.letters * 9 && bases >= 3;
}

// Adds the letters of bytes, and those that spell nucleotides, to info.
void count_letters(std::string_view bytes, genome_file_info& info);

// Appends the sequences of the file to g, reading it as text (CR bytes
// dropped, Ctrl-Z ends it) after undoing gzip compression when the file
// begins with gzip's magic bytes; "-" is standard input. Fails, leaving g
// as it was, when the file cannot be opened, read or decompressed, or is
// not FASTA when it should be.
error read_genome(const std::string& name, genome& g, const read_options& opt, genome_file_info& info);
// The same from an open stream, which name names in messages.
error read_genome_from(std::FILE* f, const std::string& name, genome& g, const read_options& opt,
                       genome_file_info& info);
