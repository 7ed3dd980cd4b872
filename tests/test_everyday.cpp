// The options for everyday use, through the built binary.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"
#include "pairhunt.h"
#include "score.h"

namespace {

// A named sequence as the helpers below write it out; the id becomes the header text and residues
// the sequence body.
struct seq {
    std::string id, residues;
};

// Builds count sequences with ids prefix followed by the index, so ids run prefix0, prefix1 and so
// on. Each is 20 to 139 letters drawn from the twenty standard amino acids, except that from the
// second sequence on, about one in six copies an earlier residue string.
std::vector<seq> random_seqs(std::mt19937& rng, std::size_t count, const std::string& prefix) {
    static const std::string aa = "ACDEFGHIKLMNPQRSTVWY";
    std::vector<seq> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string s;
        if (!out.empty() && rng() % 6 == 0) s = out[rng() % out.size()].residues;  // ties
        else for (std::size_t n = 20 + rng() % 120; s.size() < n;) s += aa[rng() % aa.size()];
        out.push_back({prefix + std::to_string(i), s});
    }
    return out;
}

// One sequence per line under its header.
std::string as_lines(const std::vector<seq>& seqs) {
    std::string out;
    // Line mode puts one whole sequence on the line under its header; the text after the space is
    // a description, not part of the id.
    for (const auto& s : seqs) out += ">" + s.id + " some description\n" + s.residues + "\n";
    return out;
}

// FASTA wrapped at width, with CR LF line ends and blank lines here and there.
std::string as_wrapped_fasta(const std::vector<seq>& seqs, std::size_t width) {
    std::string out;
    for (const auto& s : seqs) {
        out += ">" + s.id + "\r\n";
        for (std::size_t p = 0; p < s.residues.size(); p += width) out += s.residues.substr(p, width) + "\r\n";
        // Only sequences whose id ends in 3, such as q3, q13 or t23, get an extra empty CR LF
        // line, so the readers must skip blank lines in the middle of a file.
        if (s.id.back() == '3') out += "\r\n";
    }
    return out;
}

// Runs in dir, and only dir is quoted, so from and to must be plain file names. Under gtest,
// ASSERT_EQ in a void helper returns from the helper only, not from the calling test.
void gzip_file(const std::string& dir, const std::string& from, const std::string& to) {
    ASSERT_EQ(std::system(("cd " + shell_quote(dir) + " && gzip -c " + from + " > " + to).c_str()), 0);
}

// Writes the same two genomes as line text, as wrapped CR LF FASTA, gzipped, and as multi-member
// gzip, then requires every run to print byte for byte what the plain line-mode run prints.
TEST(Everyday, FastaAndGzipReadTheSameGenomes) {
    std::mt19937 rng(11);
    const auto first = random_seqs(rng, 12, "q"), second = random_seqs(rng, 30, "t");
    const std::string dir = scratch_dir();
    write_file(dir + "/1.txt", as_lines(first));
    write_file(dir + "/2.txt", as_lines(second));
    write_file(dir + "/1.fa", as_wrapped_fasta(first, 60));
    write_file(dir + "/2.fa", as_wrapped_fasta(second, 7));
    gzip_file(dir, "1.txt", "1.txt.gz");
    gzip_file(dir, "2.fa", "2.fa.gz");
    // Two gzip members, one after the other, read as one file.
    write_file(dir + "/2a.fa", as_wrapped_fasta({second.begin(), second.begin() + 10}, 7));
    write_file(dir + "/2b.fa", as_wrapped_fasta({second.begin() + 10, second.end()}, 9));
    gzip_file(dir, "2a.fa", "2a.gz");
    gzip_file(dir, "2b.fa", "2b.gz");
    // Joining two gzip files byte for byte gives one stream of two members; a reader that stopped
    // after the first member would lose the last 20 target sequences.
    write_file(dir + "/2.multi.gz", read_file(dir + "/2a.gz") + read_file(dir + "/2b.gz"));

    // The reference output that every other input form is compared against.
    const cli_result plain = run_cli(dir, {"1.txt", "2.txt", "25"});
    ASSERT_EQ(plain.status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--fasta", "1.fa", "2.fa", "25"}, {"1.txt.gz", "2.txt", "25"},
          {"1.fa", "2.fa.gz", "25", "--fasta"}, {"--fasta", "1.fa", "2.multi.gz", "25"}, {"1.txt", "-", "25"}}) {
        // The last argument appears to supply standard input; only the case naming "-" as the
        // second genome reads it, and it gets the same genome as 2.txt.
        cli_result r = run_cli(dir, args, "", dir + "/2.txt");
        EXPECT_EQ(r.out, plain.out) << args[0] << " " << args[1];
        EXPECT_EQ(r.err, "") << args[0] << " " << args[1];
        EXPECT_EQ(r.status, 0);
    }
    // A gzipped file on standard input, and a file really called "-".
    write_file(dir + "/-", as_wrapped_fasta(first, 10));
    // "./-" is a path, so it opens the file named "-", while a bare "-" means standard input. Here
    // standard input carries gzipped FASTA with no file name, so it must be recognised from its
    // content.
    cli_result r = run_cli(dir, {"--fasta", "./-", "-", "25"}, "", dir + "/2.fa.gz");
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.status, 0);
}

