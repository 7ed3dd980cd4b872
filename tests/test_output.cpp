// What the report holds beyond the best match: tsv columns, top hits,
// reciprocal pairs, and the progress display.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"
#include "score/masking.h"
#include "support.h"
#include "gapped/alignment.h"
#include "report/report.h"
#include "score/diagonal_score.h"

namespace {

TEST(Output, TsvAndBlast6ColumnsOnSmallFixtures) {
    const scratch_dir dir;
    // Line mode: an id comes from the header directly above a line. The
    // second genome holds three sequences, of lengths 4, 4 and 1, which
    // E-values count.
    write_file(dir / "q", ">q1 first query\nACDW\n\nAA\n>\nacdw\n");
    write_file(dir / "t", ">t0\nACDF\n>t1 x\nACDW\nA\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"q", "t", "50", "--format", "tsv", "--header", "--evalue", "any"},
         "query\ttarget\tscore\tquery_length\ttarget_length\tdiagonal\toverlap\tidentity\tbits\tevalue\n"
         "q1\tt1\t30\t4\t4\t0\t4\t100.0\t21.6\t9.66e-07\n"
         // AA against A: diagonals 0 and 1 both score 0; the first is reported.
         "1\t2\t0\t2\t1\t0\t1\t100.0\t4.8\t1.09e-01\n"
         "2\tt1\t30\t4\t4\t0\t4\t100.0\t21.6\t9.66e-07\n"},
        {{"q", "t", "50", "--format=tsv", "--top", "2", "--evalue=inf"},
         "q1\tt1\t30\t4\t4\t0\t4\t100.0\t21.6\t9.66e-07\n"
         "q1\tt0\t20\t4\t4\t0\t4\t75.0\t15.4\t6.72e-05\n"
         "1\t2\t0\t2\t1\t0\t1\t100.0\t4.8\t1.09e-01\n"
         "1\tt0\t-4\t2\t4\t0\t2\t50.0\t2.3\t6.28e-01\n"
         "2\tt1\t30\t4\t4\t0\t4\t100.0\t21.6\t9.66e-07\n"
         "2\tt0\t20\t4\t4\t0\t4\t75.0\t15.4\t6.72e-05\n"},
        // A query with no comparable target is left out.
        {{"q", "t", "0", "--format", "tsv", "--evalue", "ANY"},
         "q1\tt1\t30\t4\t4\t0\t4\t100.0\t21.6\t9.66e-07\n2\tt1\t30\t4\t4\t0\t4\t100.0\t21.6\t9.66e-07\n"},
        {{"q", "t", "50", "--format", "blast6", "--top", "2", "--evalue", "any"},
         "q1\tt1\t100.000\t4\t0\t0\t1\t4\t1\t4\t9.66e-07\t21.6\n"
         "q1\tt0\t75.000\t4\t1\t0\t1\t4\t1\t4\t6.72e-05\t15.4\n"
         "1\t2\t100.000\t1\t0\t0\t1\t1\t1\t1\t1.09e-01\t4.8\n"
         "1\tt0\t50.000\t2\t1\t0\t1\t2\t1\t2\t6.28e-01\t2.3\n"
         "2\tt1\t100.000\t4\t0\t0\t1\t4\t1\t4\t9.66e-07\t21.6\n"
         "2\tt0\t75.000\t4\t1\t0\t1\t4\t1\t4\t6.72e-05\t15.4\n"},
    };
    for (const auto& c : cases) {
        const cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out) << c.args[4];
        EXPECT_EQ(r.status, 0);
    }
    // Positions on a diagonal off 0: W C D of the target lie against query
    // positions 2 to 4 (22 = 26 less 4 for an overhang of 1); and two
    // mismatches, P-G and D-E, on diagonal 0 (25).
    write_file(dir / "q2", ">a\nAWCD\n>b\nPWCDE\n");
    write_file(dir / "t2", ">x\nWCD\n>y\nGWCEE\n");
    const cli_result r = run_cli(dir.path(), {"q2", "t2", "50", "--format", "blast6", "--evalue", "any"});
    EXPECT_EQ(r.out,
              "a\tx\t100.000\t3\t0\t0\t2\t4\t1\t3\t1.24e-05\t17.3\n"
              "b\ty\t60.000\t5\t2\t0\t1\t5\t1\t5\t1.28e-05\t17.2\n");
}

