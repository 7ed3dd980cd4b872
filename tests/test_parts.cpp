// Splitting one comparison into parts and merging them back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

// Runs every part of an n x m split of a comparison in dir, writing part
// i/n, j/m to "p<i>_<j>" there; returns their names in shuffled order.
std::vector<std::string> make_parts(const scratch_dir& dir, std::mt19937& rng, const std::vector<std::string>& run,
                                    std::size_t n, std::size_t m, const std::string& prefix = "p") {
    std::vector<std::string> files;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::string name = prefix + std::to_string(i) + "_" + std::to_string(j);
            std::vector<std::string> args = run;
            args.insert(args.end(), {"--part", std::to_string(i) + "/" + std::to_string(n),
                                     "--target-part=" + std::to_string(j) + "/" + std::to_string(m), "-o", name});
            const cli_result r = run_cli(dir.path(), args);
            EXPECT_EQ(r.status, 0) << r.err;
            files.push_back(name);
        }
    std::shuffle(files.begin(), files.end(), rng);
    return files;
}

cli_result merge(const scratch_dir& dir, std::vector<std::string> files, const std::vector<std::string>& extra = {}) {
    files.insert(files.begin(), "--merge");
    files.insert(files.end(), extra.begin(), extra.end());
    return run_cli(dir.path(), files);
}

// For each option set, the single run's bytes are the reference, and every split from 1 to 5
// first-genome parts by 1 or 4 target parts (target_parts steps by 3) must merge back to exactly
// those bytes, with nothing on stderr and a zero status.
TEST(Parts, MergedSplitsGiveTheSingleRunBytes) {
    // The fixed seed makes the genomes, and the shuffled part orders that make_parts draws from
    // the same rng, repeat on every run.
    std::mt19937 rng(17);
    const scratch_dir dir;
    write_file(dir / "1", as_genome_file(random_proteins(rng, 23, 10, 99), "q"));
    write_file(dir / "2", as_genome_file(random_proteins(rng, 37, 10, 99), "t"));
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"1", "2", "35"}, {"1", "2", "35", "--top", "3"},
          {"1", "2", "35", "--format", "tsv", "--header", "--top", "2"}, {"1", "2", "0", "--format", "tsv"},
          {"1", "2", "35", "--format", "blast6", "--top", "3", "--evalue", "5"},
          {"1", "2", "35", "--gapped=all", "--format", "tsv", "--header", "--top", "2", "--evalue", "any"},
          {"1", "2", "35", "--gapped=all", "--gap-open", "9", "--top", "2"},
          {"1", "2", "35", "--format", "tsv", "--header", "--top", "3", "--evalue", "any", "--columns", "qseqid,sseqid,ppos",
           "--id", "10"}}) {
        const cli_result single = run_cli(dir.path(), run);
        ASSERT_EQ(single.status, 0);
        for (std::size_t parts = 1; parts <= 5; ++parts)
            for (std::size_t target_parts = 1; target_parts <= 4; target_parts += 3) {
                const cli_result merged = merge(dir, make_parts(dir, rng, run, parts, target_parts));
                // run.back() is the last option of the set, which is enough to tell the failing
                // set apart in the message.
                EXPECT_EQ(merged.out, single.out) << run.back() << ": " << parts << " x " << target_parts;
                EXPECT_EQ(merged.err, "");
                EXPECT_EQ(merged.status, 0);
            }
    }
    // --gapped takes each query's candidates from the whole second genome:
    // it splits the first genome only.
    const std::vector<std::string> gapped = {"1", "2", "35", "--gapped", "--candidates", "4", "--format", "tsv", "--top", "2",
                                             "--evalue", "any"};
    // A 3 x 1 split is used because plain --gapped splits only along the first genome.
    EXPECT_EQ(merge(dir, make_parts(dir, rng, gapped, 3, 1)).out, run_cli(dir.path(), gapped).out);
    const std::string p = read_file(dir / "p1_1");
    // This make_parts call reused the prefix "p", so p1_1 now holds the --gapped run's part. Its
    // provenance line must record the candidate count 4 and the gap penalties 11 and 1, which the
    // run did not pass.
    EXPECT_NE(p.find(" gapped=4 gap-open=11 gap-extend=1"), std::string::npos) << p.substr(0, p.find('\n'));
    expect_refused(dir.path(), {"1", "2", "35", "--gapped", "--target-part", "1/2"},
                   "pairhunt: --gapped takes each query's candidates from the whole second genome: it cannot be "
                   "combined with --target-part (--gapped=all can)\r\n");
    // Fewer than the parts hold: --gapped=all keeps reducing; --gapped,
    // whose hits depend on its top, is refused.
    const cli_result single = run_cli(dir.path(), {"1", "2", "35", "--top", "2"});
    // Parts written with --top 3 and merged with --top 2 must match a single --top 2 run, so an
    // ungapped merge can cut each query's hits down further.
    EXPECT_EQ(merge(dir, make_parts(dir, rng, {"1", "2", "35", "--top", "3"}, 3, 2), {"--top", "2"}).out, single.out);
    const std::vector<std::string> all = {"1", "2", "35", "--gapped=all", "--top", "3"};
    // The expected run has no --top, so merging with --top 1 must give that run's bytes; the
    // provenance test below shows that a run without --top records top=1. The prefix "a" keeps
    // these parts from overwriting the "p" files.
    EXPECT_EQ(merge(dir, make_parts(dir, rng, all, 2, 2, "a"), {"--top", "1"}).out,
              run_cli(dir.path(), {"1", "2", "35", "--gapped=all"}).out);
    // These parts come from the gapped option set, which carries --top 2. Asking the merge for
    // --top 1 must therefore be refused.
    std::vector<std::string> refused = make_parts(dir, rng, gapped, 2, 1, "g");
    refused.insert(refused.begin(), "--merge");
    refused.insert(refused.end(), {"--top", "1"});
    expect_refused(dir.path(), refused,
                   "pairhunt: --top 1 cannot merge --gapped parts written with --top 2: their hits depend on it "
                   "(merge them with --top 2, or without --top)\r\n");
}