// Each case must fail with status 1, print nothing on standard output, and print exactly the
// expected standard error text, which ends in CR LF.
TEST(Everyday, BadInputEndsWithOneMessageAndNoReport) {
    const std::string dir = scratch_dir();
    write_file(dir + "/ok", ">a\nACDW\n");
    write_file(dir + "/nohead", "ACDW\n>a\nACDW\n");
    write_file(dir + "/empty.fa", ">a\n>b\n\n");
    write_file(dir + "/data", std::string(4000, 'A') + "\n");
    gzip_file(dir, "data", "data.gz");
    std::string gz = read_file(dir + "/data.gz");
    // A gzip member ends with an 8-byte trailer (CRC-32 and size), so cutting 6 bytes leaves it
    // incomplete.
    write_file(dir + "/truncated.gz", gz.substr(0, gz.size() - 6));
    std::string corrupt = gz;
    // XOR with 0x55 flips four bits in each of two adjacent bytes in the middle of the compressed
    // data, which should break either the deflate stream or its checksum.
    corrupt[gz.size() / 2] = static_cast<char>(corrupt[gz.size() / 2] ^ 0x55);
    corrupt[gz.size() / 2 + 1] = static_cast<char>(corrupt[gz.size() / 2 + 1] ^ 0x55);
    write_file(dir + "/corrupt.gz", corrupt);
    // A valid member followed by bytes that are not gzip must be rejected, not ignored.
    write_file(dir + "/garbage.gz", gz + "junk");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--fasta", "nohead", "ok", "20"}, "pairhunt: 'nohead' is not FASTA: line 1 comes before the first '>' header\r\n"},
        {{"--fasta", "ok", "empty.fa", "20"}, ""},
        {{"truncated.gz", "ok", "20"}, "pairhunt: 'truncated.gz': corrupt or truncated gzip data\r\n"},
        {{"ok", "corrupt.gz", "20"}, "pairhunt: 'corrupt.gz': corrupt or truncated gzip data\r\n"},
        {{"ok", "garbage.gz", "20"}, "pairhunt: 'garbage.gz': corrupt or truncated gzip data\r\n"},
        {{"-", "-", "20"}, "pairhunt: only one genome file can be standard input\r\n"},
        {{"ok", "ok", "20", "--format", "csv"}, "pairhunt: unknown format 'csv' (formats: report, tsv)\r\n"},
        {{"ok", "ok", "20", "--top", "0"}, "pairhunt: --top takes a whole number from 1 to 1000000, not '0'\r\n"},
        {{"ok", "ok", "20", "--top=x"}, "pairhunt: --top takes a whole number from 1 to 1000000, not 'x'\r\n"},
        {{"ok", "ok", "20", "--top", "2", "--reciprocal"},
         "pairhunt: --reciprocal keeps best hits only: it cannot be combined with --top\r\n"},
    };
    for (const auto& c : cases) {
        cli_result r = run_cli(dir, c.args);
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_EQ(r.status, 1) << c.args[1];
    }
}