// --evalue and --min-score keep only the hits that pass, in tsv, blast6
// and with --top; a query left with none is left out.
TEST(Output, CutoffsKeepOnlyHitsThatPass) {
    const scratch_dir dir;
    write_file(dir / "q", ">q1\nACDW\n>q2\nAA\n");
    write_file(dir / "t", ">t0\nACDF\n>t1\nACDW\n>t2\nA\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--top", "3", "--min-score", "20", "--evalue", "any"}, "q1\tt1\t30\nq1\tt0\t20\n"},
        {{"--top", "3", "--min-score=21", "--evalue", "inf"}, "q1\tt1\t30\n"},
        {{"--top", "3", "--evalue", "1e-2"}, "q1\tt1\t30\nq1\tt0\t20\n"},
        {{"--top", "3", "--evalue", "1e-5"}, "q1\tt1\t30\n"},
        // The default cut-off of tsv and blast6 is 1e-3 (q1 against t0 scores
        // 6.72e-05; q2's best, t2, 1.09e-01).
        {{"--top", "3"}, "q1\tt1\t30\nq1\tt0\t20\n"},
        {{"--evalue", "10", "--min-score", "-4"}, "q1\tt1\t30\nq2\tt2\t0\n"},
        {{"--evalue", "0"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"q", "t", "50", "--format", "tsv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        cli_result r = run_cli(dir.path(), args);
        std::string got;  // query, target and score of each line
        for (std::size_t at = 0; at < r.out.size();) {
            std::size_t tab = at;
            for (int i = 0; i < 3; ++i) tab = r.out.find('\t', tab) + 1;
            got += r.out.substr(at, tab - 1 - at) + "\n";
            at = r.out.find('\n', at) + 1;
        }
        EXPECT_EQ(got, c.out) << c.args[1];
        EXPECT_EQ(r.status, 0);
        args[4] = "blast6";
        r = run_cli(dir.path(), args);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::count(got.begin(), got.end(), '\n')) << c.args[1];
    }
    expect_refused(dir.path(), {"q", "t", "50", "--evalue", "1"},
                   "pairhunt: --evalue has no effect on the default report, whose lines are fixed: use --format tsv or blast6\r\n");
    expect_refused(dir.path(), {"q", "t", "50", "--min-score", "1", "--top", "2"},
                   "pairhunt: --min-score has no effect on the default report, whose lines are fixed: use --format tsv or blast6\r\n");
    for (const char* bad : {"-1", "x", "1e999", ""})
        expect_refused(dir.path(), {"q", "t", "50", "--format", "tsv", "--evalue", bad},
                       std::string("pairhunt: --evalue takes a number of at least 0, or any, not '") + bad + "'\r\n");
}

// With --gapped, tsv and blast6 carry the local alignment: its stretch of
// each sequence, columns, identity over them, mismatches, gap opens, and
// statistics of gapped BLOSUM62 with gaps of 11 + k (lambda 0.267, K 0.041).
TEST(Output, GappedColumnsOnSmallFixtures) {
    const scratch_dir dir;
    // Ten W against five W, two P, five W: one gap of two, score 110 - 13.
    write_file(dir / "q", ">w10\nWWWWWWWWWW\n");
    write_file(dir / "t", ">w5p2w5\nWWWWWPPWWWWW\n");
    // ACDW inside unrelated flanks: only the shared stretch is aligned.
    write_file(dir / "q2", ">a\nPPPPACDWPPPP\n");
    write_file(dir / "t2", ">b\nGGACDWGG\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"q", "t", "100", "--gapped", "--masking", "none", "--comp-stats", "none", "--format", "tsv", "--header"},
         "query\ttarget\tscore\tquery_length\ttarget_length\tquery_start\tquery_end\ttarget_start\ttarget_end\tlength\t"
         "identity\tmismatches\tgap_opens\tbits\tevalue\n"
         "w10\tw5p2w5\t97\t10\t12\t1\t10\t1\t12\t12\t83.3\t0\t1\t42.0\t2.78e-11\n"},
        {{"q", "t", "100", "--gapped=all", "--masking", "none", "--comp-stats", "none", "--format", "blast6"},
         "w10\tw5p2w5\t83.333\t12\t0\t1\t1\t10\t1\t12\t2.78e-11\t42.0\n"},
        {{"q2", "t2", "100", "--gapped", "--masking", "none", "--comp-stats", "none", "--format", "blast6", "--evalue", "any"},
         "a\tb\t100.000\t4\t0\t0\t5\t8\t3\t6\t1.31e-03\t16.2\n"},
        // 1.31e-03 misses the default cut-off of 1e-3.
        {{"q2", "t2", "100", "--gapped", "--masking", "none", "--comp-stats", "none", "--format", "blast6"}, ""},
        // The default report gives the gapped score.
        {{"q", "t", "100", "--gapped"}, "0\t0\t97\r\n[End]\r\n"},
        // A gap that costs 30 to open no longer pays: the best diagonal.
        {{"q", "t", "100", "--gapped", "--gap-open", "30"}, "0\t0\t80\r\n[End]\r\n"},
    };
    for (const auto& c : cases) {
        const cli_result r = run_cli(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out) << c.args[2] << " " << c.args[3];
        EXPECT_EQ(r.status, 0) << r.err;
    }
    expect_refused(dir.path(), {"q", "t", "100", "--candidates", "5"}, "pairhunt: --candidates has no effect without --gapped\r\n");
    expect_refused(dir.path(), {"q", "t", "100", "--gap-open", "5"},
                   "pairhunt: --gap-open and --gap-extend have no effect without --gapped\r\n");
    expect_refused(dir.path(), {"q", "t", "100", "--gapped=all", "--candidates", "5"},
                   "pairhunt: --candidates has no effect with --gapped=all, which aligns every pair\r\n");
    expect_refused(dir.path(), {"q", "t", "100", "--gapped", "--gap-extend", "0"},
                   "pairhunt: --gap-extend takes a whole number from 1 to 1000, not '0'\r\n");
    // Costs with published statistics take theirs (10 and 1: lambda 0.243,
    // K 0.024; one gap of two, 110 - 12); other costs take those of 11 and
    // 1, and say so.
    const cli_result published =
        run_cli(dir.path(), {"q", "t", "100", "--gapped", "--masking", "none", "--comp-stats", "none", "--gap-open", "10", "--format", "tsv"});
    EXPECT_EQ(published.out, "w10\tw5p2w5\t98\t10\t12\t1\t10\t1\t12\t12\t83.3\t0\t1\t39.7\t1.31e-10\n");
    EXPECT_EQ(published.err, "");
    const cli_result other =
        run_cli(dir.path(), {"q", "t", "100", "--gapped", "--masking", "none", "--comp-stats", "none", "--gap-open", "5", "--format", "tsv"});
    EXPECT_EQ(other.out, "w10\tw5p2w5\t103\t10\t12\t1\t10\t1\t12\t12\t83.3\t0\t1\t44.3\t5.60e-12\n");
    EXPECT_EQ(other.err,
              "pairhunt: warning: no statistics are published for gap costs 5 and 1; bit scores and E-values take those "
              "of 11 and 1\r\n");
}