// --merge --reciprocal joins two runs of best hits in parts, one each way
// (the second under no cut-off), into the single --reciprocal run's bytes,
// in every mode and format; it refuses parts of one way only, of two ways
// that do not mirror each other, and parts of more than best hits.
TEST(Parts, ReciprocalMergeOfBothWaysGivesTheSingleRunBytes) {
    std::mt19937 rng(23);
    const scratch_dir dir;
    std::vector<std::string> first = random_proteins(rng, 23, 10, 99), second = random_proteins(rng, 31, 10, 99);
    // Copies first[0], first[2], …, first[18] into second[0], second[3], …, second[27], so both
    // directions have best hits that can pair up.
    for (std::size_t i = 0; i < 10; ++i) second[3 * i] = first[2 * i];  // homologs each way
    write_file(dir / "1", as_genome_file(first, "q"));
    write_file(dir / "2", as_genome_file(second, "t"));
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--format", "tsv", "--header", "--evalue", "1e-5", "--min-score", "40"},
          {"--gapped=all", "--format", "blast6"}, {"--gapped", "--candidates", "3", "--format", "tsv", "--id", "50"}}) {
        std::vector<std::string> single = {"1", "2", "60", "--reciprocal"};
        single.insert(single.end(), mode.begin(), mode.end());
        const cli_result expected = run_cli(dir.path(), single);
        ASSERT_EQ(expected.status, 0) << expected.err;
        // std::find compares whole strings, so "--gapped=all" does not set this flag. Only plain
        // --gapped, which cannot take --target-part, does.
        const bool gapped = std::find(mode.begin(), mode.end(), "--gapped") != mode.end();
        const bool tabular = std::find(mode.begin(), mode.end(), "--format") != mode.end();
        // Forward: the mode as given; back: the same but its cut-offs and
        // filters, every hit kept.
        std::vector<std::string> forward = {"1", "2", "60"}, back = {"2", "1", "60"};
        forward.insert(forward.end(), mode.begin(), mode.end());
        // Each cut-off option is dropped together with its value (the ++i skips the value), so the
        // back way keeps every hit.
        for (std::size_t i = 0; i < mode.size(); ++i) {
            if (mode[i] == "--evalue" || mode[i] == "--min-score" || mode[i] == "--id") {
                ++i;
                continue;
            }
            back.push_back(mode[i]);
        }
        // Only tabular modes get "--evalue any" added on the back way.
        if (tabular) back.insert(back.end(), {"--evalue", "any"});
        // Plain --gapped cannot split the second genome, so both ways use one target column.
        // Otherwise forward is 3 x 2 and back is 2 x 3. Back is split into 2 first-genome parts in
        // both cases.
        const std::size_t columns = gapped ? 1 : 2;
        std::vector<std::string> parts = make_parts(dir, rng, forward, 3, columns, "f");
        const std::vector<std::string> backs = make_parts(dir, rng, back, columns == 1 ? 2 : columns, columns == 1 ? 1 : 3, "b");
        // The first file named is the first way's.
        parts.insert(parts.begin() + 1, backs.begin(), backs.end());
        // This makes sure the list starts with an 'f' name, since the merge takes the first file
        // named as the first way's.
        std::rotate(parts.begin(), std::find_if(parts.begin(), parts.end(), [](const std::string& n) { return n[0] == 'f'; }),
                    parts.end());
        // The options come before the part names, in the same way merge() places "--merge".
        parts.insert(parts.begin(), {"--merge", "--reciprocal"});
        const cli_result merged = run_cli(dir.path(), parts);
        EXPECT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.out, expected.out) << single.back();
        // Pairs were found, so the comparison is not of two empty reports.
        EXPECT_GE(std::count(expected.out.begin(), expected.out.end(), '\n'), 5) << expected.out;
    }
    // One way only; ways that do not mirror; parts of more than best hits.
    const std::vector<std::string> one_way = make_parts(dir, rng, {"1", "2", "60"}, 2, 1, "o");
    // This is the reverse way, but with mld 50 against the forward parts' 60, so the two ways do
    // not mirror each other.
    const std::vector<std::string> other_mld = make_parts(dir, rng, {"2", "1", "50"}, 1, 1, "m");
    const std::vector<std::string> top2 = make_parts(dir, rng, {"1", "2", "60", "--top", "2"}, 1, 1, "t");
    const std::vector<std::string> top2_back = make_parts(dir, rng, {"2", "1", "60", "--top", "2"}, 1, 1, "u");
    // Both files are parts of the single forward run, so the merge has only one way and must
    // refuse.
    expect_refused(dir.path(), {"--merge", "--reciprocal", one_way[0], one_way[1]},
                   "pairhunt: --merge --reciprocal needs the parts of both ways: these are all of '" + one_way[0] + "''s run\r\n");
    expect_refused(dir.path(), {"--merge", "--reciprocal", one_way[0], one_way[1], other_mld[0]},
                   "pairhunt: '" + one_way[0] + "' and 'm1_1' are not the two ways of one reciprocal run: their mld differs "
                   "(60, 50)\r\n", false);
    // The two ways do mirror each other, but they were written with --top 2 instead of best hits
    // only, so the merge refuses them.
    expect_refused(dir.path(), {"--merge", "--reciprocal", top2[0], top2_back[0]},
                   "pairhunt: --merge --reciprocal takes parts of best hits: they were written with --top 2\r\n");
}

