// The genome reader: lines and FASTA, text mode, gzip, slices and ids;
// through the library and through the built binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "io/genome.h"
#include "helpers.h"
#include "support.h"

namespace {

std::vector<std::string> sequences(const genome& g) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < genome_size(g); ++i) out.emplace_back(genome_seq(g, i));
    return out;
}

TEST(ReadGenome, LinesOfTextFiles) {
    using v = std::vector<std::string>;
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
    const scratch_dir dir;
    for (const auto& c : cases) {
        write_file(dir / "g", c.bytes);
        genome g;
        testing::internal::CaptureStderr();
        std::size_t n = read_genome(dir / "g", g);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(n, c.expected.size()) << c.what;
        EXPECT_EQ(sequences(g), c.expected) << c.what;
    }
}

TEST(ReadGenome, AppendsAfterWhatTheGenomeHolds) {
    const scratch_dir dir;
    write_file(dir / "a", "AC\nD\n");
    write_file(dir / "b", ">x\nEF\n");
    genome g;
    EXPECT_EQ(read_genome(dir / "a", g), 2u);
    EXPECT_EQ(read_genome(dir / "b", g), 3u);
    EXPECT_EQ(sequences(g), (std::vector<std::string>{"AC", "D", "EF"}));
}

TEST(ReadGenome, LongFileAcrossReadChunks) {
    const scratch_dir dir;
    std::string bytes, line(3000, 'K');
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        line[i % line.size()] = static_cast<char>('A' + i % 26);
        bytes += ">h\r\n" + line + "\r\n";
        expected.push_back(line);
    }
    write_file(dir / "g", bytes);
    genome g;
    EXPECT_EQ(read_genome(dir / "g", g), 1000u);
    EXPECT_EQ(sequences(g), expected);
    // The same through gzip, many compressed chunks long.
    gzip_file(dir / "g", dir / "g.gz");
    genome z;
    EXPECT_EQ(read_genome(dir / "g.gz", z), 1000u);
    EXPECT_EQ(sequences(z), expected);
}

TEST(ReadGenome, SlicesIdsAndFasta) {
    const scratch_dir dir;
    write_file(dir / "lines", ">a x\nAC\nDE\n\n>b\n>c\nFG\nHI\n");
    write_file(dir / "fasta", ">a x\nAC\nDE\n\n>b\n>c\nFG\nHI\n");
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
    for (const auto& c : cases) {
        read_options opt;
        opt.format = c.format;
        opt.keep_ids = true;
        opt.keep_from = c.from;
        opt.keep_to = c.to;
        genome g;
        genome_file_info info;
        ASSERT_FALSE(read_genome(dir / c.file, g, opt, info));
        EXPECT_EQ(info.sequences, c.total) << c.file << " " << c.from;
        EXPECT_EQ(sequences(g), c.seqs) << c.file << " " << c.from;
        EXPECT_EQ(g.ids, c.ids) << c.file << " " << c.from;
    }
}

// The fingerprint tells files apart by content, whatever slice is kept.
TEST(ReadGenome, FingerprintIsTheFilesContent) {
    const scratch_dir dir;
    const std::string text = ">a\nACDE\n>b\nFGHI\n";
    write_file(dir / "a", text);
    write_file(dir / "same", text);
    write_file(dir / "one_byte_more", text + "\n");
    write_file(dir / "one_byte_other", ">a\nACDE\n>b\nFGHK\n");
    auto fingerprint = [&](const std::string& name, std::size_t from) {
        read_options opt;
        opt.keep_from = from;
        genome g;
        genome_file_info info;
        EXPECT_FALSE(read_genome(dir / name, g, opt, info));
        return std::make_pair(info.bytes, info.hash);
    };
    EXPECT_EQ(fingerprint("a", 0), fingerprint("same", 0));
    EXPECT_EQ(fingerprint("a", 0), fingerprint("a", 1));
    EXPECT_EQ(fingerprint("a", 0).first, text.size());
    EXPECT_NE(fingerprint("a", 0), fingerprint("one_byte_more", 0));
    EXPECT_NE(fingerprint("a", 0).second, fingerprint("one_byte_other", 0).second);
}