// Gap costs past what 8-bit lanes hold give the true score, and a gapped
// hit with no aligned column (score 0) is not a tabular line.
TEST(Output, GappedHitsAtHighGapCostsAndEmptyAlignments) {
    const scratch_dir dir;
    write_file(dir / "a", "A\n");
    write_file(dir / "w30", std::string(30, 'W') + "\n");
    write_file(dir / "w10_p", "WWWWWWWWWW\nP\n");
    write_file(dir / "w4", "WWWW\n");
    write_file(dir / "p4", "PPPP\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // A against A scores 4, whatever a gap would cost.
        {{"a", "a", "0", "--format", "tsv", "--evalue", "any", "--gap-open", "127"},
         "0\t0\t4\t1\t1\t1\t1\t1\t1\t1\t100.0\t0\t0\t6.1\t1.41e-02\n"},
        // Ten W beat the P, which aligns nothing and is left out.
        {{"w30", "w10_p", "100", "--format", "tsv", "--evalue", "any", "--top", "2", "--gap-open", "127"},
         "0\t0\t110\t30\t10\t1\t10\t1\t10\t10\t100.0\t0\t0\t47.0\t2.38e-12\n"},
        {{"w30", "w10_p", "100", "--format", "blast6", "--evalue", "any", "--top", "2", "--gap-open", "1000", "--gap-extend",
          "1000"},
         "0\t0\t100.000\t10\t0\t0\t1\t10\t1\t10\t2.38e-12\t47.0\n"},
        {{"w4", "p4", "100", "--format", "blast6", "--evalue", "any"}, ""},
        {{"w4", "p4", "100", "--format", "tsv", "--min-score", "-5"}, ""},
        // The default report keeps its line per query.
        {{"w4", "p4", "100"}, "0\t0\t0\r\n[End]\r\n"},
    };
    for (const char* mode : {"--gapped", "--gapped=all"})
        for (const auto& c : cases) {
            std::vector<std::string> args = c.args;
            args.insert(args.begin() + 3, mode);
            // Runs of one letter: the standard statistics.
            if (args.size() > 5) args.insert(args.begin() + 4, {"--masking", "none", "--comp-stats", "none"});
            const cli_result r = run_cli(dir.path(), args);
            EXPECT_EQ(r.out, c.out) << mode << " " << c.args[0] << " " << c.args[1] << " " << c.args.back();
            EXPECT_EQ(r.status, 0) << r.err;
        }
}

// A tsv's rows, each column by the header's names.
std::vector<std::map<std::string, std::string>> tsv_rows(const std::string& out) {
    std::vector<std::vector<std::string>> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        std::vector<std::string> cells;
        for (std::size_t c = at; c <= end;) {
            const std::size_t tab = std::min(out.find('\t', c), end);
            cells.push_back(out.substr(c, tab - c));
            c = tab + 1;
        }
        lines.push_back(cells);
        at = end + 1;
    }
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        rows.emplace_back();
        for (std::size_t c = 0; c < lines[0].size(); ++c) rows.back()[lines[0][c]] = lines[i].at(c);
    }
    return rows;
}

