// Prints how many residue pairs a full run over two genome files scores:
// count_cells FIRST SECOND MLD
#include <cstdio>
#include <cstdlib>

#include "io/genome.h"
#include "score/diagonal_score.h"
#include "support.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: count_cells first second mld\n");
        return 1;
    }
    genome a, b;
    if (!read_genome(argv[1], a) || !read_genome(argv[2], b)) return 1;
    const auto mld = static_cast<std::int32_t>(std::atoi(argv[3]));
    long long cells = 0;
    for (std::size_t h = 0; h < genome_size(a); ++h)
        for (std::size_t k = 0; k < genome_size(b); ++k)
            cells += admitted_cells(static_cast<std::int64_t>(genome_seq(a, h).size()),
                                    static_cast<std::int64_t>(genome_seq(b, k).size()), mld);
    std::printf("%lld\n", cells);
    return 0;
}