TEST(Parts, APartSaysWhatItHolds) {
    const scratch_dir dir;
    // Each file is 4 + 4 + 2 = 10 bytes, which is the 10 that the first-file= and second-file=
    // checks below expect.
    write_file(dir / "1", "ACD\nACE\nW\n");
    write_file(dir / "2", "W\nACE\nACD\n");
    // Slice K of N holds floor((K-1)H/N) .. floor(KH/N)-1: with H = 3 and
    // N = 5, slices 1 and 3 are empty. Lines keep the whole files' indices.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"1", "2", "0", "--part", "1/5"}, "[End]\r\n"},
        {{"1", "2", "0", "--part", "2/5"}, "0\t2\t19\r\n[End]\r\n"},
        {{"1", "2", "0", "--part", "5/5"}, "2\t0\t11\r\n[End]\r\n"},
        {{"1", "2", "0", "--target-part", "2/3"}, "0\t1\t15\r\n1\t1\t18\r\n2\t-1\t-1000000\r\n[End]\r\n"},
        {{"1", "2", "0", "--target-part", "1/5"}, "0\t-1\t-1000000\r\n1\t-1\t-1000000\r\n2\t-1\t-1000000\r\n[End]\r\n"},
        // The E-value counts the whole second genome's two sequences of
        // length 3, not the one of its slice: twice the 2.22e-05 of ACD
        // against a genome of ACD alone.
        {{"1", "2", "0", "--part", "1/3", "--target-part", "3/3", "--format", "tsv", "--evalue", "any"},
         "0\t2\t19\t0\t2\t19\t3\t3\t0\t3\t100.0\t16.0\t4.44e-05\n#pairhunt-end\n"},
    };
    // Tracing the slice rule with H = 3: --part 2/5 covers floor(3/5) = 0 to floor(6/5) − 1 = 0,
    // so only query 0. Part 5/5 covers 2 to 2. --target-part 2/3 covers only target 1.
    // --target-part 1/5 is empty, so every query still gets a line, but with -1 where a target
    // would be.
    for (const auto& c : cases) {
        const cli_result r = run_cli(dir.path(), c.args);
        // Every part report begins with one provenance line. That line is checked by its prefix,
        // and everything after it is compared exactly.
        const std::size_t eol = r.out.find('\n');
        ASSERT_NE(eol, std::string::npos);
        // "#pairhunt-part " is 15 characters long. c.args[4] is the slice value, such as "2/5",
        // and labels the failing case.
        EXPECT_EQ(r.out.substr(0, 15), "#pairhunt-part ") << c.args[4];
        EXPECT_EQ(r.out.substr(eol + 1), c.out) << c.args[4];
        EXPECT_EQ(r.err, "") << c.args[4];
        EXPECT_EQ(r.status, 0) << c.args[4];
    }
    // A 1/1 split of both genomes is still a part report, so its provenance line must list every
    // setting of the run.
    const cli_result r = run_cli(dir.path(), {"1", "2", "0", "--part", "1/1"});
    // The provenance line ends in "\r\n", so cutting at '\r' keeps the line without its ending.
    const std::string line = r.out.substr(0, r.out.find('\r'));
    for (const char* field : {" version=", " format=report ", " header=0 ", " fasta=0 ", " mld=0 ", " top=1 ",
                              " evalue=- ", " min-score=- ",
                              " part=1/1 ", " target-part=1/1 ", " first-sequences=3 ", " second-sequences=3 ",
                              " first-file=10:", " second-file=10:"})
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
}