// --columns writes any column, each checked here against the sequences:
// lengths and ids, the stretches, identities, positive pairs, mismatches,
// shares, and the score of the stretch (gapped: its Smith-Waterman score;
// ungapped: the sum on the diagonal less the overhang penalty). The
// filters keep exactly the rows that reach them.
TEST(Output, EveryColumnAgreesWithTheSequences) {
    const std::string ex = PAIRHUNT_EXAMPLES;
    genome a, b;
    genome_file_info info;
    read_options with_ids;
    with_ids.keep_ids = true;
    ASSERT_FALSE(read_genome(ex + "/genome_a.txt", a, with_ids, info));
    ASSERT_FALSE(read_genome(ex + "/genome_b.txt", b, with_ids, info));
    auto index_of = [](const genome& g, const std::string& id) {
        return static_cast<std::size_t>(std::find(g.ids.begin(), g.ids.end(), id) - g.ids.begin());
    };
    std::string every;
    for (const tabular_column& c : all_columns()) every += std::string(every.empty() ? "" : ",") + c.name;
    // Ungapped, gapped, and gapped with the sequences' low-complexity
    // regions masked.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--lines"}, {"--gapped", "--masking", "none"}, {"--gapped", "--masking", "tantan"}}) {
        std::vector<std::string> args = {"genome_a.txt", "genome_b.txt", "100", "--format", "tsv", "--header", "--top", "3",
                                         "--evalue",     "any",          "--columns", every};
        args.insert(args.begin() + 3, mode.begin(), mode.end());
        const cli_result r = run_cli(ex, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = tsv_rows(r.out);
        ASSERT_GT(rows.size(), 40u);
        const bool gapped = mode[0] == "--gapped", masked = mode.back() == "tantan";
        for (const auto& row : rows) {
            auto whole = [&](const char* name) { return std::stoll(row.at(name)); };
            auto real = [&](const char* name) { return std::stod(row.at(name)); };
            const std::size_t h = index_of(a, row.at("query")), k = index_of(b, row.at("target"));
            ASSERT_LT(h, genome_size(a));
            ASSERT_LT(k, genome_size(b));
            const std::string s(genome_seq(a, h)), t(genome_seq(b, k));
            SCOPED_TRACE(mode.back() + " " + row.at("query") + " " + row.at("target"));
            EXPECT_EQ(row.at("qseqid"), row.at("query"));
            EXPECT_EQ(row.at("sseqid"), row.at("target"));
            EXPECT_EQ(whole("qlen"), static_cast<long long>(s.size()));
            EXPECT_EQ(whole("query_length"), static_cast<long long>(s.size()));
            EXPECT_EQ(whole("slen"), static_cast<long long>(t.size()));
            const long long qs = whole("qstart"), qe = whole("qend"), ss = whole("sstart"), se = whole("send");
            EXPECT_EQ(qs, whole("query_start"));
            EXPECT_EQ(se, whole("target_end"));
            const std::string qpart = s.substr(static_cast<std::size_t>(qs - 1), static_cast<std::size_t>(qe - qs + 1));
            const std::string spart = t.substr(static_cast<std::size_t>(ss - 1), static_cast<std::size_t>(se - ss + 1));
            const long long length = whole("length");
            EXPECT_NEAR(real("qcovhsp"), 100.0 * static_cast<double>(qe - qs + 1) / static_cast<double>(s.size()), 0.051);
            EXPECT_NEAR(real("scovhsp"), 100.0 * static_cast<double>(se - ss + 1) / static_cast<double>(t.size()), 0.051);
            EXPECT_NEAR(real("ppos"), 100.0 * static_cast<double>(whole("positive")) / static_cast<double>(length), 0.0051);
            EXPECT_EQ(whole("mismatch"), whole("mismatches"));
            EXPECT_EQ(whole("gapopen"), whole("gap_opens"));
            if (!gapped) {
                // The overlap on the diagonal: pair by pair.
                ASSERT_EQ(qpart.size(), spart.size());
                EXPECT_EQ(length, static_cast<long long>(qpart.size()));
                EXPECT_EQ(whole("diagonal"), qs - ss);
                long long same = 0, positive = 0, sum = 0;
                for (std::size_t p = 0; p < qpart.size(); ++p) {
                    const auto x = static_cast<unsigned char>(qpart[p]), y = static_cast<unsigned char>(spart[p]);
                    same += same_letter(x, y);
                    positive += byte_score(x, y) > 0;
                    sum += byte_score(x, y);
                }
                const long long overhang = std::abs(whole("diagonal")) +
                                           std::abs(whole("diagonal") + static_cast<long long>(t.size()) -
                                                    static_cast<long long>(s.size()));
                EXPECT_EQ(whole("score"), sum - overhang_penalty * overhang);
                EXPECT_EQ(whole("positive"), positive);
                EXPECT_EQ(whole("mismatch"), length - same);
                EXPECT_NEAR(real("pident"), 100.0 * static_cast<double>(same) / static_cast<double>(length), 0.00051);
                EXPECT_EQ(whole("gapopen"), 0);
            } else {
                // The stretch holds the whole local alignment; its columns are
                // its pairs and its gap positions.
                // Masked, both sequences are scored as masked copies.
                std::string ms = s, mt = t;
                if (masked) {
                    mask_in_place(ms.data(), ms.size());
                    mask_in_place(mt.data(), mt.size());
                }
                const std::string mq = ms.substr(static_cast<std::size_t>(qs - 1), qpart.size());
                const std::string msp = mt.substr(static_cast<std::size_t>(ss - 1), spart.size());
                EXPECT_EQ(whole("score"), gotoh_score(mq, msp, gap_costs{}, masked));
                EXPECT_EQ(whole("score"), gotoh_score(ms, mt, gap_costs{}, masked));
                const long long pairs = (qe - qs + 1) + (se - ss + 1) - length;
                EXPECT_LE(whole("positive"), pairs);
                EXPECT_LE(whole("mismatch"), pairs);
                EXPECT_GE(whole("positive"), pairs - whole("mismatch"));  // identical pairs score above 0
                EXPECT_EQ(whole("gapopen") > 0, length > pairs);
            }
        }
        // Filters: exactly the rows that reach them.
        for (const std::vector<std::string>& filter :
             {std::vector<std::string>{"--id", "75"}, {"--query-cover", "99.5"}, {"--subject-cover", "90"}}) {
            std::vector<std::string> filtered = args;
            filtered.insert(filtered.end(), filter.begin(), filter.end());
            const cli_result f = run_cli(ex, filtered);
            ASSERT_EQ(f.status, 0) << f.err;
            const char* column = filter[0] == "--id" ? "identity" : filter[0] == "--query-cover" ? "qcovhsp" : "scovhsp";
            std::string expected = r.out.substr(0, r.out.find('\n') + 1);
            std::size_t kept = 0;
            for (std::size_t i = 0, at = expected.size(); i < rows.size(); ++i) {
                const std::size_t end = r.out.find('\n', at);
                // The columns print rounded; the filter takes the value.
                if (std::stod(rows[i].at(column)) >= std::stod(filter[1]) + 0.05) {
                    expected += r.out.substr(at, end - at + 1);
                    ++kept;
                }
                at = end + 1;
            }
            EXPECT_GT(kept, 0u) << filter[0];
            EXPECT_LT(kept, rows.size()) << filter[0];
            // Rows within rounding of the mark may go either way: the kept
            // rows hold every clear one.
            const auto got = tsv_rows(f.out);
            EXPECT_GE(got.size(), kept) << filter[0];
            for (const auto& row : got) EXPECT_GE(std::stod(row.at(column)), std::stod(filter[1]) - 0.05) << filter[0];
        }
    }
    const scratch_dir dir;
    write_file(dir / "q", "ACDW\n");
    expect_refused(dir.path(), {"q", "q", "100", "--format", "tsv", "--columns", "qseqid,bogus"},
                   "pairhunt: --columns: unknown column 'bogus' (columns: " + std::string([&] {
                       std::string names;
                       for (const tabular_column& c : all_columns()) names += std::string(names.empty() ? "" : ", ") + c.name;
                       return names;
                   }()) + ")\r\n");
    expect_refused(dir.path(), {"q", "q", "100", "--columns", "qseqid"},
                   "pairhunt: --columns has no effect on the default report, whose lines are fixed: use --format tsv or blast6\r\n");
    expect_refused(dir.path(), {"q", "q", "100", "--format", "blast6", "--id", "101"},
                   "pairhunt: --id takes a percentage from 0 to 100, not '101'\r\n");
    // blast6 takes the columns given, and tsv's header names them.
    EXPECT_EQ(run_cli(dir.path(), {"q", "q", "--format", "blast6", "--columns", "qseqid sseqid qlen score"}).out, "0\t0\t4\t30\n");
    EXPECT_EQ(run_cli(dir.path(), {"q", "q", "--format", "tsv", "--header", "--columns", "slen,ppos"}).out,
              "slen\tppos\n4\t100.00\n");
}

