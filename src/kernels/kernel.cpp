// The levels: what each needs and holds, best first.
#include "kernels/kernel.h"

std::int32_t diag_kernel_portable(const pair_view&);
std::int32_t align_choices_portable(const antidiagonal_view&);
std::int32_t align_choices_scalar(const antidiagonal_view&);
#if defined(__x86_64__)
std::int32_t diag_kernel_sse41(const pair_view&);
std::int32_t diag_kernel_avx2(const pair_view&);
std::int32_t diag_kernel_avx512bw(const pair_view&);
void diag_batch_avx512vbmi(const batch_view&);
void local_batch_avx512vbmi(const local_batch_view&);
std::int32_t align_choices_sse41(const antidiagonal_view&);
std::int32_t align_choices_avx2(const antidiagonal_view&);
std::int32_t align_choices_avx512bw(const antidiagonal_view&);
std::int32_t striped16_avx512bw(const striped_view&);
void striped_choices_avx512bw(const striped_choices_view&);
std::int32_t striped16_avx2(const striped_view&);
void striped_choices_avx2(const striped_choices_view&);
#endif

namespace {

// The striped scorer every CPU of the build's architecture has.
#if defined(__x86_64__)
constexpr striped_isa baseline_striped = striped_isa::sse2;
#elif defined(__aarch64__)
constexpr striped_isa baseline_striped = striped_isa::neon;
#else
constexpr striped_isa baseline_striped = striped_isa::none;
#endif

}  // namespace

const std::vector<kernel_info>& all_kernels() {
    static const std::vector<kernel_info> kernels = {
#if defined(__x86_64__)
        {"avx512vbmi", isa_avx2 | isa_avx512bw | isa_avx512vbmi, kernel_family::batch, diag_kernel_avx512bw,
         diag_batch_avx512vbmi, local_batch_avx512vbmi, align_choices_avx512bw, striped_isa::avx2, striped16_avx512bw,
         striped_choices_avx512bw},
        {"avx512bw", isa_avx2 | isa_avx512bw, kernel_family::profile, diag_kernel_avx512bw, nullptr, nullptr,
         align_choices_avx512bw, striped_isa::avx2, striped16_avx512bw, striped_choices_avx512bw},
        {"avx2", isa_avx2, kernel_family::profile, diag_kernel_avx2, nullptr, nullptr, align_choices_avx2,
         striped_isa::avx2, striped16_avx2, striped_choices_avx2},
        {"sse41", isa_sse41, kernel_family::profile, diag_kernel_sse41, nullptr, nullptr, align_choices_sse41, striped_isa::sse41},
#endif
        {"portable", 0, kernel_family::profile, diag_kernel_portable, nullptr, nullptr, align_choices_portable, baseline_striped},
        {"scalar", 0, kernel_family::plain, nullptr, nullptr, nullptr, align_choices_scalar,
         striped_isa::none},
    };
    return kernels;
}

unsigned cpu_isa() {
    static const unsigned isa = [] {
        unsigned have = 0;
#if defined(__x86_64__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("sse4.1")) have |= isa_sse41;
        if (__builtin_cpu_supports("avx2")) have |= isa_avx2;
        if (__builtin_cpu_supports("avx512bw")) have |= isa_avx512bw;
        if (__builtin_cpu_supports("avx512vbmi")) have |= isa_avx512vbmi;
#endif
        return have;
    }();
    return isa;
}

bool kernel_supported(const kernel_info& k) { return (k.needs & ~cpu_isa()) == 0; }

std::vector<const kernel_info*> runnable_kernels() {
    std::vector<const kernel_info*> out;
    for (const kernel_info& k : all_kernels())
        if (kernel_supported(k)) out.push_back(&k);
    return out;
}

const kernel_info& best_kernel() { return *runnable_kernels().front(); }

const kernel_info* find_kernel(std::string_view name) {
    for (const kernel_info& k : all_kernels())
        if (name == k.name) return &k;
    return nullptr;
}

striped_profile make_striped_profile(std::string_view s, bool masking) {
    // Past the query's end: low enough that no cell there holds a score.
    constexpr std::int16_t past_the_query = INT16_MIN / 2;
    striped_profile p;
    const auto n = static_cast<std::int64_t>(s.size());
    p.segments = (n + striped_lanes - 1) / striped_lanes;
    const std::int64_t per_class = p.segments * striped_lanes;
    p.values.assign(static_cast<std::size_t>(class_row * per_class + 32), past_the_query);
    std::int16_t* base = p.profile = at_64_bytes(p.values);
    const byte_table& score = scores_of(masking);
    const int classes = masking ? class_row : masked_class_first;
    for (int c = 0; c < classes; ++c) {
        const int b = byte_of_class(c);
        for (std::int64_t g = 0; g < p.segments; ++g)
            for (std::int64_t l = 0; l < striped_lanes; ++l) {
                const std::int64_t at = l * p.segments + g;
                base[c * per_class + g * striped_lanes + l] =
                    at >= n ? past_the_query
                    : b < 0 ? std::int16_t{0}
                            : static_cast<std::int16_t>(score[static_cast<unsigned char>(s[static_cast<std::size_t>(at)])]
                                                             [static_cast<unsigned char>(b)]);
            }
    }
    return p;
}

std::string kernel_description(const kernel_info& k) {
    static const char* const striped[] = {"the plain scorer", "parasail sse2", "parasail sse41", "parasail avx2",
                                          "parasail neon"};
    const char* diagonal = k.family == kernel_family::batch     ? "64 targets at a time"
                           : k.family == kernel_family::profile ? "a pair at a time"
                                                                : "the plain scorer";
    return std::string("diagonal score ") + diagonal + "; gapped scores " +
           (k.local ? "64 targets at a time, the rest by " : "by ") + striped[static_cast<int>(k.striped)] +
           (k.striped16 ? " (16 bits: 32 lanes of its own)" : "") +
           (k.family == kernel_family::plain ? "; alignments a cell at a time" : "; alignments in vector lanes");
}