TEST(Parts, MergeRefusesWhatIsNotOneWholeRunAndWritesNothing) {
    std::mt19937 rng(5);
    const scratch_dir dir;
    write_file(dir / "1", as_genome_file(random_proteins(rng, 10, 10, 50), "q"));
    write_file(dir / "2", as_genome_file(random_proteins(rng, 12, 10, 50), "t"));
    write_file(dir / "2b", as_genome_file(random_proteins(rng, 12, 10, 50), "t"));
    const std::vector<std::string> run = {"1", "2", "30"};
    // The "p" parts are the reference run. Each following prefix changes one setting (mld, second
    // file, top, format, gapped, masking), so mixing one of its parts in with the reference parts
    // must be refused.
    make_parts(dir, rng, run, 2, 2);
    make_parts(dir, rng, {"1", "2", "31"}, 2, 2, "mld");
    make_parts(dir, rng, {"1", "2b", "30"}, 2, 2, "other");
    make_parts(dir, rng, {"1", "2", "30", "--top", "2"}, 2, 2, "top");
    make_parts(dir, rng, {"1", "2", "30", "--format", "tsv"}, 2, 2, "tsv");
    make_parts(dir, rng, {"1", "2", "30", "--gapped=all"}, 2, 2, "gapped");
    make_parts(dir, rng, {"1", "2", "30", "--gapped=all", "--masking", "tantan"}, 2, 2, "masked");
    const std::string p1_1 = read_file(dir / "p1_1");
    // Dropping the last 7 bytes removes exactly "[End]\r\n", the report-format end line.
    write_file(dir / "truncated", p1_1.substr(0, p1_1.size() - 7));
    write_file(dir / "after", p1_1 + "3\t0\t1\r\n");
    // This keeps everything after the first newline, so the part loses only its provenance line.
    write_file(dir / "noprov", p1_1.substr(p1_1.find('\n') + 1));
    std::string bad = p1_1;
    // Overwrites the first character of the second line, which is the first data line, so that
    // line no longer parses as a part line.
    bad.replace(bad.find('\n') + 1, 1, "x");
    write_file(dir / "bad", bad);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"p1_1", "p1_2", "p2_1"}, "pairhunt: no part holds part 2/2, target-part 2/2\r\n"},
        {{"p1_1", "p2_1"}, "pairhunt: no part holds part 1/2, target-part 2/2 (and 1 more are missing)\r\n"},
        {{"p1_1", "p1_2", "p2_1", "p2_2", "p1_2"}, "pairhunt: 'p1_2' and 'p1_2' are the same slice (part 1/2, target-part 2/2)\r\n"},
        {{"p1_1", "p1_2", "p2_1", "mld2_2"}, "pairhunt: 'p1_1' and 'mld2_2' are not parts of one run: their mld differs (30, 31)\r\n"},
        {{"p1_1", "p1_2", "p2_1", "top2_2"}, "pairhunt: 'p1_1' and 'top2_2' are not parts of one run: their top differs (1, 2)\r\n"},
        {{"p1_1", "p1_2", "p2_1", "tsv2_2"}, "pairhunt: 'p1_1' and 'tsv2_2' are not parts of one run: their format differs (report, tsv)\r\n"},
        {{"p1_1", "p1_2", "p2_1", "other2_2"}, "pairhunt: 'p1_1' and 'other2_2' are not parts of one run: their second-file differs ("},
        {{"gapped1_1", "gapped1_2", "gapped2_1", "masked2_2"},
         "pairhunt: 'gapped1_1' and 'masked2_2' are not parts of one run: their masking differs (none, tantan)\r\n"},
        {{"p1_1", "p1_2", "p2_1", "p2_2", "--top", "2"}, "pairhunt: --top 2 asks for more than the parts hold (they were written with --top 1)\r\n"},
        {{"truncated", "p1_2", "p2_1", "p2_2"}, "pairhunt: 'truncated' has no end line: the part is incomplete\r\n"},
        {{"p1_2", "after", "p2_1", "p2_2"}, "pairhunt: 'after': text after its end line\r\n"},
        {{"p1_2", "noprov", "p2_1", "p2_2"}, "pairhunt: 'noprov' has no provenance line: it is not a part report written with --part or --target-part\r\n"},
        {{"p1_2", "bad", "p2_1", "p2_2"}, "pairhunt: 'bad': line 2 is not a part line\r\n"},
        {{"p1_2", "missing", "p2_1", "p2_2"}, "pairhunt: cannot open part report 'missing': No such file or directory\r\n"},
        {{}, "pairhunt: --merge needs the part reports to merge\r\n"},
    };
    // Every case gets "--merge" in front. The expect_refused checks cover the whole table,
    // including the empty argument list, which must be refused for naming no parts.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--merge");
        expect_refused(dir.path(), args, c.err, true);
    }
}