TEST(ReadGenome, UnreadableNamesLeaveGenomeAndSayWhich) {
    const scratch_dir dir;
    mkdir((dir / "adir").c_str(), 0755);
    for (const std::string& name : {dir / "missing", dir / "adir"}) {
        genome g;
        g.bytes = "KEPT";
        g.ends = {4};
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_genome(name, g), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't open input file '" + name + "'.\r\n");
        EXPECT_EQ(sequences(g), std::vector<std::string>{"KEPT"});
    }
}

// FASTA wrapped at width, with CR LF line ends and blank lines here and there.
std::string as_wrapped_fasta(const std::vector<std::string>& seqs, const std::string& prefix, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < seqs.size(); ++i) {
        out += ">" + prefix + std::to_string(i) + "\r\n";
        for (std::size_t p = 0; p < seqs[i].size(); p += width) out += seqs[i].substr(p, width) + "\r\n";
        if (i % 10 == 3) out += "\r\n";
    }
    return out;
}

TEST(ReaderCli, FastaAndGzipReadTheSameGenomes) {
    std::mt19937 rng(11);
    const auto first = random_proteins(rng, 12, 20, 140), second = random_proteins(rng, 30, 20, 140);
    const scratch_dir dir;
    write_file(dir / "1.txt", as_genome_file(first, "q"));
    write_file(dir / "2.txt", as_genome_file(second, "t"));
    write_file(dir / "1.fa", as_wrapped_fasta(first, "q", 60));
    write_file(dir / "2.fa", as_wrapped_fasta(second, "t", 7));
    gzip_file(dir / "1.txt", dir / "1.txt.gz");
    gzip_file(dir / "2.fa", dir / "2.fa.gz");
    // Two gzip members, one after the other, read as one file.
    write_file(dir / "2a.fa", as_wrapped_fasta({second.begin(), second.begin() + 10}, "t", 7));
    write_file(dir / "2b.fa", as_wrapped_fasta({second.begin() + 10, second.end()}, "u", 9));
    gzip_file(dir / "2a.fa", dir / "2a.gz");
    gzip_file(dir / "2b.fa", dir / "2b.gz");
    write_file(dir / "2.multi.gz", read_file(dir / "2a.gz") + read_file(dir / "2b.gz"));

    const cli_result plain = run_cli(dir.path(), {"1.txt", "2.txt", "25"});
    ASSERT_EQ(plain.status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--fasta", "1.fa", "2.fa", "25"}, {"1.txt.gz", "2.txt", "25"},
          {"1.fa", "2.fa.gz", "25", "--fasta"}, {"--fasta", "1.fa", "2.multi.gz", "25"}, {"1.txt", "-", "25"}}) {
        cli_result r = run_cli(dir.path(), args, "", dir / "2.txt");
        EXPECT_EQ(r.out, plain.out) << args[0] << " " << args[1];
        EXPECT_EQ(r.err, "") << args[0] << " " << args[1];
        EXPECT_EQ(r.status, 0);
    }
    // A gzipped file on standard input, and a file really called "-".
    write_file(dir / "-", as_wrapped_fasta(first, "q", 10));
    cli_result r = run_cli(dir.path(), {"--fasta", "./-", "-", "25"}, "", dir / "2.fa.gz");
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.status, 0);
}

