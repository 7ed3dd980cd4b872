/*
 * Reads text and FASTA files into a genome and checks the sequences and ids it holds afterwards.
 * Each test writes its bytes into a scratch directory, reads them back with read_genome and
 * compares the result through the sequences helper. The cases cover line ends, control bytes,
 * appending to a genome already filled, input spread over many read chunks and gzip, slicing by
 * sequence index, and names that cannot be opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "pairhunt.h"

namespace {

// Lists the genome's sequences in index order, so a whole genome can be compared with one vector.
std::vector<std::string> sequences(const genome& g) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < genome_size(g); ++i) out.emplace_back(genome_seq(g, i));
    return out;
}

TEST(ReadGenome, LinesOfTextFiles) {
    using v = std::vector<std::string>;
    // Each case has a label for failures, the raw file bytes and the sequences expected. A CR is
    // dropped wherever it stands, so "AC\rD" reads as ACD and "\r>h" counts as a header.
    const struct {
        const char* what;
        std::string bytes;
        v expected;
    } cases[] = {
        {"headers, blank line, no final LF", ">h1\nACD\n\n>h2\nEF\nGH", {"ACD", "EF", "GH"}},
        {"CR LF line ends", ">h1\r\nACD\r\n\r\n>h2\r\nEF\r\nGH", {"ACD", "EF", "GH"}},
        {"CR inside a line, CR-only line", "AC\rD\n\r\n\r>h\nE\r\r", {"ACD", "E"}},
        {"Ctrl-Z ends the input", "ACD\x1a" "EFG\n", {"ACD"}},
        {"bytes kept as they are", " AC \n;x\n-*1\nac\n", {" AC ", ";x", "-*1", "ac"}},
        {"NUL and high bytes", std::string("A\0C\n\x80\xff\n", 7), {std::string("A\0C", 3), "\x80\xff"}},
        {"a header is only a leading '>'", "A>C\n>\n>>\n", {"A>C"}},
        {"only headers and blank lines", ">a\n\n>b\n\n", {}},
        {"empty file", "", {}},
    };
    const std::string dir = scratch_dir();
    for (const auto& c : cases) {
        write_file(dir + "/g", c.bytes);
        genome g;
        // Stderr is captured so that any warning for these inputs fails the case.
        testing::internal::CaptureStderr();
        std::size_t n = read_genome(dir + "/g", g);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(n, c.expected.size()) << c.what;
        EXPECT_EQ(sequences(g), c.expected) << c.what;
    }
}

// The count returned is the genome's total after the read, not the number just read: 2 after the
// first file, then 3.
TEST(ReadGenome, AppendsAfterWhatTheGenomeHolds) {
    const std::string dir = scratch_dir();
    write_file(dir + "/a", "AC\nD\n");
    write_file(dir + "/b", ">x\nEF\n");
    genome g;
    EXPECT_EQ(read_genome(dir + "/a", g), 2u);
    EXPECT_EQ(read_genome(dir + "/b", g), 3u);
    EXPECT_EQ(sequences(g), (std::vector<std::string>{"AC", "D", "EF"}));
}

// There are 1000 records of 3000 bytes with CR LF ends. Each pass changes one more position of the
// line, so every record differs from the one before it.
TEST(ReadGenome, LongFileAcrossReadChunks) {
    const std::string dir = scratch_dir();
    std::string bytes, line(3000, 'K');
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        line[i % line.size()] = static_cast<char>('A' + i % 26);
        bytes += ">h\r\n" + line + "\r\n";
        expected.push_back(line);
    }
    write_file(dir + "/g", bytes);
    genome g;
    EXPECT_EQ(read_genome(dir + "/g", g), 1000u);
    EXPECT_EQ(sequences(g), expected);
    // The same through gzip, many compressed chunks long.
    ASSERT_EQ(std::system(("gzip -c " + dir + "/g > " + dir + "/g.gz").c_str()), 0);
    genome z;
    EXPECT_EQ(read_genome(dir + "/g.gz", z), 1000u);
    EXPECT_EQ(sequences(z), expected);
}

// The same bytes are read two ways. As lines, each line is a sequence and takes the first word of
// the header just before it, or "" if it has none; header b, followed directly by c, gives
// nothing. As FASTA, lines join up to the next header.
TEST(ReadGenome, SlicesIdsAndFasta) {
    const std::string dir = scratch_dir();
    write_file(dir + "/lines", ">a x\nAC\nDE\n\n>b\n>c\nFG\nHI\n");
    write_file(dir + "/fasta", ">a x\nAC\nDE\n\n>b\n>c\nFG\nHI\n");
    const struct {
        const char* file;
        genome_format format;
        std::size_t from, to;
        std::vector<std::string> seqs, ids;
        std::size_t total;
    } cases[] = {
        {"lines", genome_format::lines, 0, 99, {"AC", "DE", "FG", "HI"}, {"a", "", "c", ""}, 4},
        {"lines", genome_format::lines, 1, 3, {"DE", "FG"}, {"", "c"}, 4},
        {"fasta", genome_format::fasta, 0, 99, {"ACDE", "FGHI"}, {"a", "c"}, 2},
        {"fasta", genome_format::fasta, 1, 2, {"FGHI"}, {"c"}, 2},
        {"fasta", genome_format::fasta, 0, 0, {}, {}, 2},
    };
    // keep_from and keep_to pick sequences [from, to) by index; 99 runs past the end. Total counts
    // every sequence in the file, so it stays 2 even when from 0 to 0 keeps none.
    for (const auto& c : cases) {
        read_options opt;
        opt.format = c.format;
        opt.keep_ids = true;
        opt.keep_from = c.from;
        opt.keep_to = c.to;
        genome g;
        std::size_t total = 0;
        ASSERT_TRUE(read_genome(dir + "/" + c.file, g, opt, total));
        EXPECT_EQ(total, c.total) << c.file << " " << c.from;
        EXPECT_EQ(sequences(g), c.seqs) << c.file << " " << c.from;
        EXPECT_EQ(g.ids, c.ids) << c.file << " " << c.from;
    }
}

TEST(ReadGenome, UnreadableNamesLeaveGenomeAndSayWhich) {
    const std::string dir = scratch_dir();
    mkdir((dir + "/adir").c_str(), 0755);
    for (const std::string& name : {dir + "/missing", dir + "/adir"}) {
        genome g;
        g.bytes = "KEPT";
        // ends holds end offsets into bytes, so this genome holds one sequence, KEPT.
        g.ends = {4};
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_genome(name, g), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't open input file '" + name + "'.\r\n");
        EXPECT_EQ(sequences(g), std::vector<std::string>{"KEPT"});
    }
}

}  // namespace