TEST(Parts, SlicingOptionsRefuseWhatTheyCannotDo) {
    const scratch_dir dir;
    write_file(dir / "a", "ACD\n");
    // The FIFO gets no writer, so opening it would block. The run can finish only if the check
    // rejects the path before opening it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"a", "a", "20", "--part", "1/2", "--reciprocal"},
         "pairhunt: --reciprocal needs both whole genomes: it cannot be combined with --part or --target-part (write each "
                   "way's best hits in parts, and merge them all with --merge --reciprocal)\r\n"},
        {{"a", "a", "20", "--part", "3/2"}, "pairhunt: --part takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '3/2'\r\n"},
        {{"a", "a", "20", "--target-part", "0/2"}, "pairhunt: --target-part takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '0/2'\r\n"},
        {{"a", "-", "20", "--target-part", "1/2"}, "pairhunt: --part and --target-part read their file twice: it cannot be standard input\r\n"},
        // A pipe cannot be read twice: refused before it is opened, so a FIFO
        // with no writer does not block.
        {{"fifo", "a", "20", "--part", "1/2"}, "pairhunt: --part and --target-part read their file twice: 'fifo' is not a regular file\r\n"},
        {{"a", "/dev/stdin", "20", "--target-part", "2/2"}, "pairhunt: --part and --target-part read their file twice: '/dev/stdin' is not a regular file\r\n"},
    };
    // Each case must fail with exactly its message. The first three cases are refused by option
    // checks, without needing any input shape.
    for (const auto& c : cases) expect_refused(dir.path(), c.args, c.err);
}

