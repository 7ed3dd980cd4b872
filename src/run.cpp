#include "run.h"

stage stage_for(const genome& first, const genome& second, std::int32_t mld, const kernel_info& level,
                const gapped_settings& g, run_counts& counts) {
    if (g.mode == gapped_mode::off) return diagonal_stage(second, level, mld, counts.diagonal);
    return gapped_stage(second, first, level, mld, g, counts.gapped);
}