// E-values come from their logarithm: one that exp() would take below the
// smallest normal double prints as 0.0, and the cut-offs decide both what
// pruning skips and what is printed, so that --no-prune prints the same
// bytes at an E-value cut-off of 0 or below the smallest normal double.
TEST(Output, EValuesNeverUnderflowAndCutOffsAgreeWithPruning) {
    const scratch_dir dir;
    std::mt19937 rng(12);
    const std::string protein = random_protein(rng, 1200);
    write_file(dir / "long", ">p\n" + protein + "\n");
    // A varied sequence against itself, and W alone: the E-value of a
    // diagonal score takes the pair's compositions, so 214 W against
    // themselves (2,354) count for less than 348 varied letters (1,914).
    std::string varied;
    while (varied.size() < 348) varied += "MKVLAAGIWTRCDEHNPQSYFLIV";
    varied.resize(348);
    write_file(dir / "w214", std::string(214, 'W') + "\n");
    write_file(dir / "v348", varied + "\n");
    write_file(dir / "v348_a300", varied + "\n" + std::string(300, 'A') + "\n");
    const struct {
        std::vector<std::string> args;
        std::string out;  // the E-value column of each line
    } cases[] = {
        // 1,200 identical residues: E far below 1e-180.
        {{"long", "long", "0", "--format", "tsv"}, "0.0\n"},
        {{"w214", "w214", "0", "--format", "tsv", "--evalue", "1e-16"}, "2.69e-17\n"},
        {{"w214", "w214", "0", "--format", "tsv", "--evalue", "1e-17"}, ""},
        // 348 varied letters against themselves: E = 2^-1058.3 = 2.6e-319, a
        // subnormal double, and the second target holds no match to it.
        {{"v348", "v348_a300", "0", "--format", "blast6", "--evalue", "1e-319", "--top", "2"}, ""},
        {{"v348", "v348_a300", "0", "--format", "blast6", "--evalue", "1e-318", "--top", "2"}, "0.0\n"},
        {{"v348", "v348_a300", "0", "--format", "blast6", "--evalue", "0e0", "--top", "2"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> unpruned = c.args;
        unpruned.push_back("--no-prune");
        const cli_result pruned = run_cli(dir.path(), c.args), full = run_cli(dir.path(), unpruned);
        EXPECT_EQ(pruned.out, full.out) << c.args[5];
        EXPECT_EQ(pruned.status, 0);
        std::string evalues;
        for (std::size_t at = 0; at < pruned.out.size(); at = pruned.out.find('\n', at) + 1) {
            const std::size_t end = pruned.out.find('\n', at);
            std::size_t field = at;
            // The E-value is the last tsv column and the 11th of blast6.
            for (int tabs = c.args[4] == "tsv" ? 9 : 10; tabs > 0; --tabs) field = pruned.out.find('\t', field) + 1;
            evalues += pruned.out.substr(field, pruned.out.find_first_of("\t\n", field) - field) + "\n";
            ASSERT_NE(end, std::string::npos);
        }
        EXPECT_EQ(evalues, c.out) << c.args[0] << " " << c.args.back();
    }
}

// Top hits and reciprocal pairs of a random pair of genomes against a
// brute-force computation over all scores.
TEST(Output, TopAndReciprocalMatchBruteForce) {
    std::mt19937 rng(3);
    const auto first = random_proteins(rng, 25, 20, 140), second = random_proteins(rng, 40, 20, 140);
    const scratch_dir dir;
    write_file(dir / "1", as_genome_file(first, "q"));
    write_file(dir / "2", as_genome_file(second, "t"));
    const std::int32_t mld = 30;
    std::vector<std::vector<std::int64_t>> scores(first.size());
    std::vector<best_match> best_query(second.size(), best_match{-1, no_score});
    for (std::size_t h = 0; h < first.size(); ++h)
        for (std::size_t k = 0; k < second.size(); ++k) {
            scores[h].push_back(fasta_score(first[h], second[k], mld));
            if (scores[h][k] > best_query[k].score) best_query[k] = {static_cast<long long>(h), scores[h][k]};
        }
    auto line = [](std::size_t h, const best_match& b) {
        return std::to_string(h) + "\t" + std::to_string(b.index) + "\t" + std::to_string(b.score) + "\r\n";
    };
    std::string top3, reciprocal, reciprocal_pairs;
    for (std::size_t h = 0; h < first.size(); ++h) {
        const std::vector<best_match> top = brute_top(scores[h], 3);
        if (top.empty()) top3 += line(h, {-1, no_score});
        for (const best_match& b : top) top3 += line(h, b);
        if (!top.empty() && best_query[static_cast<std::size_t>(top[0].index)].index == static_cast<long long>(h)) {
            reciprocal += line(h, top[0]);
            reciprocal_pairs += "q" + std::to_string(h) + "\tt" + std::to_string(top[0].index) + "\n";
        }
    }
    ASSERT_FALSE(reciprocal.empty());
    for (const char* threads : {"1", "3"}) {
        cli_result r = run_cli(dir.path(), {"1", "2", "30", "--top", "3", "--threads", threads});
        EXPECT_EQ(r.out, top3 + "[End]\r\n");
        r = run_cli(dir.path(), {"1", "2", "30", "--reciprocal", "--threads", threads});
        EXPECT_EQ(r.out, reciprocal + "[End]\r\n");
        EXPECT_EQ(r.status, 0);
    }
    // The tsv form names the same pairs.
    cli_result r = run_cli(dir.path(), {"1", "2", "30", "--reciprocal", "--format", "tsv", "--evalue", "any"});
    std::string pairs;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t tab = r.out.find('\t', r.out.find('\t', at) + 1), end = r.out.find('\n', at);
        pairs += r.out.substr(at, tab - at) + "\n";
        at = end + 1;
    }
    EXPECT_EQ(pairs, reciprocal_pairs);
}

// Reciprocity is decided on the scores, and the cut-offs then filter the
// pairs: the pairs of --reciprocal with a cut-off are those of
// --reciprocal without one whose line a best-hit run with the cut-off
// prints too.
TEST(Output, CutOffsFilterReciprocalPairsAfterTheJoin) {
    std::mt19937 rng(41);
    std::vector<std::string> first = random_proteins(rng, 30, 40, 200), second = random_proteins(rng, 30, 40, 200);
    for (int i = 0; i < 12; ++i) {  // homologs of falling identity
        std::string copy = first[static_cast<std::size_t>(i)];
        for (int k = 0; k < 6 * i; ++k) copy[rng() % copy.size()] = "ACDEFGHIKLMNPQRSTVWY"[rng() % 20];
        second[static_cast<std::size_t>(2 * i)] = copy;
    }
    const scratch_dir dir;
    write_file(dir / "1", as_genome_file(first, "q"));
    write_file(dir / "2", as_genome_file(second, "t"));
    auto lines = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"1", "2", "40", "--format", "tsv"};
        args.insert(args.end(), extra.begin(), extra.end());
        const cli_result r = run_cli(dir.path(), args);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> out;
        for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
            out.push_back(r.out.substr(at, r.out.find('\n', at) - at));
        return out;
    };
    const std::vector<std::string> every = lines({"--reciprocal", "--evalue", "any"});
    for (const char* cut : {"1e-3", "1e-12", "1e-30"}) {
        const std::vector<std::string> best = lines({"--evalue", cut});
        std::vector<std::string> expected;
        for (const std::string& l : every)
            if (std::find(best.begin(), best.end(), l) != best.end()) expected.push_back(l);
        EXPECT_LT(expected.size(), every.size()) << cut;
        EXPECT_EQ(lines({"--reciprocal", "--evalue", cut}), expected) << cut;
    }
}

