// The kernel registry: what each kernel needs, best first.
#include "kernel.h"

std::int32_t diag_kernel_portable(const pair_view&);
#if defined(__x86_64__)
std::int32_t diag_kernel_sse41(const pair_view&);
std::int32_t diag_kernel_avx2(const pair_view&);
std::int32_t diag_kernel_avx512bw(const pair_view&);
void diag_batch_avx512vbmi(const batch_view&);
void local_batch_avx512vbmi(const local_batch_view&);
#endif

const std::vector<kernel_info>& all_kernels() {
    static const std::vector<kernel_info> kernels = {
#if defined(__x86_64__)
        {"avx512vbmi", isa_avx512bw | isa_avx512vbmi, kernel_family::batch, diag_kernel_avx512bw, diag_batch_avx512vbmi,
         local_batch_avx512vbmi},
        {"avx512bw", isa_avx512bw, kernel_family::profile, diag_kernel_avx512bw, nullptr, nullptr},
        {"avx2", isa_avx2, kernel_family::profile, diag_kernel_avx2, nullptr, nullptr},
        {"sse41", isa_sse41, kernel_family::profile, diag_kernel_sse41, nullptr, nullptr},
#endif
        {"portable", 0, kernel_family::profile, diag_kernel_portable, nullptr, nullptr},
        {"scalar", 0, kernel_family::plain, nullptr, nullptr, nullptr},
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
