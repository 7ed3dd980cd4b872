// The three pieces every run is made of: the genome reader, the diagonal
// score and the length-difference limit they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A genome: its sequences in file order, stored back to back in one buffer.
// Sequence i is bytes[ends[i-1] .. ends[i]) (from 0 for the first).
struct genome {
    std::string bytes;
    std::vector<std::size_t> ends;
};

inline std::size_t genome_size(const genome& g) { return g.ends.size(); }

inline std::string_view genome_seq(const genome& g, std::size_t i) {
    std::size_t begin = i == 0 ? 0 : g.ends[i - 1];
    return std::string_view(g.bytes).substr(begin, g.ends[i] - begin);
}

// Marks a pair that is not compared, and starts every best-match search.
constexpr std::int32_t no_score = -1000000;

// The length-difference limit in percent (0..100), set once by the driver
// before any score is computed.
extern std::int32_t max_len_dif;

// Appends every line of the file that is neither empty nor a header ('>')
// to g, reading the file as text (CR bytes dropped, Ctrl-Z ends it).
// Returns the genome's size, or 0 after writing a message to stderr when
// the file cannot be opened or read.
std::size_t read_genome(std::string name, genome& g);

// The best diagonal score of s against t under max_len_dif, or no_score.
std::int32_t fasta_score(std::string_view s, std::string_view t);