// What the terminal shows of a run of pairhunt on the examples, with
// stderr on a terminal of the given width and stdout there too or not.
std::string on_terminal(unsigned short columns, bool stdout_too, const char* extra) {
    const std::string ex = PAIRHUNT_EXAMPLES;
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = 24;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return "forkpty failed";
    if (pid == 0) {
        if (!stdout_too && !freopen("/dev/null", "w", stdout)) _exit(99);
        const std::string a = ex + "/genome_a.txt", b = ex + "/genome_b.txt";
        if (under_emulator())
            execl(PAIRHUNT_RUNNER, PAIRHUNT_RUNNER, PAIRHUNT_BIN, a.c_str(), b.c_str(), "20", "--threads=1", extra,
                  static_cast<char*>(nullptr));
        else
            execl(PAIRHUNT_BIN, PAIRHUNT_BIN, a.c_str(), b.c_str(), "20", "--threads=1", extra, static_cast<char*>(nullptr));
        _exit(98);
    }
    std::string seen;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit status " + std::to_string(status);
    return seen;
}

// The progress display appears only on a terminal the report does not go
// to, never wider than it, and is erased at the end.
TEST(Output, ProgressOnlyWhereItCannotMeetTheReport) {
    std::string seen = on_terminal(120, false, "--top=1");
    EXPECT_NE(seen.find("pairhunt: 40/40 sequences"), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\x1b[K");
    EXPECT_EQ(on_terminal(120, false, "--quiet"), "");
    // The report on the same terminal: only the report shows, line by line.
    seen = on_terminal(120, true, "--top=1");
    EXPECT_EQ(seen.find("sequences"), std::string::npos);
    EXPECT_EQ(seen.rfind("0\t10\t806\r", 0), 0u) << seen.substr(0, 40);
    // In a narrow terminal every update fits in one line.
    seen = on_terminal(30, false, "--top=1");
    ASSERT_NE(seen.find("pairhunt: "), std::string::npos);
    for (std::size_t at = seen.find('\r'); at != std::string::npos; at = seen.find('\r', at + 1)) {
        const std::size_t end = seen.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at - 1, 29u) << seen.substr(at + 1, end - at - 1);
    }
}

}  // namespace

