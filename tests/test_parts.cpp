// Splitting one comparison into parts and merging them back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

TEST(Parts, MergedSplitsGiveTheSingleRunBytes) {
    std::mt19937 rng(17);
    const scratch_dir dir;
    write_file(dir / "1", as_genome_file(random_proteins(rng, 23, 10, 99), "s"));
    write_file(dir / "2", as_genome_file(random_proteins(rng, 37, 10, 99), "s"));
    for (const char* top : {"1", "3"}) {
        const cli_result single = run_cli(dir.path(), {"1", "2", "35", "--top", top});
        ASSERT_EQ(single.status, 0);
        for (std::size_t parts = 1; parts <= 5; ++parts)
            for (std::size_t target_parts = 1; target_parts <= 4; ++target_parts) {
                // Parts named in a shuffled order: merging does not depend on it.
                std::vector<std::string> files;
                for (std::size_t i = 1; i <= parts; ++i)
                    for (std::size_t j = 1; j <= target_parts; ++j) {
                        const std::string name = "p" + std::to_string(i) + "_" + std::to_string(j);
                        cli_result r = run_cli(dir.path(), {"1", "2", "35", "--top", top, "--part",
                                                     std::to_string(i) + "/" + std::to_string(parts),
                                                     "--target-part=" + std::to_string(j) + "/" + std::to_string(target_parts)});
                        ASSERT_EQ(r.status, 0);
                        write_file(dir / "" + name, r.out);
                        files.push_back(name);
                    }
                std::shuffle(files.begin(), files.end(), rng);
                std::vector<std::string> args = {"--merge", "--top", top};
                args.insert(args.end(), files.begin(), files.end());
                cli_result merged = run_cli(dir.path(), args);
                EXPECT_EQ(merged.out, single.out) << parts << " x " << target_parts << " top " << top;
                EXPECT_EQ(merged.status, 0);
            }
    }
}

TEST(Parts, SlicesKeepGlobalIndices) {
    const scratch_dir dir;
    write_file(dir / "1", "ACD\nACE\nW\n");
    write_file(dir / "2", "W\nACE\nACD\n");
    // Slice K of N holds floor((K-1)H/N) .. floor(KH/N)-1: with H = 3 and
    // N = 5, slices 1 and 3 are empty.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"1", "2", "0", "--part", "1/5"}, "[End]\r\n"},
        {{"1", "2", "0", "--part", "2/5"}, "0\t2\t19\r\n[End]\r\n"},
        {{"1", "2", "0", "--part", "5/5"}, "2\t0\t11\r\n[End]\r\n"},
        {{"1", "2", "0", "--target-part", "2/3"}, "0\t1\t15\r\n1\t1\t18\r\n2\t-1\t-1000000\r\n[End]\r\n"},
        {{"1", "2", "0", "--target-part", "1/5"}, "0\t-1\t-1000000\r\n1\t-1\t-1000000\r\n2\t-1\t-1000000\r\n[End]\r\n"},
        {{"1", "2", "0", "--part", "3/3", "--target-part", "1/3", "--format", "tsv"}, "2\t0\t11\t1\t1\t0\t1\t100.0\n"},
    };
    for (const auto& c : cases) {
        cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out) << c.args[4];
        EXPECT_EQ(r.err, "") << c.args[4];
        EXPECT_EQ(r.status, 0) << c.args[4];
    }
}

TEST(Parts, MergeRefusesBrokenPartsAndWritesNothing) {
    const scratch_dir dir;
    write_file(dir / "a", "0\t1\t19\r\n1\t-1\t-1000000\r\n[End]\r\n");
    write_file(dir / "b", "2\t0\t11\r\n[End]\r\n");
    write_file(dir / "c", "3\t0\t11\r\n[End]\r\n");
    write_file(dir / "noend", "2\t0\t11\r\n");
    write_file(dir / "bad", "2\t0\r\n[End]\r\n");
    write_file(dir / "bad2", "2\tx\t4\r\n[End]\r\n");
    write_file(dir / "bad3", "2\t-1\t4\r\n[End]\r\n");
    write_file(dir / "after", "2\t0\t11\r\n[End]\r\n3\t0\t1\r\n");
    write_file(dir / "other", "2\t0\t12\r\n[End]\r\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--merge", "a", "noend"}, "pairhunt: 'noend' has no [End] line: it is not a whole part report\r\n"},
        {{"--merge", "bad", "a"}, "pairhunt: 'bad': line 1 is not a report line\r\n"},
        {{"--merge", "a", "bad2"}, "pairhunt: 'bad2': line 1 is not a report line\r\n"},
        {{"--merge", "a", "bad3"}, "pairhunt: 'bad3': line 1 is not a report line\r\n"},
        {{"--merge", "a", "after"}, "pairhunt: 'after': text after its [End] line\r\n"},
        {{"--merge", "a", "b", "other"}, "pairhunt: 'b' and 'other' give sequence 2 two scores against 0\r\n"},
        {{"--merge", "a", "c"}, "pairhunt: the parts hold no line for sequence 2 of the first genome: a part is missing\r\n"},
        {{"--merge", "b", "c"}, "pairhunt: the parts hold no line for sequence 0 of the first genome: a part is missing\r\n"},
        {{"--merge", "a", "missing"}, "pairhunt: cannot open part report 'missing': No such file or directory\r\n"},
        {{"--merge"}, "pairhunt: --merge needs the part reports to merge\r\n"},
        {{"1", "2", "20", "--part", "1/2", "--reciprocal"},
         "pairhunt: --reciprocal needs both whole genomes: it cannot be combined with --part or --target-part\r\n"},
        {{"1", "2", "20", "--part", "3/2"}, "pairhunt: --part takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '3/2'\r\n"},
        {{"1", "2", "20", "--target-part", "0/2"}, "pairhunt: --target-part takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '0/2'\r\n"},
        {{"a", "-", "20", "--target-part", "1/2"}, "pairhunt: --part and --target-part read their file twice: it cannot be standard input\r\n"},
        // A pipe cannot be read twice: refused before it is opened, so a FIFO
        // with no writer does not block.
        {{"fifo", "a", "20", "--part", "1/2"}, "pairhunt: --part and --target-part read their file twice: 'fifo' is not a regular file\r\n"},
        {{"a", "/dev/stdin", "20", "--target-part", "2/2"}, "pairhunt: --part and --target-part read their file twice: '/dev/stdin' is not a regular file\r\n"},
    };
    for (const auto& c : cases) {
        cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.out, "") << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
        EXPECT_EQ(r.status, 1) << c.args.back();
    }
    // The same pair in two parts counts once.
    cli_result r = run_cli(dir.path(), {"--merge", "c", "b", "a", "b"});
    EXPECT_EQ(r.out, "0\t1\t19\r\n1\t-1\t-1000000\r\n2\t0\t11\r\n3\t0\t11\r\n[End]\r\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