TEST(ReaderCli, BadInputEndsWithOneMessageAndNoReport) {
    const scratch_dir dir;
    write_file(dir / "ok", ">a\nACDW\n");
    write_file(dir / "nohead", "ACDW\n>a\nACDW\n");
    write_file(dir / "empty.fa", ">a\n>b\n\n");
    write_file(dir / "data", std::string(4000, 'A') + "\n");
    gzip_file(dir / "data", dir / "data.gz");
    std::string gz = read_file(dir / "data.gz");
    write_file(dir / "truncated.gz", gz.substr(0, gz.size() - 6));
    std::string corrupt = gz;
    corrupt[gz.size() / 2] = static_cast<char>(corrupt[gz.size() / 2] ^ 0x55);
    corrupt[gz.size() / 2 + 1] = static_cast<char>(corrupt[gz.size() / 2 + 1] ^ 0x55);
    write_file(dir / "corrupt.gz", corrupt);
    write_file(dir / "garbage.gz", gz + "junk");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--fasta", "nohead", "ok", "20"}, "pairhunt: 'nohead' is not FASTA: line 1 comes before the first '>' header\r\n"},
        // With an option given, the file that holds no sequence is named.
        {{"--fasta", "ok", "empty.fa", "20"}, "pairhunt: 'empty.fa' holds no sequence\r\n"},
        {{"ok", "empty.fa", "20", "--quiet"}, "pairhunt: 'empty.fa' holds no sequence\r\n"},
        {{"truncated.gz", "ok", "20"}, "pairhunt: 'truncated.gz': corrupt or truncated gzip data\r\n"},
        {{"ok", "corrupt.gz", "20"}, "pairhunt: 'corrupt.gz': corrupt or truncated gzip data\r\n"},
        {{"ok", "garbage.gz", "20"}, "pairhunt: 'garbage.gz': corrupt or truncated gzip data\r\n"},
        {{"-", "-", "20"}, "pairhunt: only one genome file can be standard input\r\n"},
    };
    for (const auto& c : cases) expect_refused(dir.path(), c.args, c.err);
}

// A wrapped FASTA file read line by line gets one warning; the report and
// the status do not change. Files that only look a little like it do not.
TEST(ReaderCli, WrappedFastaReadByLinesGetsAWarningOrIsRefused) {
    std::mt19937 rng(21);
    const auto seqs = random_proteins(rng, 6, 130, 200);
    const scratch_dir dir;
    write_file(dir / "wrapped", as_wrapped_fasta(seqs, "p", 60));
    write_file(dir / "one_line_each", as_genome_file(seqs, "p"));
    // Two short records over a couple of ragged lines.
    write_file(dir / "ragged", ">a\nACDEF\nACD\nACDEFGH\n>b\nWW\nWWW\n>c\nAC\n");
    // Sparse headers over short lines of one width: no FASTA wraps at 5.
    write_file(dir / "short_lines", ">a\nACDEF\nGHIKL\nMN\n>b\nPQRST\nVWYAC\nDE\n>c\nWWWWW\nCCCCC\nHH\n");
    write_file(dir / "db", as_genome_file(random_proteins(rng, 5, 50, 70), "t"));
    const std::string warning =
        "pairhunt: warning: 'wrapped' looks like FASTA with wrapped lines; each line is read as a sequence "
        "(use --fasta to join them)\r\n";
    const std::string refusal =
        "pairhunt: 'wrapped' looks like FASTA with wrapped lines: give --fasta to join each record's lines, or "
        "--lines to read each line as a sequence\r\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        // The default report keeps its lines and warns, --quiet or not.
        {{"wrapped", "db", "30"}, warning, 0},
        {{"wrapped", "db", "30", "--quiet"}, warning, 0},
        {{"db", "wrapped", "30", "--part", "1/1"}, warning, 0},
        {{"wrapped", "db", "30", "--fasta"}, "", 0},
        {{"wrapped", "db", "30", "--lines"}, "", 0},
        {{"one_line_each", "db", "30"}, "", 0},
        {{"ragged", "db", "30"}, "", 0},
        {{"short_lines", "db", "30"}, "", 0},
        {{"short_lines", "db", "30", "--format", "tsv"}, "", 0},
        // tsv and blast6 refuse to guess.
        {{"wrapped", "db", "30", "--format", "tsv"}, refusal, 1},
        {{"db", "wrapped", "30", "--format", "blast6", "--quiet"}, refusal, 1},
        {{"wrapped", "db", "30", "--format", "tsv", "--lines"}, "", 0},
        {{"wrapped", "db", "30", "--format", "tsv", "--fasta"}, "", 0},
        {{"wrapped", "db", "30", "--fasta", "--lines"}, "pairhunt: --fasta and --lines ask for opposite readings: give one\r\n", 1},
    };
    for (const auto& c : cases) {
        const cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        if (c.status) {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(run_cli(dir.path(), {"wrapped", "db", "30"}).out, run_cli(dir.path(), {"wrapped", "db", "30", "--lines"}).out);
}

// tsv and blast6 name sequences by their ids: an id given twice, or an
// index a sequence without an id goes by that is another's id, draws a
// warning; the default report, which names them by index, does not.
TEST(ReaderCli, SharedIdsAreWarnedOf) {
    const scratch_dir dir;
    write_file(dir / "dups", ">a0 one\nACDWKLMNPQ\n>a0 two\nACDWKLMNPQ\n>a1\nWWWW\n>a1\nKKKK\n");
    write_file(dir / "clash", ">x\nACDWKLMNPQ\n>\nWWWWWWWW\n>1\nKKKKKKKK\n");
    write_file(dir / "fine", ">b0\nACDWKLMNPQ\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--fasta", "dups", "fine", "--format", "tsv"},
         "pairhunt: warning: 'dups' names more than one sequence 'a0' (and 1 more ids are shared): tsv and blast6 lines "
         "cannot tell them apart\r\n"},
        {{"--fasta", "fine", "clash", "--format", "blast6"},
         "pairhunt: warning: 'clash' names more than one sequence '1': tsv and blast6 lines cannot tell them apart\r\n"},
        {{"--fasta", "dups", "fine", "100"}, ""},
        {{"--fasta", "fine", "fine", "--format", "tsv"}, ""},
    };
    for (const auto& c : cases) {
        const cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.err, c.err) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// Nucleotides are scored by BLOSUM62 without a word from the peers: the