namespace {

// Ctrl-C (SIGINT) in the middle of a run whose progress shows on the
// terminal: the line is erased, the temporary file of -o is removed, and
// the run ends by the signal.
TEST(Output, InterruptErasesTheProgressLineAndTheTemporaryReport) {
    std::mt19937 rng(4);
    const scratch_dir dir;
    write_file(dir / "1", as_genome_file(random_proteins(rng, 200, 400, 420), "q"));
    write_file(dir / "2", as_genome_file(random_proteins(rng, 3000, 400, 420), "t"));
    int master = -1;
    struct winsize size {};
    size.ws_col = 100;
    size.ws_row = 24;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(97);
        const char* args[] = {"1", "2", "100", "--kernel=scalar", "--no-prune", "--threads=1", "-o", "report"};
        if (under_emulator())
            execl(PAIRHUNT_RUNNER, PAIRHUNT_RUNNER, PAIRHUNT_BIN, args[0], args[1], args[2], args[3], args[4], args[5],
                  args[6], args[7], static_cast<char*>(nullptr));
        else
            execl(PAIRHUNT_BIN, PAIRHUNT_BIN, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7],
                  static_cast<char*>(nullptr));
        _exit(98);
    }
    std::string seen;
    char buf[4096];
    bool signalled = false;
    for (;;) {
        struct pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
        if (!signalled && seen.find(" sequences, ") != std::string::npos) {
            kill(pid, SIGINT);
            signalled = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(signalled) << seen;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\x1b[K") << seen;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "1" || entry.path().filename() == "2") << entry.path();
}

}  // namespace

// --masking tantan: a run of Q shared by two unrelated proteins is a
// significant hit unmasked and none masked; the homolog of a protein with
// such a run still is one. Refused where it would do nothing.
TEST(Output, MaskingKeepsLowComplexityFromMakingHits) {
    const scratch_dir dir;
    std::mt19937 rng(5);
    const std::string q = random_protein(rng, 150) + std::string(40, 'Q') + random_protein(rng, 150);
    std::string homolog = q;
    for (std::size_t p = 0; p < homolog.size(); p += 4) homolog[p] = "ACDEFGHIKLMNPQRSTVWY"[rng() % 20];
    write_file(dir / "q", ">q\n" + q + "\n");
    write_file(dir / "decoy", ">decoy\n" + random_protein(rng, 200) + std::string(40, 'Q') + random_protein(rng, 200) + "\n");
    write_file(dir / "homolog", ">homolog\n" + homolog + "\n");
    for (const char* mode : {"--gapped", "--gapped=all"}) {
        SCOPED_TRACE(mode);
        const cli_result unmasked =
            run_cli(dir.path(), {"q", "decoy", "100", mode, "--masking", "none", "--comp-stats", "none", "--format", "tsv"});
        EXPECT_NE(unmasked.out.find("q\tdecoy\t"), std::string::npos) << unmasked.out;
        const cli_result masked =
            run_cli(dir.path(), {"q", "decoy", "100", mode, "--masking", "tantan", "--comp-stats", "none", "--format", "tsv"});
        EXPECT_EQ(masked.out, "");
        EXPECT_EQ(masked.status, 0) << masked.err;
        const cli_result kept =
            run_cli(dir.path(), {"q", "homolog", "100", mode, "--masking", "tantan", "--comp-stats", "none", "--format", "tsv"});
        EXPECT_NE(kept.out.find("q\thomolog\t"), std::string::npos) << kept.out;
    }
    expect_refused(dir.path(), {"q", "decoy", "100", "--masking", "tantan", "--format", "tsv"},
                   "pairhunt: --masking has no effect without --gapped: the diagonal score is never masked\r\n");
    expect_refused(dir.path(), {"q", "decoy", "100", "--gapped", "--masking", "seg"},
                   "pairhunt: --masking takes tantan or none, not 'seg'\r\n");
}

// --comp-stats lambda: two unrelated proteins of the same few charged
// letters score high, and are no hit at the scale of their compositions;
// the score column is the same either way, and a homolog of a protein of
// ordinary composition stays one. Without it (the default), the standard
// scale. Refused where it would do nothing.
TEST(Output, CompositionStatisticsKeepBiasedPairsFromMakingHits) {
    const scratch_dir dir;
    std::mt19937 rng(7);
    auto charged = [&](std::size_t n) {
        std::string s;
        for (std::size_t p = 0; p < n; ++p) s += "KEDR"[rng() % 4];
        return s;
    };
    const std::string q = random_protein(rng, 200);
    std::string homolog = q;
    for (std::size_t p = 0; p < homolog.size(); p += 3) homolog[p] = "ACDEFGHIKLMNPQRSTVWY"[rng() % 20];
    write_file(dir / "biased", ">biased\n" + charged(150) + "\n");
    write_file(dir / "other", ">other\n" + charged(150) + "\n");
    write_file(dir / "q", ">q\n" + q + "\n");
    write_file(dir / "homolog", ">homolog\n" + homolog + "\n");
    for (const char* mode : {"--gapped", "--gapped=all"}) {
        SCOPED_TRACE(mode);
        auto run = [&](const char* first, const char* second, std::vector<std::string> more) {
            std::vector<std::string> args = {first, second, "100", mode, "--masking", "none", "--format", "tsv"};
            args.insert(args.end(), more.begin(), more.end());
            const cli_result r = run_cli(dir.path(), args);
            EXPECT_EQ(r.status, 0) << r.err;
            return r.out;
        };
        const std::string plain = run("biased", "other", {});
        EXPECT_NE(plain.find("biased\tother\t"), std::string::npos) << plain;
        EXPECT_EQ(run("biased", "other", {"--comp-stats", "none"}), plain);
        EXPECT_EQ(run("biased", "other", {"--comp-stats", "lambda"}), "");
        // The same score, a larger E-value.
        const std::string any_plain = run("biased", "other", {"--evalue", "any", "--columns", "score,evalue"});
        const std::string any_scaled =
            run("biased", "other", {"--evalue", "any", "--comp-stats", "lambda", "--columns", "score,evalue"});
        ASSERT_NE(any_scaled, "");
        EXPECT_EQ(any_plain.substr(0, any_plain.find('\t')), any_scaled.substr(0, any_scaled.find('\t')));
        EXPECT_GT(std::stod(any_scaled.substr(any_scaled.find('\t') + 1)),
                  std::stod(any_plain.substr(any_plain.find('\t') + 1)));
        EXPECT_NE(run("q", "homolog", {"--comp-stats", "lambda"}).find("q\thomolog\t"), std::string::npos);
    }
    expect_refused(dir.path(), {"q", "homolog", "100", "--comp-stats", "lambda", "--format", "tsv"},
                   "pairhunt: --comp-stats has no effect without --gapped\r\n");
    expect_refused(dir.path(), {"q", "homolog", "100", "--gapped", "--comp-stats", "full"},
                   "pairhunt: --comp-stats takes lambda or none, not 'full'\r\n");
}
