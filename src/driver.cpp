#include "driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "pairhunt.h"
#include "platform.h"

std::int32_t parse_mld(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') ++i;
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

static void write_usage() {
    for (const char* line : {"Usage: ", "  pairhunt infile1 infile2 mld", "where:",
                             "  infile1 - 1st genome file name (string)",
                             "  infile2 - 2nd genome file name (string)",
                             "  mld     - maximum difference in compared sequences length (integer,0<=mld<=100)"})
        write_line(stderr, line);
}

// Says on stderr that the report could not be written, and why.
static int report_failed(int err) {
    write_line(stderr, std::string("pairhunt: couldn't write the report: ") +
                           (err ? std::strerror(err) : "write error"));
    return 1;
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        write_usage();
        return 1;
    }
    max_len_dif = parse_mld(args[2]);
    genome first, second;
    if (read_genome(args[0], first) == 0) return 1;
    if (read_genome(args[1], second) == 0) return 1;

    for (std::size_t h = 0; h < genome_size(first); ++h) {
        std::int32_t best = no_score;
        long long best_index = -1;
        for (std::size_t k = 0; k < genome_size(second); ++k) {
            std::int32_t v = fasta_score(genome_seq(first, h), genome_seq(second, k));
            if (v > best) {
                best = v;
                best_index = static_cast<long long>(k);
            }
        }
        errno = 0;
        if (!write_line(stdout, std::to_string(h) + '\t' + std::to_string(best_index) + '\t' +
                                    std::to_string(best)))
            return report_failed(errno);
    }
    errno = 0;
    if (!write_line(stdout, "[End]")) return report_failed(errno);
    return 0;
}
