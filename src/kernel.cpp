// Picks the diagonal kernel once at start, and builds what the vector
// kernels read: query profiles and target class codes.
#include "kernel.h"

#include <cstring>

#include "score.h"

std::int32_t diag_kernel_portable(const pair_view&);
#if defined(__x86_64__)
std::int32_t diag_kernel_sse41(const pair_view&);
std::int32_t diag_kernel_avx2(const pair_view&);
std::int32_t diag_kernel_avx512bw(const pair_view&);
#endif

static std::int32_t plain_kernel(const pair_view& v) { return fasta_score_plain(v.s, v.t, v.mld); }

const std::vector<kernel_info>& all_kernels() {
    static const std::vector<kernel_info> kernels = {
        {"scalar", plain_kernel, false},
        {"portable", diag_kernel_portable, true},
#if defined(__x86_64__)
        {"sse41", diag_kernel_sse41, true},
        {"avx2", diag_kernel_avx2, true},
        {"avx512bw", diag_kernel_avx512bw, true},
#endif
    };
    return kernels;
}

bool kernel_supported(const kernel_info& k) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (std::strcmp(k.name, "sse41") == 0) return __builtin_cpu_supports("sse4.1");
    if (std::strcmp(k.name, "avx2") == 0) return __builtin_cpu_supports("avx2");
    if (std::strcmp(k.name, "avx512bw") == 0) return __builtin_cpu_supports("avx512bw");
#endif
    return k.fn != nullptr;
}

const kernel_info& best_kernel() {
    const auto& kernels = all_kernels();
    for (auto k = kernels.rbegin(); k != kernels.rend(); ++k)
        if (kernel_supported(*k)) return *k;
    return kernels.front();
}

const kernel_info* find_kernel(std::string_view name) {
    for (const auto& k : all_kernels())
        if (name == k.name) return &k;
    return nullptr;
}

std::uint8_t letter_class(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b - 'A');
    if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 'a');
    return 26;
}

void build_profile(std::string_view s, std::vector<std::uint8_t>& prof) {
    const std::size_t n = s.size(), stride = n + 2 * profile_pad;
    prof.assign(letter_classes * stride, profile_bias);
    for (int c = 0; c < 26; ++c) {
        std::uint8_t* row = prof.data() + c * stride + profile_pad;
        for (std::size_t p = 0; p < n; ++p)
            row[p] = static_cast<std::uint8_t>(
                profile_bias + byte_score(static_cast<unsigned char>(s[p]), static_cast<unsigned char>('A' + c)));
    }
}

std::int32_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld) {
    pair_view v{};
    v.s = s;
    v.t = t;
    v.n = static_cast<std::int64_t>(s.size());
    v.m = static_cast<std::int64_t>(t.size());
    v.mld = mld;
    diag_range r = admitted_diagonals(v.n, v.m, len_bound(v.n, v.m, mld));
    if (r.lo > r.hi) return -1000000;
    v.lo = r.lo;
    v.hi = r.hi;
    std::vector<std::uint8_t> prof, classes;
    build_profile(s, prof);
    for (char c : t) classes.push_back(letter_class(static_cast<unsigned char>(c)));
    v.rows = prof.data() + profile_pad;
    v.stride = v.n + 2 * profile_pad;
    v.t_classes = classes.data();
    return k.fn(v);
}
