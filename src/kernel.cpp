// Picks the diagonal kernel once at start, and builds what the vector
// kernels read: query profiles, position rows and target class codes.
#include "kernel.h"

#include <algorithm>
#include <cstring>

#include "pairhunt.h"
#include "score.h"

std::int32_t diag_kernel_portable(const pair_view&);
#if defined(__x86_64__)
std::int32_t diag_kernel_sse41(const pair_view&);
std::int32_t diag_kernel_avx2(const pair_view&);
std::int32_t diag_kernel_avx512bw(const pair_view&);
void diag_batch_avx512vbmi(const batch_view&);
#endif

static std::int32_t plain_kernel(const pair_view& v) { return fasta_score_plain(v.s, v.t, v.mld); }

const std::vector<kernel_info>& all_kernels() {
    static const std::vector<kernel_info> kernels = {
        {"scalar", plain_kernel, nullptr, false},
        {"portable", diag_kernel_portable, nullptr, true},
#if defined(__x86_64__)
        {"sse41", diag_kernel_sse41, nullptr, true},
        {"avx2", diag_kernel_avx2, nullptr, true},
        {"avx512bw", diag_kernel_avx512bw, nullptr, true},
        {"avx512vbmi", nullptr, diag_batch_avx512vbmi, false},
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
    if (std::strcmp(k.name, "avx512vbmi") == 0)
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
    return true;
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

// The score of query byte b against a letter of class c (c < 26), biased.
static std::uint8_t biased_score(char b, int c) {
    return static_cast<std::uint8_t>(profile_bias +
                                     byte_score(static_cast<unsigned char>(b), static_cast<unsigned char>('A' + c)));
}

void build_profile(std::string_view s, std::vector<std::uint8_t>& prof) {
    const std::size_t n = s.size(), stride = n + 2 * profile_pad;
    prof.assign(letter_classes * stride, profile_bias);
    for (int c = 0; c < 26; ++c) {
        std::uint8_t* row = prof.data() + c * stride + profile_pad;
        for (std::size_t p = 0; p < n; ++p) row[p] = biased_score(s[p], c);
    }
}

std::uint8_t* aligned_bytes(std::vector<std::uint8_t>& buf, std::size_t bytes) {
    buf.resize(bytes + 64);
    const auto address = reinterpret_cast<std::uintptr_t>(buf.data());
    return buf.data() + ((64 - address % 64) % 64);
}

const std::uint8_t* build_position_rows(std::string_view s, std::vector<std::uint8_t>& rows) {
    std::uint8_t* out = aligned_bytes(rows, s.size() * batch_lanes);
    std::memset(out, profile_bias, s.size() * batch_lanes);
    for (std::size_t p = 0; p < s.size(); ++p)
        for (int c = 0; c < 26; ++c) out[p * batch_lanes + c] = biased_score(s[p], c);
    return out;
}

void build_target_columns(const std::vector<std::string_view>& targets, std::int64_t width, std::uint8_t* out) {
    std::memset(out, 26, static_cast<std::size_t>(width) * batch_lanes);
    for (std::size_t j = 0; j < targets.size(); ++j)
        for (std::size_t q = 0; q < targets[j].size(); ++q)
            out[q * batch_lanes + j] = letter_class(static_cast<unsigned char>(targets[j][q]));
}

std::vector<std::int32_t> score_targets(const kernel_info& k, std::string_view s,
                                        const std::vector<std::string_view>& targets, std::int32_t mld) {
    std::vector<std::int32_t> scores;
    if (!k.batch) {
        for (std::string_view t : targets) scores.push_back(score_pair(k, s, t, mld));
        return scores;
    }
    const auto n = static_cast<std::int64_t>(s.size());
    std::int64_t m[batch_lanes] = {}, lo[batch_lanes], hi[batch_lanes], width = 0;
    std::int32_t best[batch_lanes];
    for (int j = 0; j < batch_lanes; ++j) {
        lo[j] = 1;
        hi[j] = 0;
        if (j >= static_cast<int>(targets.size())) continue;
        m[j] = static_cast<std::int64_t>(targets[j].size());
        width = std::max(width, m[j]);
        diag_range r = admitted_diagonals(n, m[j], len_bound(n, m[j], mld));
        lo[j] = r.lo;
        hi[j] = r.hi;
    }
    std::vector<std::uint8_t> rows, cols;
    batch_view b{};
    b.q_rows = build_position_rows(s, rows);
    b.n = n;
    std::uint8_t* c = aligned_bytes(cols, static_cast<std::size_t>(width) * batch_lanes);
    build_target_columns(targets, width, c);
    b.t_cols = c;
    b.width = width;
    b.m = m;
    b.lo = lo;
    b.hi = hi;
    b.best = best;
    k.batch(b);
    for (std::size_t j = 0; j < targets.size(); ++j) scores.push_back(lo[j] <= hi[j] ? best[j] : no_score);
    return scores;
}

std::int32_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld) {
    if (k.batch) return score_targets(k, s, {t}, mld)[0];
    pair_view v{};
    v.s = s;
    v.t = t;
    v.n = static_cast<std::int64_t>(s.size());
    v.m = static_cast<std::int64_t>(t.size());
    v.mld = mld;
    diag_range r = admitted_diagonals(v.n, v.m, len_bound(v.n, v.m, mld));
    if (r.lo > r.hi) return no_score;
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