TEST(Everyday, HelpAndVersionGoToStandardOutput) {
    const std::string dir = scratch_dir();
    cli_result r = run_cli(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with start 0 matches only at position 0, so it tests that the text begins with this
    // prefix.
    EXPECT_EQ(r.out.rfind("Usage: \r\n  pairhunt infile1 infile2 mld\r\n", 0), 0u);
    EXPECT_NE(r.out.find("--reciprocal"), std::string::npos);
    r = run_cli(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("pairhunt ", 0), 0u);
    EXPECT_NE(r.out.find("(kernel "), std::string::npos);
    r = run_cli(dir, {"--version", "--kernel", "scalar"});
    EXPECT_NE(r.out.find("(kernel scalar)"), std::string::npos);
}

TEST(Everyday, TsvColumnsOnSmallFixtures) {
    const std::string dir = scratch_dir();
    // Line mode: an id comes from the header directly above a line.
    write_file(dir + "/q", ">q1 first query\nACDW\n\nAA\n>\nacdw\n");
    write_file(dir + "/t", ">t0\nACDF\n>t1 x\nACDW\nA\n");
    cli_result r = run_cli(dir, {"q", "t", "50", "--format", "tsv", "--header"});
    EXPECT_EQ(r.out,
              "query\ttarget\tscore\tquery_length\ttarget_length\tdiagonal\toverlap\tidentity\n"
              "q1\tt1\t30\t4\t4\t0\t4\t100.0\n"
              // AA against A: diagonals 0 and 1 both score 0; the first is reported.
              "1\t2\t0\t2\t1\t0\t1\t100.0\n"
              "2\tt1\t30\t4\t4\t0\t4\t100.0\n");
    EXPECT_EQ(r.status, 0);
    // --top 2 lists each query's two best targets, highest score first, including the negative
    // score of AA against t0.
    r = run_cli(dir, {"q", "t", "50", "--format=tsv", "--top", "2"});
    EXPECT_EQ(r.out,
              "q1\tt1\t30\t4\t4\t0\t4\t100.0\n"
              "q1\tt0\t20\t4\t4\t0\t4\t75.0\n"
              "1\t2\t0\t2\t1\t0\t1\t100.0\n"
              "1\tt0\t-4\t2\t4\t0\t2\t50.0\n"
              "2\tt1\t30\t4\t4\t0\t4\t100.0\n"
              "2\tt0\t20\t4\t4\t0\t4\t75.0\n");
    // A query with no comparable target is left out.
    r = run_cli(dir, {"q", "t", "0", "--format", "tsv"});
    EXPECT_EQ(r.out, "q1\tt1\t30\t4\t4\t0\t4\t100.0\n2\tt1\t30\t4\t4\t0\t4\t100.0\n");
}

// Top hits and reciprocal pairs of a random pair of genomes against a
// brute-force computation over all scores.
TEST(Everyday, TopAndReciprocalMatchBruteForce) {
    std::mt19937 rng(3);
    const auto first = random_seqs(rng, 25, "q"), second = random_seqs(rng, 40, "t");
    const std::string dir = scratch_dir();
    write_file(dir + "/1", as_lines(first));
    write_file(dir + "/2", as_lines(second));
    const std::int32_t mld = 30;
    // ranked holds each query's (score, target index) pairs. best_query holds each target's best
    // score and the first query reaching it, because the test uses strict > and so keeps the
    // earliest query on ties.
    std::vector<std::vector<std::pair<std::int32_t, std::size_t>>> ranked(first.size());
    std::vector<std::pair<std::int32_t, long long>> best_query(second.size(), {no_score, -1});
    for (std::size_t h = 0; h < first.size(); ++h)
        for (std::size_t k = 0; k < second.size(); ++k) {
            std::int32_t v = fasta_score_plain(first[h].residues, second[k].residues, mld);
            // A pair scoring no_score has no comparable diagonal and is never ranked.
            if (v > no_score) ranked[h].push_back({v, k});
            if (v > best_query[k].first) best_query[k] = {v, static_cast<long long>(h)};
        }
    std::string top3, reciprocal;
    for (std::size_t h = 0; h < first.size(); ++h) {
        // A stable sort keeps targets of equal score in index order; the copied sequences make
        // such ties likely.
        std::stable_sort(ranked[h].begin(), ranked[h].end(), [](auto a, auto b) { return a.first > b.first; });
        // A query with no ranked target still gets one line, with target -1 and score -1000000.
        if (ranked[h].empty()) top3 += std::to_string(h) + "\t-1\t-1000000\r\n";
        for (std::size_t i = 0; i < ranked[h].size() && i < 3; ++i)
            top3 += std::to_string(h) + "\t" + std::to_string(ranked[h][i].second) + "\t" + std::to_string(ranked[h][i].first) + "\r\n";
        // A pair is reciprocal when the query's top target has this same query as its best query.
        if (!ranked[h].empty() && best_query[ranked[h][0].second].second == static_cast<long long>(h))
            reciprocal += std::to_string(h) + "\t" + std::to_string(ranked[h][0].second) + "\t" + std::to_string(ranked[h][0].first) + "\r\n";
    }
    // If there were no reciprocal pairs, the comparison below would pass trivially.
    ASSERT_FALSE(reciprocal.empty());
    // Output must not depend on the thread count.
    for (const char* threads : {"1", "3"}) {
        cli_result r = run_cli(dir, {"1", "2", "30", "--top", "3", "--threads", threads});
        EXPECT_EQ(r.out, top3 + "[End]\r\n");
        r = run_cli(dir, {"1", "2", "30", "--reciprocal", "--threads", threads});
        EXPECT_EQ(r.out, reciprocal + "[End]\r\n");
        EXPECT_EQ(r.status, 0);
    }
    cli_result r = run_cli(dir, {"1", "2", "30", "--reciprocal", "--format", "tsv"});
    std::size_t lines = 0;
    // Counts newline characters in the TSV output, since TSV rows have no [End] line to compare
    // against.
    for (std::size_t p = 0; (p = r.out.find('\n', p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(std::count(reciprocal.begin(), reciprocal.end(), '\n')));
    EXPECT_EQ(r.out.rfind("q", 0), 0u);
}

// The progress display appears only on a terminal, and is erased.
TEST(Everyday, ProgressOnlyOnATerminal) {
    const std::string ex = PAIRHUNT_EXAMPLES;
    for (bool quiet : {false, true}) {
        int master = -1;
        // forkpty makes a pseudo-terminal the child's controlling terminal and standard streams.
        // The child then sends stdout to /dev/null, so only what the program writes to standard
        // error reaches master.
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(99);
            execl(PAIRHUNT_BIN, PAIRHUNT_BIN, (ex + "/genome_a.txt").c_str(), (ex + "/genome_b.txt").c_str(), "20",
                  quiet ? "--quiet" : "--threads=1", static_cast<char*>(nullptr));
            _exit(98);
        }
        std::string seen;
        char buf[4096];
        // Reads until the child side closes, which ends the read loop.
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (quiet) {
            EXPECT_EQ(seen, "");
        } else {
            EXPECT_NE(seen.find("pairhunt: 40/40 sequences"), std::string::npos) << seen;
            // The last four bytes are a carriage return and the ANSI erase-to-end-of-line
            // sequence, which clear the progress line.
            EXPECT_EQ(seen.substr(seen.size() - 4), "\r\x1b[K");
        }
    }
}

}  // namespace
