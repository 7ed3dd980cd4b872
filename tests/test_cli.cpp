// The command line through the built binary: arguments, the best-match
// report, options, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "helpers.h"
#include "kernel.h"
#include "options.h"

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
    for (const auto& c : cases) {
        cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.status, 1) << c.args[0];
    }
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

TEST(Cli, SameReportForEveryKernelAndThreadCount) {
    const std::string ex = PAIRHUNT_EXAMPLES;
    const cli_result plain = run_cli(ex, {"--kernel", "scalar", "--threads", "1", "genome_a.txt", "genome_b.txt", "30"});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.err, "");
    for (const kernel_info* k : runnable_kernels())
        for (const char* threads : {"1", "2", "3"}) {
            cli_result r = run_cli(ex, {"genome_a.txt", "--kernel=" + std::string(k->name), "genome_b.txt",
                                        std::string("--threads=") + threads, "30"});
            EXPECT_EQ(r.out, plain.out) << k->name << " " << threads;
            EXPECT_EQ(r.status, 0);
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
        {{"--kernel", "nosuch", "1", "2", "50"}, "", "pairhunt: unknown kernel 'nosuch' (this build has: scalar, portable", 1},
        {{"--threads", "2", "1", "2"}, "", "Usage: ", 1},
        {{"1", "2", "20", "--format", "csv"}, "", "pairhunt: unknown format 'csv' (formats: report, tsv)\r\n", 1},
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

TEST(Cli, HelpVersionAndKernelListGoToStandardOutput) {
    const scratch_dir dir;
    cli_result r = run_cli(dir.path(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(usage + "options:\r\n", 0), 0u);
    // Every option of the table has its line.
    for (const char* name : {"--fasta ", "--format F ", "--header ", "--top K ", "--reciprocal ", "--part K/N ",
                             "--target-part K/N ", "--merge ", "--threads N ", "--kernel NAME ", "--quiet ",
                             "--help ", "--version "})
        EXPECT_NE(r.out.find(std::string("\r\n  ") + name), std::string::npos) << name;
    r = run_cli(dir.path(), {"--version", "--kernel", "scalar"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("pairhunt ") + PAIRHUNT_VERSION + " (kernel scalar)\r\n");
    r = run_cli(dir.path(), {"--kernel", "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string expected;
    for (const kernel_info* k : runnable_kernels()) expected += std::string(k->name) + "\r\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), best_kernel().name);
}

}  // namespace
