#include "run/run.h"

#include <algorithm>

#include "base/platform.h"

stage stage_for(const genome& first, const genome& second, std::int32_t mld, const kernel_info& level,
                const gapped_settings& g, run_counts& counts) {
    if (g.mode == gapped_mode::off) return diagonal_stage(second, level, mld, counts.diagonal);
    return gapped_stage(second, first, level, mld, g, counts.gapped);
}

report_context context_of(const run_options& opt, const inputs& in, const kernel_info& level) {
    return {in.first,        in.second, parse_mld(opt.positional[2]), in.second_file.residues, in.second_file.lengths, in.second_file.sequences,
            opt.gapped.mode != gapped_mode::off,
            opt.gapped.costs, &level,    opt.gapped.masking, opt.comp_stats};
}

error run_comparison(const run_options& opt, const inputs& in, const kernel_info& level, const report_context& context,
                     const run_sink& sink, std::vector<std::string>* said) {
    const bool tabular = opt.format != report_format::report;
    if (context.gapped && tabular && !published_gapped_blosum62(context.costs))
        say("warning: no statistics are published for gap costs " + std::to_string(context.costs.open) + " and " +
            std::to_string(context.costs.extend) + "; bit scores and E-values take those of " +
            std::to_string(default_gap_open) + " and " + std::to_string(default_gap_extend));
    sweep_options so;
    so.threads = opt.threads ? opt.threads : available_cpus();
    so.top = opt.top ? opt.top : 1;
    so.prune = !opt.no_prune;
    if (tabular) so.least_reported = [&context, &opt](std::size_t h) { return least_passing_score(context, h, opt.cut); };
    so.render = [&](std::size_t h, const std::vector<best_match>& hits) {
        if (!tabular) return sink.make(h, hits, {}, {});
        std::vector<best_match> passing;
        std::vector<hit_columns> rows;
        std::vector<bool> shown;
        for (const best_match& b : hits) {
            if (!passes(context, h, b, opt.cut)) continue;
            hit_columns row = columns_of(context, h, b, opt.cut.log_max_evalue);
            // Masked pairs and compositions can only lower what a hit's
            // statistics count: a hit that passes on them passed above too,
            // and one that does not is left out as the filters leave one
            // out, its place held.
            passing.push_back(b);
            shown.push_back(row.log_evalue <= opt.cut.log_max_evalue && passes_filters(opt.cut, row));
            rows.push_back(std::move(row));
        }
        return sink.make(h, passing, rows, shown);
    };
    so.idle = sink.idle;
    so.progress = sink.progress;
    run_counts counts, back_counts;
    const stage st = stage_for(in.first, in.second, context.mld, level, opt.gapped, counts);
    // A reciprocal run is two one-way runs: the second genome's sequences
    // against the first's, too.
    const stage back = opt.reciprocal ? stage_for(in.second, in.first, context.mld, level, opt.gapped, back_counts) : stage{};
    if (sink.start)
        if (error e = sink.start(std::min<std::size_t>(static_cast<std::size_t>(so.threads), genome_size(in.first)))) return e;
    const error swept = opt.reciprocal ? reciprocal_sweep(in.first, in.second, st, back, so, sink.take)
                                       : sweep(in.first, st, so, sink.take);
    if (swept || !said) return swept;
    const std::uint64_t pairs = static_cast<std::uint64_t>(genome_size(in.first)) * genome_size(in.second);
    *said = st.said(pairs);
    if (opt.reciprocal)
        for (const std::string& line : back.said(pairs)) said->push_back("the other way: " + line);
    return swept;
}