// default report warns, tsv and blast6 refuse unless --any-letters says to
// go on. A file is judged on its letters, lower case and FASTA too, and a
// few letters (ACD, AC) are no evidence, nor is one letter run long.
TEST(ReaderCli, NucleotidesAreWarnedOfOrRefused) {
    std::mt19937 rng(8);
    const scratch_dir dir;
    write_file(dir / "dna", as_genome_file(random_proteins(rng, 4, 60, 90, "acgtn"), "d"));
    write_file(dir / "dna.fa", as_wrapped_fasta(random_proteins(rng, 4, 60, 90, "ACGU"), "d", 60));
    write_file(dir / "protein", as_genome_file(random_proteins(rng, 4, 60, 90), "p"));
    write_file(dir / "tiny", "ACGT\nAC\n");
    // A protein of one letter run long: poly-C, and poly-A with a little
    // else (two bases only).
    write_file(dir / "long-c", ">long-c\n" + std::string(3700, 'C') + "\n");
    write_file(dir / "poly-ag", ">ag\n" + std::string(300, 'A') + std::string(40, 'G') + "WKL\n");
    const std::string what = "looks like nucleotides, not protein (100% of its letters are A, C, G, T, U or N)";
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{"dna", "protein", "30"}, "pairhunt: warning: 'dna' " + what + "; BLOSUM62 scores of nucleotides mean little\r\n", 0},
        {{"protein", "dna", "30", "--format", "tsv"}, "pairhunt: 'dna' " + what + ": pairhunt compares proteins (--any-letters to go on)\r\n", 1},
        {{"--fasta", "dna.fa", "protein", "30", "--format", "blast6"}, "pairhunt: 'dna.fa' " + what + ": pairhunt compares proteins (--any-letters to go on)\r\n", 1},
        {{"protein", "dna", "30", "--format", "tsv", "--any-letters"}, "", 0},
        {{"dna", "protein", "30", "--any-letters"}, "", 0},
        {{"tiny", "protein", "30"}, "", 0},
        {{"long-c", "protein", "30"}, "", 0},
        {{"poly-ag", "long-c", "30"}, "", 0},
        {{"long-c", "protein", "30", "--format", "tsv"}, "", 0},
        {{"protein", "protein", "30", "--format", "tsv"}, "", 0},
    };
    for (const auto& c : cases) {
        const cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
    }
}

}  // namespace
