// Writes pairhunt's man page or its bash completion, both from the option
// table, the kernel registry and the format table, so that neither is a
// second copy to keep in step by hand:
//   gen_docs man VERSION > pairhunt.1
//   gen_docs bash > pairhunt
#include <cstdio>
#include <string>
#include <string_view>

#include "score/diagonal_score.h"
#include "kernels/kernel.h"
#include "run/options.h"
#include "report/report.h"

namespace {

// Text for roff: backslashes and hyphens escaped, and no line that begins
// with a control character.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    std::string safe;
    bool line_start = true;
    for (char c : out) {
        if (line_start && (c == '.' || c == '\'')) safe += "\\&";
        safe += c;
        line_start = c == '\n';
    }
    return safe;
}

std::string man_page(const std::string& version) {
    std::string m;
    m += ".TH PAIRHUNT 1 \"\" \"pairhunt " + version + "\" \"User Commands\"\n";
    m += ".SH NAME\npairhunt \\- best matches between the proteins of two genomes\n";
    m += ".SH SYNOPSIS\n.B pairhunt\n[\\fIoptions\\fR] \\fIinfile1 infile2 mld\\fR\n.br\n";
    m += ".B pairhunt \\-\\-merge\n[\\fIoptions\\fR] \\fIpart\\fR...\n";
    m += ".SH DESCRIPTION\n" + roff(
        "For each sequence of the first genome, pairhunt reports the sequence of the second genome that scores best "
        "against it. The score is exhaustive and exact: every diagonal of every pair whose lengths differ by at most "
        "mld percent of the longer, summed over BLOSUM62 less " + std::to_string(overhang_penalty) +
        " for each position by which the two ends are out of line; with --gapped, the score of exact local alignment "
        "with affine gaps.") + "\n";
    m += ".PP\n" + roff(
        "A genome file holds one sequence per line; lines that begin with > and empty lines are skipped. With --fasta, "
        "records are read whole. Files may be gzip-compressed; - is standard input.") + "\n";
    m += ".PP\n" + roff(
        "The default report has one line per sequence of the first genome: its index, a TAB, the index of its best "
        "match, a TAB, the score, with CR LF line ends, then the line [End]. A sequence with no comparable partner "
        "reads -1 and " + std::to_string(no_score) + ".") + "\n";
    m += ".SH OPTIONS\n";
    // Help text as one paragraph: its lines joined.
    auto joined = [](std::string help) {
        for (char& c : help)
            if (c == '\n') c = ' ';
        while (help.find("  ") != std::string::npos) help.replace(help.find("  "), 2, " ");
        return help;
    };
    for (const option_doc& d : option_docs()) {
        m += ".TP\n.B " + roff(d.name) + (d.alias.empty() ? "" : ", " + roff(d.alias));
        if (!d.value.empty()) m += " \\fI" + roff(d.value) + "\\fR";
        if (d.name == "--format") {
            // The formats as a list of their own, from the format table.
            m += "\n" + roff("the report's format:") + "\n.RS\n";
            for (const format_info& f : all_formats()) m += ".TP\n.B " + roff(f.name) + "\n" + roff(joined(f.help)) + "\n";
            m += ".RE\n";
            continue;
        }
        m += "\n" + roff(joined(d.help)) + "\n";
    }
    m += ".SH COLUMNS\n" + roff("What --columns may name, from the column table that tsv and blast6 write from:") + "\n";
    for (const tabular_column& c : all_columns()) m += ".TP\n.B " + roff(c.name) + "\n" + roff(c.help) + "\n";
    m += ".SH EXIT STATUS\n" + roff(
        "0 after a complete report; 1 for too few arguments (the usage text goes to standard error), a file that "
        "cannot be read, a genome with no sequence, a report that cannot be written, or a refused option (one line "
        "on standard error).") + "\n";
    m += ".SH EXAMPLES\n.nf\n" + roff(
        "pairhunt genome_a.txt genome_b.txt 100\n"
        "pairhunt --fasta --format tsv --header --evalue 1e-10 a.faa.gz b.faa.gz\n"
        "pairhunt --fasta --gapped --reciprocal --format blast6 a.faa.gz b.faa.gz 100\n") + ".fi\n";
    m += ".SH SEE ALSO\n" + roff("The README of pairhunt, which shows every option at work.") + "\n";
    return m;
}

std::string bash_completion() {
    std::string options, value_options, kernels = "list", formats;
    for (const option_doc& d : option_docs()) {
        for (const std::string& n : {d.name, d.alias})
            if (!n.empty()) {
                options += (options.empty() ? "" : " ") + n;
                if (!d.value.empty()) value_options += (value_options.empty() ? "" : "|") + n;
            }
    }
    for (const kernel_info& k : all_kernels()) kernels += std::string(" ") + k.name;
    for (const format_info& f : all_formats()) formats += (formats.empty() ? "" : " ") + std::string(f.name);
    return "# bash completion for pairhunt, made from its option table\n"
           "_pairhunt() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    COMPREPLY=()\n"
           "    # After NAME=, the value of NAME: --gapped= takes all.\n"
           "    local eq=\n"
           "    if [[ $prev == = ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}; eq=1; fi\n"
           "    if [[ $eq && $prev == --gapped ]]; then COMPREPLY=($(compgen -W 'all' -- \"$cur\")); return; fi\n"
           "    case $prev in\n"
           "        --kernel) COMPREPLY=($(compgen -W '" + kernels + "' -- \"$cur\")); return ;;\n"
           "        --format) COMPREPLY=($(compgen -W '" + formats + "' -- \"$cur\")); return ;;\n"
           "        --masking) COMPREPLY=($(compgen -W 'tantan none' -- \"$cur\")); return ;;\n"
           "        --comp-stats) COMPREPLY=($(compgen -W 'lambda none' -- \"$cur\")); return ;;\n"
           "        -o|--out) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "        " + value_options + ") return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" + options + "' -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _pairhunt pairhunt\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    std::string text;
    if (what == "man" && argc > 2) text = man_page(argv[2]);
    else if (what == "bash") text = bash_completion();
    else {
        std::fprintf(stderr, "usage: gen_docs man VERSION | gen_docs bash\n");
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
