// The command line through the built binary: arguments, the best-match
// report, options, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <vector>

#include "helpers.h"
#include "kernels/kernel.h"
#include "run/options.h"

namespace {

const std::string usage =
    "Usage: \r\n"
    "  pairhunt infile1 infile2 mld\r\n"
    "where:\r\n"
    "  infile1 - 1st genome file name (string)\r\n"
    "  infile2 - 2nd genome file name (string)\r\n"
    "  mld     - maximum difference in compared sequences length (integer,0<=mld<=100)\r\n";

TEST(ParseMld, ConvertsSaturatesAndClamps) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"20", 20}, {"-5", 0}, {"250", 100}, {"abc", 0}, {"30xyz", 30}, {"", 0},
                 {" \t\n+42", 42}, {"--3", 0}, {"+-3", 0}, {"- 3", 0}, {"0x50", 0}, {"007", 7},
                 {"99999999999999999999", 100}, {"-99999999999999999999", 0}, {"2147483648", 100},
                 {"100", 100}, {"101", 100}, {"0", 0}, {" 5 6", 5}};
    for (const auto& c : cases) EXPECT_EQ(parse_mld(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Cli, TooFewArgumentsPrintUsage) {
    const scratch_dir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a"}, {"a", "b"}}) {
        cli_result r = run_cli(dir.path(), args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage);
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Cli, WorkedRunOnShippedExamples) {
    cli_result r = run_cli(PAIRHUNT_EXAMPLES, {"q.txt", "db.txt", "20", "ignored", "extra"});
    EXPECT_EQ(r.out, "0\t1\t30\r\n[End]\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Cli, ReportsBestMatchPerSequence) {
    const struct {
        const char* what;
        std::string first, second, mld, report;
    } cases[] = {
        {"higher score wins", "ACD\n", "ACE\nACD\n", "0", "0\t1\t19\r\n"},
        {"ties go to the lower index", "ACD\nW\n", "ACE\nACD\nACD\n", "0", "0\t1\t19\r\n1\t-1\t-1000000\r\n"},
        {"no comparable sequence", "ACDW\n", "AC\n", "20", "0\t-1\t-1000000\r\n"},
        {"mld -5 acts as 0", "AW\n", "W\n", "-5", "0\t-1\t-1000000\r\n"},
        {"mld 250 acts as 100", "AW\n", "W\n", "250", "0\t0\t7\r\n"},
        {"mld abc acts as 0", "AW\n", "W\n", "abc", "0\t-1\t-1000000\r\n"},
        {"mld 50xyz acts as 50", "AW\n", "W\n", "50xyz", "0\t0\t7\r\n"},
        {"negative best score", "W\n", "P\n", "0", "0\t0\t-4\r\n"},
    };
    const scratch_dir dir;
    for (const auto& c : cases) {
        write_file(dir / "1", c.first);
        write_file(dir / "2", c.second);
        cli_result r = run_cli(dir.path(), {"1", "2", c.mld});
        EXPECT_EQ(r.out, c.report + "[End]\r\n") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST(Cli, InputFailuresEndWithStatusOneAndNoReport) {
    const scratch_dir dir;
    write_file(dir / "good", "ACD\n");
    write_file(dir / "headers", ">a\n>b\n\n");
    mkdir((dir / "adir").c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // The second file is not opened once the first has failed.
        {{"nofile", "nofile2", "20"}, "Couldn't open input file 'nofile'.\r\n"},
        {{"good", "nofile2", "20"}, "Couldn't open input file 'nofile2'.\r\n"},
        {{"adir", "good", "20"}, "Couldn't open input file 'adir'.\r\n"},
        {{"headers", "good", "20"}, ""},
        {{"good", "headers", "20"}, ""},
    };
    for (const auto& c : cases) expect_refused(dir.path(), c.args, c.err);
}

TEST(Cli, ResponseFilesSupplyArguments) {
    const scratch_dir dir;
    write_file(dir / "args", " q.txt\r\n\tdb.txt  20\n");
    cli_result r = run_cli(PAIRHUNT_EXAMPLES, {"@" + dir / "args"});
    EXPECT_EQ(r.out, "0\t1\t30\r\n[End]\r\n");
    EXPECT_EQ(r.status, 0);
    // An unreadable response file stays an ordinary argument.
    r = run_cli(dir.path(), {"@nofile", "x", "1"});
    EXPECT_EQ(r.err, "Couldn't open input file '@nofile'.\r\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Cli, UnwritableReportFailsWithStatusOne) {
    const struct {
        const char* redirect;
        const char* err;
    } cases[] = {
        {">/dev/full", "pairhunt: couldn't write the report: No space left on device\r\n"},
        {">&-", "pairhunt: couldn't write the report: Bad file descriptor\r\n"},
    };
    for (const auto& c : cases) {
        cli_result r = run_cli(PAIRHUNT_EXAMPLES, {"q.txt", "db.txt", "20"}, c.redirect);
        EXPECT_EQ(r.err, c.err) << c.redirect;
        EXPECT_EQ(r.status, 1) << c.redirect;
    }
}

// The same bytes whatever the kernel, the thread count and pruning, for
// the default report and for tabular output with depth and cut-offs.
TEST(Cli, SameReportForEveryKernelThreadCountAndPruning) {
    const std::string ex = PAIRHUNT_EXAMPLES;
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"genome_a.txt", "genome_b.txt", "30"},
          {"genome_a.txt", "genome_b.txt", "100", "--top", "3", "--format", "blast6", "--evalue", "1e-30"}}) {
        std::vector<std::string> plain_args = run;
        plain_args.insert(plain_args.end(), {"--kernel", "scalar", "--threads", "1", "--no-prune"});
        const cli_result plain = run_cli(ex, plain_args);
        ASSERT_EQ(plain.status, 0);
        ASSERT_EQ(plain.err, "");
        for (const kernel_info* k : runnable_kernels())
            for (const char* threads : {"1", "3"})
                for (const char* prune : {"--quiet", "--no-prune"}) {
                    std::vector<std::string> args = run;
                    args.insert(args.end(), {"--kernel=" + std::string(k->name), std::string("--threads=") + threads, prune});
                    const cli_result r = run_cli(ex, args);
                    EXPECT_EQ(r.out, plain.out) << k->name << " " << threads << " " << prune << " " << run[2];
                    EXPECT_EQ(r.status, 0);
                }
    }
}

TEST(Cli, OptionsAreExactNamesWithCheckedValues) {
    const scratch_dir dir;
    write_file(dir / "1", "AW\n");
    write_file(dir / "2", "W\n");
    const struct {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    } cases[] = {
        // Anything that is not exactly an option name is positional.
        {{"1", "2", "-5"}, "0\t-1\t-1000000\r\n[End]\r\n", "", 0},
        {{"1", "2", "--3"}, "0\t-1\t-1000000\r\n[End]\r\n", "", 0},
        {{"--threads", "2", "1", "2", "50"}, "0\t0\t7\r\n[End]\r\n", "", 0},
        {{"1", "2", "--threads"}, "", "pairhunt: --threads needs a value\r\n", 1},
        {{"1", "2", "50", "--threads=0"}, "", "pairhunt: --threads takes a whole number from 1 to 4096, not '0'\r\n", 1},
        {{"1", "2", "50", "--threads", "2x"}, "", "pairhunt: --threads takes a whole number from 1 to 4096, not '2x'\r\n", 1},
        {{"--kernel", "nosuch", "1", "2", "50"}, "", "pairhunt: unknown kernel 'nosuch' (this build has: ", 1},
        {{"--threads", "2", "1", "2"}, "", "Usage: ", 1},
        {{"1", "2", "20", "--format", "csv"}, "", "pairhunt: unknown format 'csv' (formats: report, tsv, blast6)\r\n", 1},
        {{"1", "2", "20", "--top", "0"}, "", "pairhunt: --top takes a whole number from 1 to 1000000, not '0'\r\n", 1},
        {{"1", "2", "20", "--top=x"}, "", "pairhunt: --top takes a whole number from 1 to 1000000, not 'x'\r\n", 1},
        {{"1", "2", "20", "--top", "2", "--reciprocal"}, "",
         "pairhunt: --reciprocal keeps best hits only: it cannot be combined with --top\r\n", 1},
    };
    for (const auto& c : cases) {
        cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args.back();
    }
}

// --help, --version and --kernel list print on standard output with LF
// line ends, so that scripts can take their words; -h is --help. Only the
// usage text after a wrong argument count keeps the report's CR LF.
TEST(Cli, HelpVersionAndKernelListGoToStandardOutput) {
    const scratch_dir dir;
    std::string usage_lf = usage;
    for (std::size_t at; (at = usage_lf.find('\r')) != std::string::npos;) usage_lf.erase(at, 1);
    for (const char* help : {"--help", "-h"}) {
        const cli_result r = run_cli(dir.path(), {help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind(usage_lf + "options:\n", 0), 0u) << help;
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << help;
        // Every option of the table has its line.
        for (const char* name : {"--fasta ", "--lines ", "--any-letters ", "--format F ", "--header ", "--top K ",
                                 "--evalue E ", "--reciprocal ", "--part K/N ", "--target-part K/N ", "--merge ",
                                 "--threads N ", "--kernel NAME ", "--quiet ", "--verbose ", "--help, -h ", "--version "})
            EXPECT_NE(r.out.find(std::string("\n  ") + name), std::string::npos) << name;
    }
    cli_result r = run_cli(dir.path(), {"--version", "--kernel", "scalar"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("pairhunt ") + PAIRHUNT_VERSION + " (kernel scalar)\n");
    r = run_cli(dir.path(), {"--kernel", "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // A level a line, best first: its name, a TAB and what it holds.
    std::string expected;
    for (const kernel_info* k : runnable_kernels()) expected += std::string(k->name) + "\t" + kernel_description(*k) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.substr(0, r.out.find('\t')), best_kernel().name);
    EXPECT_NE(r.out.find("scalar\tdiagonal score the plain scorer; gapped scores by the plain scorer;"), std::string::npos);
    // Each listed name works as the shell takes it from the list.
    const std::string script = "for k in $(" + pairhunt_command() + " --kernel list | cut -f1); do " + pairhunt_command() +
                               " --kernel $k --version >/dev/null || exit 1; done";
    EXPECT_EQ(std::system(script.c_str()), 0);
}


// --verbose logs one line each to stderr: what was read, the kernel and
// threads, the pairs admitted, what pruning skipped and the time taken;
// the report does not change.
TEST(Cli, VerboseLogsWhatWasReadAndDone) {
    const std::string ex = PAIRHUNT_EXAMPLES;
    const cli_result plain = run_cli(ex, {"genome_a.txt", "genome_b.txt", "20", "--kernel", "scalar"});
    const cli_result r = run_cli(ex, {"genome_a.txt", "genome_b.txt", "20", "--kernel", "scalar", "--threads", "2", "--verbose"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1)
        lines.push_back(r.err.substr(at, r.err.find('\r', at) - at));
    ASSERT_EQ(lines.size(), 7u) << r.err;
    EXPECT_EQ(lines[0], "pairhunt: read 'genome_a.txt': 40 sequences, 9307 residues");
    EXPECT_EQ(lines[1].rfind("pairhunt: read 'genome_b.txt': 70 sequences, ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "pairhunt: kernel scalar, 2 threads");
    EXPECT_NE(lines[3].find(" of 2800 pairs admitted by mld 20 ("), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].rfind("pairhunt: pruning skipped ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("pairhunt: kernels summed ", 0), 0u) << lines[5];
    // Every kernel's share of the admitted cells is a share, never past
    // 100%: a batch kernel that sums more says how many times as many.
    for (const kernel_info* k : runnable_kernels()) {
        const std::string err = run_cli(ex, {"genome_a.txt", "genome_b.txt", "20", "--kernel", k->name, "--verbose"}).err;
        const std::size_t at = err.find("pairhunt: kernels summed ");
        ASSERT_NE(at, std::string::npos) << err;
        const std::string line = err.substr(at, err.find('\r', at) - at);
        const std::size_t open = line.find(" admitted (");
        if (line.find("%)") != std::string::npos) {
            EXPECT_LE(std::stod(line.substr(open + 11)), 100.0) << line;
        } else {
            EXPECT_NE(line.find(" times as many: a batch's lanes sum its padding too)"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(lines[6].rfind("pairhunt: took ", 0), 0u) << lines[6];

    // With gaps, the pairs aligned: with --gapped=all one line more, those
    // the admitted ones that pruning did not skip; with --gapped, whose
    // queries here all share words with their homologs, in place of the
    // diagonal search's lines.
    auto number_after = [](const std::string& line, const std::string& word) {
        return std::stoull(line.substr(line.find(word) + word.size()));
    };
    for (const char* mode : {"--gapped", "--gapped=all"}) {
        const cli_result g = run_cli(ex, {"genome_a.txt", "genome_b.txt", "20", mode, "--verbose"});
        EXPECT_EQ(g.status, 0) << g.err;
        std::vector<std::string> said;
        for (std::size_t at = 0; at < g.err.size(); at = g.err.find('\n', at) + 1)
            said.push_back(g.err.substr(at, g.err.find('\r', at) - at));
        const bool candidates = std::string(mode) == "--gapped";
        ASSERT_EQ(said.size(), candidates ? 5u : 8u) << g.err;
        const std::string& aligned = said[candidates ? 3 : 6];
        ASSERT_EQ(aligned.rfind("pairhunt: aligned ", 0), 0u) << aligned;
        const unsigned long long pairs = number_after(aligned, "aligned ");
        if (candidates) {
            // Each query's targets by a shared segment (every query here has
            // a homolog, so all of them).
            EXPECT_GE(pairs, 40u) << aligned;
            EXPECT_EQ(number_after(aligned, "gaps, "), pairs) << aligned;
            EXPECT_NE(aligned.find(" of them found by a shared segment, the rest by the diagonal score"), std::string::npos)
                << aligned;
        } else {
            EXPECT_EQ(pairs, number_after(said[3], "pairhunt: ") - number_after(said[4], "skipped ")) << g.err;
        }
    }
}

// An argument meant as an option is never dropped without a word: past the
// three positionals it is refused, and so is an option that does nothing in
// the mode given. Plain extra words are still ignored.
TEST(Cli, MisplacedOrIdleOptionsAreRefused) {
    const scratch_dir dir;
    write_file(dir / "1", "AW\n");
    write_file(dir / "2", "W\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"1", "2", "50", "--fast"}, "pairhunt: unknown option '--fast' (did you mean --fasta?)\r\n"},
        {{"1", "2", "50", "--thread", "2"}, "pairhunt: unknown option '--thread' (did you mean --threads?)\r\n"},
        {{"1", "2", "50", "extra", "--thread=2"}, "pairhunt: unknown option '--thread=2' (did you mean --threads?)\r\n"},
        {{"1", "2", "50", "--zzzzzz"}, "pairhunt: unknown option '--zzzzzz'\r\n"},
        {{"1", "2", "50", "--header"}, "pairhunt: --header has no effect without --format tsv\r\n"},
        {{"--merge", "--threads", "2", "1"}, "pairhunt: --threads has no effect with --merge\r\n"},
        {{"--merge", "--kernel", "scalar", "1"}, "pairhunt: --kernel has no effect with --merge\r\n"},
        {{"--merge", "--fasta", "1"}, "pairhunt: --fasta has no effect with --merge\r\n"},
        {{"--merge", "--part", "1/2", "1"}, "pairhunt: --part has no effect with --merge\r\n"},
        // Two searches asked for, in either order.
        {{"1", "2", "50", "--gapped", "--gapped=all"}, "pairhunt: --gapped and --gapped=all ask for different searches: give one\r\n"},
        {{"1", "2", "50", "--gapped=all", "--gapped"}, "pairhunt: --gapped and --gapped=all ask for different searches: give one\r\n"},
    };
    for (const auto& c : cases) expect_refused(dir.path(), c.args, c.err);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"1", "2", "50", "extra", "-5", "-"},
                                                 {"1", "2", "50", "--format", "tsv", "--header", "x"}}) {
        cli_result r = run_cli(dir.path(), args);
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_EQ(r.err, "") << args.back();
    }
}

// Once any option is given, arguments are strict: mld is a whole number
// from 0 to 100, a word that looks like an option is refused wherever it
// stands unless a file is called so, tsv and blast6 may leave mld out
// (100), and a file that cannot be read says why. With no option the
// report's own reading stands.
TEST(Cli, ArgumentsAreStrictOnceAnOptionIsGiven) {
    const scratch_dir dir;
    write_file(dir / "a", ">a0\nACDWKLMNPQ\n");
    write_file(dir / "b", ">b0\nACDWKLMNPQ\n>b1\nACDW\n");
    write_file(dir / "-x", ">x0\nACDWKLMNPQ\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--fasta", "--format", "blast6", "a", "b", "--idx", "30"}, "pairhunt: unknown option '--idx' (did you mean --id?)\r\n"},
        {{"--fasta", "-k", "1", "a", "b", "100"}, "pairhunt: unknown option '-k' (did you mean -o?)\r\n"},
        {{"a", "b", "0.3", "--format", "tsv"}, "pairhunt: mld takes a whole number from 0 to 100, not '0.3'\r\n"},
        {{"a", "b", "250", "--top", "2"}, "pairhunt: mld takes a whole number from 0 to 100, not '250'\r\n"},
        {{"a", "b", "30xyz", "--quiet"}, "pairhunt: mld takes a whole number from 0 to 100, not '30xyz'\r\n"},
        {{"nofile", "b", "--format", "tsv"}, "pairhunt: cannot read 'nofile': No such file or directory\r\n"},
        {{"a", "nofile", "20", "--format", "blast6"}, "pairhunt: cannot read 'nofile': No such file or directory\r\n"},
    };
    for (const auto& c : refused) expect_refused(dir.path(), c.args, c.err);
    // tsv without mld reads as 100; a file called like an option is a file.
    const cli_result left_out = run_cli(dir.path(), {"a", "b", "--format", "tsv", "--top", "2", "--evalue", "any"});
    EXPECT_EQ(left_out.status, 0) << left_out.err;
    EXPECT_EQ(left_out.out, run_cli(dir.path(), {"a", "b", "100", "--format", "tsv", "--top", "2", "--evalue", "any"}).out);
    EXPECT_NE(left_out.out.find("a0\tb1\t"), std::string::npos) << left_out.out;  // 10 against 4: only at mld 100
    EXPECT_EQ(run_cli(dir.path(), {"-x", "b", "--format", "tsv"}).status, 0);
    // With no option: atoi's reading, and the report's own message.
    EXPECT_EQ(run_cli(dir.path(), {"a", "b", "30xyz"}).out, run_cli(dir.path(), {"a", "b", "30"}).out);
    expect_refused(dir.path(), {"-k", "b", "20"}, "Couldn't open input file '-k'.\r\n");
    // The default report keeps its three positionals.
    EXPECT_EQ(run_cli(dir.path(), {"a", "b", "--quiet"}).status, 1);
}

// The names in dir.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// -o FILE: the report appears whole or not at all, and an old FILE survives
// any failure.
TEST(Cli, OutputFileAppearsOnlyWhenTheReportIsWhole) {
    const scratch_dir dir;
    write_file(dir / "q", "ACDW\n");
    write_file(dir / "db", "ACDF\nACDW\nAC\n");
    write_file(dir / "bad.gz", std::string("\x1f\x8b\x08\x00", 4) + "not gzip");
    const std::string report = "0\t1\t30\r\n[End]\r\n";

    cli_result r = run_cli(dir.path(), {"q", "db", "20", "-o", "new.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "new.txt"), report);
    r = run_cli(dir.path(), {"--out=sub/../new.txt", "q", "db", "20", "--format", "tsv"});
    EXPECT_EQ(r.status, 1);  // no directory "sub"
    EXPECT_EQ(read_file(dir / "new.txt"), report);

    write_file(dir / "old.txt", "keep me\n");
    chmod((dir / "old.txt").c_str(), 0640);
    const std::vector<std::string> before = listing(dir.path());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"q", "missing", "20", "-o", "old.txt"},
                                                 {"q", "bad.gz", "20", "-o", "old.txt"},
                                                 {"--merge", "q", "-o", "old.txt"}}) {
        r = run_cli(dir.path(), args);
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_EQ(read_file(dir / "old.txt"), "keep me\n") << args[1];
        EXPECT_EQ(listing(dir.path()), before) << args[1];  // no partial or temporary file left
    }
    r = run_cli(dir.path(), {"q", "db", "20", "-o", "old.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "old.txt"), report);
    struct stat st;
    ASSERT_EQ(stat((dir / "old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions kept
    EXPECT_EQ(listing(dir.path()), before);

    // What is not a regular file is written, never replaced.
    r = run_cli(dir.path(), {"q", "db", "20", "-o", "/dev/stdout"});
    EXPECT_EQ(r.out, report);
    EXPECT_EQ(r.status, 0);

    // NAME.gz: gzip, in place once whole too (a failed run leaves the old
    // one), as a part for the merge, whose own NAME.gz is gzip again.
    write_file(dir / "old.gz", "keep me\n");
    r = run_cli(dir.path(), {"q", "missing", "--format", "tsv", "-o", "old.gz"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "old.gz"), "keep me\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"q", "db", "20", "-o", "r.gz"},
                                                 {"q", "db", "--format", "tsv", "-o", "old.gz"},
                                                 {"q", "db", "--format", "tsv", "--part", "1/1", "-o", "p.gz"}}) {
        r = run_cli(dir.path(), args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string name = args.back();
        ASSERT_EQ(read_file(dir / name).substr(0, 2), "\x1f\x8b") << name;
        std::vector<std::string> plain = args;
        plain.resize(plain.size() - 2);
        const int unzipped = std::system(("cd " + shell_quote(dir.path()) + " && gzip -dc " + name + " > " + name + ".plain").c_str());
        EXPECT_EQ(unzipped, 0) << name;
        EXPECT_EQ(read_file(dir / (name + ".plain")), run_cli(dir.path(), plain).out) << name;
    }
    r = run_cli(dir.path(), {"--merge", "p.gz", "-o", "m.tsv.gz"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::system(("cd " + shell_quote(dir.path()) + " && gzip -dc m.tsv.gz > m.tsv").c_str()), 0);
    EXPECT_EQ(read_file(dir / "m.tsv"), run_cli(dir.path(), {"q", "db", "--format", "tsv"}).out);
}

TEST(Cli, AnInputIsNeverTheOutput) {
    const scratch_dir dir;
    write_file(dir / "q", "ACDW\n");
    write_file(dir / "db", "ACDF\nACDW\nAC\n");
    write_file(dir / "p1", "0\t1\t30\r\n[End]\r\n");
    symlink("db", (dir / "link").c_str());
    const struct {
        std::vector<std::string> args;
        std::string redirect, err;
    } cases[] = {
        {{"q", "db", "20", "-o", "link"}, "", "pairhunt: 'db': input file is output file\r\n"},
        {{"q", "db", "20", "-o", "q"}, "", "pairhunt: 'q': input file is output file\r\n"},
        {{"q", "db", "20"}, ">>db", "pairhunt: 'db': input file is output file\r\n"},
        {{"--merge", "p1"}, ">>p1", "pairhunt: 'p1': input file is output file\r\n"},
    };
    for (const auto& c : cases) {
        cli_result r = run_cli(dir.path(), c.args, c.redirect.empty() ? "" : c.redirect);
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(r.status, 1) << c.args.back();
    }
    EXPECT_EQ(read_file(dir / "db"), "ACDF\nACDW\nAC\n");
    EXPECT_EQ(read_file(dir / "p1"), "0\t1\t30\r\n[End]\r\n");
}

// Running out of memory ends with a message and status 1, not an abort:
// a response file that never ends, and a pair too long for the memory left.
// Its advice is one the mode takes: --gapped refuses --target-part.
TEST(Cli, OutOfMemoryEndsWithAMessage) {
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer's allocator does not run under a memory limit";
#endif
    if (under_emulator()) GTEST_SKIP() << "an emulator does not run under a memory limit";
    const scratch_dir dir;
    write_file(dir / "big", std::string(60 << 20, 'W') + "\n");
    const struct {
        std::vector<std::string> args;
        std::string advice;
    } cases[] = {
        {{"@/dev/zero"}, "(--target-part holds less"},
        {{"big", "big", "100", "--threads", "1", "--kernel", "avx2"}, "(--target-part holds less"},
        {{"big", "big", "100", "--threads", "1", "--gapped"}, "(--part holds fewer queries"},
    };
    for (const auto& c : cases) {
        const scratch_dir capture;
        std::string cmd = "cd " + shell_quote(dir.path()) + " && ulimit -v 400000 && exec " + pairhunt_command();
        for (const auto& a : c.args) cmd += " " + shell_quote(a);
        cmd += " >/dev/null 2>" + shell_quote(capture / "err");
        const int raw = std::system(cmd.c_str());
        const std::string err = read_file(capture / "err");
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << c.args.back() << ": " << raw;
        EXPECT_EQ(err.rfind("pairhunt: out of memory " + c.advice, 0), 0u) << c.args.back() << ": " << err;
    }
}

// --gapped on repeats: two runs of 6,000 A share the word AAAAA 36
// million times, but only the first word of each run of shared words on
// a diagonal is kept, so memory stays near that of the sequences.
TEST(Cli, GappedMemoryStaysBoundedOnRepeats) {
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer's allocator does not show a program's own peak memory";
#endif
    const scratch_dir dir;
    write_file(dir / "a", std::string(6000, 'A') + "\n");
    const cli_result r = run_cli(dir.path(), {"a", "a", "100", "--gapped", "--any-letters", "--threads", "1"});
    EXPECT_EQ(r.out, "0\t0\t24000\r\n[End]\r\n");
    const long peak = peak_kib(dir.path(), {"a", "a", "100", "--gapped", "--any-letters", "--threads", "1"});
    EXPECT_LT(peak, 150 * 1024) << peak << " KiB";
}

// Memory for results does not grow with the first genome beyond a few bytes
// a sequence: the workers run only a bounded way ahead of the writer.
TEST(Cli, MemoryForResultsIsBounded) {
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer's allocator does not show a program's own peak memory";
#endif
    const scratch_dir dir;
    std::string lines;
    for (int i = 0; i < 4000000; ++i) lines += "A\n";
    write_file(dir / "many", lines);
    write_file(dir / "few", lines.substr(0, 400000 * 2));
    write_file(dir / "one", "A\n");
    const long small = peak_kib(dir.path(), {"few", "one", "0", "--threads", "4"});
    const long big = peak_kib(dir.path(), {"many", "one", "0", "--threads", "4"});
    // 3.6 million more sequences: their bytes, their ends and the file's
    // read buffer come to under 30 bytes each.
    EXPECT_LT(static_cast<double>(big - small) * 1024.0 / 3600000, 30.0) << small << " KiB, then " << big << " KiB";
}

}  // namespace