// The merge reads the parts of one first-genome slice side by side: its
// memory does not grow with the report.
TEST(Parts, MergeMemoryDoesNotGrowWithTheReport) {
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer's allocator does not show a program's own peak memory";
#endif
    std::mt19937 rng(1);
    const scratch_dir dir;
    std::string lines;
    // "big" is 400,000 one-letter sequences. "small" keeps the first 80,000 bytes, which is 40,000
    // sequences, so big's report is ten times small's.
    for (int i = 0; i < 400000; ++i) lines += "A\n";
    write_file(dir / "big", lines);
    write_file(dir / "small", lines.substr(0, 40000 * 2));
    // The second genome holds two sequences, so a 2 x 2 split gives one target per column.
    write_file(dir / "two", "A\nAA\n");
    const std::vector<std::string> s = make_parts(dir, rng, {"small", "two", "100"}, 2, 2, "s");
    const std::vector<std::string> b = make_parts(dir, rng, {"big", "two", "100"}, 2, 2, "b");
    // Before measuring memory, this confirms that the big merge still reproduces the single run's
    // bytes.
    ASSERT_EQ(merge(dir, b).out, run_cli(dir.path(), {"big", "two", "100"}).out);
    // Both merges write to a file with -o, so the measured peak does not include the report held
    // as captured output.
    const long small = peak_kib(dir.path(), {"--merge", s[0], s[1], s[2], s[3], "-o", "merged"});
    const long big = peak_kib(dir.path(), {"--merge", b[0], b[1], b[2], b[3], "-o", "merged"});
    // Ten times the report may add at most 2048 KiB to the peak, so a merge that held the whole
    // report in memory would fail here.
    EXPECT_LT(big, small + 2048) << small << " KiB, then " << big << " KiB for ten times the report";
}

}  // namespace
